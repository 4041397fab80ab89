// The critical messages Qt's logging receives while the object lives, from
// whichever thread they come.
#pragma once

#include <QtGlobal>
#include <string>
#include <vector>

namespace TestSupport {

class CriticalLog {
public:
    // Starts empty; one at a time.
    CriticalLog();
    ~CriticalLog();
    CriticalLog(const CriticalLog&) = delete;
    CriticalLog& operator=(const CriticalLog&) = delete;

    std::vector<std::string> messages() const;

private:
    QtMessageHandler previous_ = nullptr;
};

}  // namespace TestSupport

/*
 * Collects Qt critical messages into one list shared by all threads under a mutex. The constructor
 * clears the list and installs record as Qt's message handler, keeping the previous handler, and
 * the destructor reinstalls it; the shared list allows only one CriticalLog at a time.
 */
#include "test_support/critical_log.h"

#include <QString>
#include <mutex>

namespace TestSupport {

namespace {

std::mutex mutex;
std::vector<std::string> logged;

void record(QtMsgType type, const QMessageLogContext&, const QString& text) {
    // Messages of other types are dropped here, not passed to the previous handler.
    if (type == QtCriticalMsg) {
        std::lock_guard lock(mutex);
        logged.push_back(text.toStdString());
    }
}

}  // namespace

CriticalLog::CriticalLog() {
    std::lock_guard lock(mutex);
    logged.clear();
    previous_ = qInstallMessageHandler(&record);
}

CriticalLog::~CriticalLog() {
    qInstallMessageHandler(previous_);
}

std::vector<std::string> CriticalLog::messages() const {
    std::lock_guard lock(mutex);
    // A copy is taken under the lock, so messages arriving later do not change the result.
    return logged;
}

}  // namespace TestSupport

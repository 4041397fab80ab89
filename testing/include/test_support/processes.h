// The running processes as /proc shows them, for tests that must see what a
// program started, or that it left nothing behind.
#pragma once

#include <sys/types.h>

#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace TestSupport {

// Ids of the running processes whose /proc/<pid>/<entry> ("cmdline",
// "environ", ...) satisfies `matches`. Processes that end meanwhile, or whose
// entry this process may not read, are passed over.
std::vector<pid_t> processesWhose(const std::string& entry,
                                  const std::function<bool(std::string_view)>& matches);

}  // namespace TestSupport

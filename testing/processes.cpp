#include "test_support/processes.h"

#include <filesystem>
#include <fstream>
#include <iterator>

namespace fs = std::filesystem;

namespace TestSupport {

std::vector<pid_t> processesWhose(const std::string& entry,
                                  const std::function<bool(std::string_view)>& matches) {
    std::vector<pid_t> found;
    std::error_code error;
    for (const auto& process : fs::directory_iterator("/proc", error)) {
        const std::string name = process.path().filename().string();
        if (name.find_first_not_of("0123456789") != std::string::npos) {
            continue;
        }
        std::ifstream in(process.path() / entry, std::ios::binary);
        const std::string text{std::istreambuf_iterator<char>(in), {}};
        if (in && matches(text)) {
            found.push_back(static_cast<pid_t>(std::stol(name)));
        }
    }
    return found;
}

}  // namespace TestSupport

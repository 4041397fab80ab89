// Sets or clears an environment variable for the life of the object.
#pragma once

#include <optional>
#include <string>

namespace TestSupport {

class ScopedEnv {
public:
    // No value: the variable is removed.
    ScopedEnv(std::string name, const std::optional<std::string>& value);
    ~ScopedEnv();
    ScopedEnv(const ScopedEnv&) = delete;
    ScopedEnv& operator=(const ScopedEnv&) = delete;

private:
    std::string name_;
    std::optional<std::string> previous_;
};

}  // namespace TestSupport

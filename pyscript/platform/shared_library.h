// An owned handle of a loaded shared library, released when destroyed.
#pragma once

#include <string>

namespace Zrb::PyScript {

class SharedLibrary {
public:
    SharedLibrary() = default;
    ~SharedLibrary();
    SharedLibrary(SharedLibrary&& other) noexcept;
    SharedLibrary& operator=(SharedLibrary&& other) noexcept;
    SharedLibrary(const SharedLibrary&) = delete;
    SharedLibrary& operator=(const SharedLibrary&) = delete;

    // Loads the file with every symbol bound at once; an empty object when
    // the file cannot be loaded. `global` makes its symbols visible to
    // libraries loaded later (the Python runtime for its extension modules).
    static SharedLibrary open(const std::string& file, bool global);

    // The address of an exported symbol, or null.
    void* symbol(const char* name) const;

    explicit operator bool() const noexcept { return handle_ != nullptr; }
    void* nativeHandle() const noexcept { return handle_; }

private:
    explicit SharedLibrary(void* handle) noexcept : handle_(handle) {}
    void close() noexcept;

    void* handle_ = nullptr;
};

}  // namespace Zrb::PyScript

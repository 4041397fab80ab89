// The error family shared by the kit's libraries: every member carries a
// message text and the 32-bit result code an export returns for it.
#pragma once

#include <cstdint>
#include <stdexcept>
#include <string>

namespace zrbBase {

// Root of the family: the message is kept in the object, so what() stays valid while the exception
// lives, and code() is what reportCurrentException records and returns.
class exception : public std::exception {
public:
    exception(std::string message, int32_t code) : message_(std::move(message)), code_(code) {}
    const char* what() const noexcept override { return message_.c_str(); }
    int32_t code() const noexcept { return code_; }

private:
    std::string message_;
    int32_t code_;
};

namespace codes {
// Each constant has the top bit set, so it wraps to a negative int32_t and is never the 0 that
// guarded returns on success.
inline constexpr int32_t fail = static_cast<int32_t>(0x80000001);
inline constexpr int32_t invalid_argument = static_cast<int32_t>(0x80000002);
inline constexpr int32_t bad_alloc = static_cast<int32_t>(0x80000005);
inline constexpr int32_t domain_error = static_cast<int32_t>(0x80000007);
inline constexpr int32_t bad_weak_ptr = static_cast<int32_t>(0x80000011);
inline constexpr int32_t domain_error_alt = static_cast<int32_t>(0x80000013);
inline constexpr int32_t underflow = static_cast<int32_t>(0x80000016);
inline constexpr int32_t handle = static_cast<int32_t>(0x8000001D);
inline constexpr int32_t overflow = static_cast<int32_t>(0x8000002B);
inline constexpr int32_t out_of_range = static_cast<int32_t>(0x80000030);
inline constexpr int32_t invalid_state = static_cast<int32_t>(0x80000032);
}  // namespace codes

// Inherits the two-argument constructor, so every logic_error names its code.
class logic_error : public exception {
public:
    using exception::exception;
};

class invalid_argument : public logic_error {
public:
    // The code defaults to codes::invalid_argument; subclasses pass their own.
    explicit invalid_argument(std::string message, int32_t code = codes::invalid_argument)
        : logic_error(std::move(message), code) {}
};

class argument_null : public invalid_argument {
public:
    // Passes no code, so it reports codes::invalid_argument.
    explicit argument_null(std::string message) : invalid_argument(std::move(message)) {}
};

class out_of_range : public invalid_argument {
public:
    // reportCurrentException catches it as a zrbBase::exception, so it keeps codes::out_of_range
    // although it is an invalid_argument.
    explicit out_of_range(std::string message)
        : invalid_argument(std::move(message), codes::out_of_range) {}
};

class handle_error : public invalid_argument {
public:
    explicit handle_error(std::string message)
        : invalid_argument(std::move(message), codes::handle) {}
};

class domain_error : public logic_error {
public:
    explicit domain_error(std::string message, int32_t code = codes::domain_error)
        : logic_error(std::move(message), code) {}
};

class invalid_state : public logic_error {
public:
    explicit invalid_state(std::string message)
        : logic_error(std::move(message), codes::invalid_state) {}
};

class runtime_error : public exception {
public:
    // Without a code it reports codes::fail, as an unrecognised std::exception does.
    explicit runtime_error(std::string message, int32_t code = codes::fail)
        : exception(std::move(message), code) {}
};

class overflow_error : public runtime_error {
public:
    explicit overflow_error(std::string message)
        : runtime_error(std::move(message), codes::overflow) {}
};

class underflow_error : public runtime_error {
public:
    explicit underflow_error(std::string message)
        : runtime_error(std::move(message), codes::underflow) {}
};

class bad_alloc : public exception {
public:
    // Derives from zrbBase::exception, not std::bad_alloc, and carries codes::bad_alloc itself.
    explicit bad_alloc(std::string message = "bad allocation")
        : exception(std::move(message), codes::bad_alloc) {}
};

class bad_weak_ptr : public exception {
public:
    explicit bad_weak_ptr(std::string message = "bad weak pointer")
        : exception(std::move(message), codes::bad_weak_ptr) {}
};

}  // namespace zrbBase

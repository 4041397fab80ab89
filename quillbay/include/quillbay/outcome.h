// What an operation of the script lab yields: its value, or an Error with
// the text of what ended it. Operations catch everything, so callers branch
// on the outcome and never see an exception.
#pragma once

#include <optional>
#include <string>
#include <type_traits>
#include <utility>
#include <variant>

namespace Quillbay {

struct Error {
    std::string message;

    bool operator==(const Error&) const = default;
};

template <class T>
class Outcome {
public:
    Outcome(T value) : state_(std::in_place_index<0>, std::move(value)) {}
    Outcome(Error error) : state_(std::in_place_index<1>, std::move(error)) {}

    bool ok() const noexcept { return state_.index() == 0; }
    explicit operator bool() const noexcept { return ok(); }

    // std::bad_variant_access when the outcome is an Error.
    T& value() & { return std::get<0>(state_); }
    const T& value() const& { return std::get<0>(state_); }
    T&& value() && { return std::get<0>(std::move(state_)); }
    // std::bad_variant_access when the outcome is a value.
    const Error& error() const { return std::get<1>(state_); }

private:
    std::variant<T, Error> state_;
};

template <>
class Outcome<void> {
public:
    Outcome() = default;
    Outcome(Error error) : error_(std::move(error)) {}

    bool ok() const noexcept { return !error_; }
    explicit operator bool() const noexcept { return ok(); }
    // std::bad_optional_access on success.
    const Error& error() const { return error_.value(); }

private:
    std::optional<Error> error_;
};

// The exception being handled as an Error: its what(), or "Unknown
// exception" for anything that is no std::exception. Call it inside a catch.
Error CurrentError();

// Runs body; its value, or what it threw as an Error.
template <class Body>
auto Attempt(Body&& body) -> Outcome<std::invoke_result_t<Body&>> {
    try {
        if constexpr (std::is_void_v<std::invoke_result_t<Body&>>) {
            body();
            return {};
        } else {
            return body();
        }
    } catch (...) {
        return CurrentError();
    }
}

}  // namespace Quillbay

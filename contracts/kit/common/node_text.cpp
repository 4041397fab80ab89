/*
 * Converts node values between text and numbers for the node maps. Numbers are read with
 * std::from_chars after skipping leading blanks and one '+', and any rejected text gets the same
 * invalid-value error. Doubles are written with std::to_chars in the shortest form that reads back
 * as the same value.
 */
#include "node_text.h"

#include <algorithm>
#include <charconv>
#include <cmath>

#include "wide_text.h"
#include "zrbBase/exception.h"

namespace Contracts::Kit {

namespace {

// Every kind of rejected text, whether empty, with bad digits, with trailing characters or with a
// wrong word, ends in this one message, which quotes the text as given.
[[noreturn]] void invalidValue(const std::string& text, const std::string& nodeName) {
    throw zrbBase::invalid_argument("'" + text + "' is no valid value for node " + nodeName);
}

template <class T>
T parseNumber(const std::string& text, const std::string& nodeName) {
    T value{};
    const char* first = text.data();
    const char* last = text.data() + text.size();
    while (first != last && *first == ' ') {
        ++first;
    }
    // std::from_chars does not take a leading '+', so one is skipped here; " +42" reads as 42.
    if (first != last && *first == '+') {
        ++first;
    }
    const auto result = std::from_chars(first, last, value);
    // Checked before the other errors, so "99999999999999999999" as an int64_t gives the
    // out-of-range error, not the invalid-value one.
    if (result.ec == std::errc::result_out_of_range) {
        throw zrbBase::out_of_range("value out of range for node " + nodeName);
    }
    // first == last catches "", "   " and "+"; ptr != last rejects anything left over, trailing
    // blanks included, so "42 " is invalid.
    if (result.ec != std::errc() || result.ptr != last || first == last) {
        invalidValue(text, nodeName);
    }
    return value;
}

}  // namespace

std::wstring formatDouble(double value) {
    // 64 characters hold the shortest form of any double with room to spare, so the result's ptr
    // is always inside the buffer.
    char buffer[64];
    const auto result = std::to_chars(buffer, buffer + sizeof buffer, value);
    return widen(std::string_view(buffer, static_cast<std::size_t>(result.ptr - buffer)));
}

int64_t parseInteger(const std::string& text, const std::string& nodeName) {
    return parseNumber<int64_t>(text, nodeName);
}

double parseFloat(const std::string& text, const std::string& nodeName) {
    const double value = parseNumber<double>(text, nodeName);
    // std::from_chars also reads "inf" and "nan", which parse without error and are turned away
    // here.
    if (!std::isfinite(value)) {
        invalidValue(text, nodeName);
    }
    return value;
}

bool parseBoolean(const std::string& text, const std::string& nodeName) {
    std::string lower = text;
    // Lower-cased byte by byte, so "TRUE" and "False" pass while "yes" and "on" are rejected.
    std::transform(lower.begin(), lower.end(), lower.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    if (lower != "true" && lower != "false" && lower != "1" && lower != "0") {
        invalidValue(text, nodeName);
    }
    return lower == "true" || lower == "1";
}

}  // namespace Contracts::Kit

// References are written $NAME or ${NAME}, as in the shell.
#include <stdlib.h>

#include "environment.h"

namespace Zrb::PyScript {

namespace {

// Only ASCII letters and underscore may start a name, so "$1" is not a reference.
bool isNameStart(char c) {
    return c == '_' || (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z');
}
bool isNameChar(char c) {
    return isNameStart(c) || (c >= '0' && c <= '9');
}

}  // namespace

std::optional<std::string> readEnvironmentVariable(const char* name) {
    const char* value = getenv(name);
    if (value == nullptr) {
        return std::nullopt;
    }
    return std::string(value);
}

std::optional<std::string> expandEnvironmentReferences(std::string_view text) {
    std::string result;
    size_t i = 0;
    while (i < text.size()) {
        const size_t dollar = text.find('$', i);
        // When no '$' remains, a count of npos makes substr take the rest of the text.
        result.append(text.substr(i, dollar == std::string_view::npos ? dollar : dollar - i));
        if (dollar == std::string_view::npos) {
            break;
        }
        // Find the name and the end of the whole reference.
        size_t nameBegin = dollar + 1;
        size_t nameEnd = nameBegin;
        size_t end = nameBegin;
        const bool braced = nameBegin < text.size() && text[nameBegin] == '{';
        if (braced) {
            ++nameBegin;
            nameEnd = nameBegin;
            while (nameEnd < text.size() && isNameChar(text[nameEnd])) {
                ++nameEnd;
            }
            const bool closed = nameEnd < text.size() && text[nameEnd] == '}';
            // An unclosed brace, as in "${A", leaves the name empty, so no lookup is made and the
            // text is kept literally.
            end = closed ? nameEnd + 1 : nameBegin;
            if (!closed) {
                nameEnd = nameBegin;
            }
        } else if (nameBegin < text.size() && isNameStart(text[nameBegin])) {
            while (nameEnd < text.size() && isNameChar(text[nameEnd])) {
                ++nameEnd;
            }
            end = nameEnd;
        }
        const char* value = nullptr;
        if (nameEnd > nameBegin) {
            value = getenv(std::string(text.substr(nameBegin, nameEnd - nameBegin)).c_str());
        }
        if (value != nullptr) {
            // The value is appended without being scanned again, so a value that contains "$NAME"
            // stays literal.
            result.append(value);
            i = end;
        } else {
            // An unset or empty name emits only the '$' and resumes right after it. For "$$HOME",
            // the first '$' is kept and then $HOME is expanded.
            result.push_back('$');
            i = dollar + 1;
        }
        // The check runs inside the loop so that expansion stops early. Two references to a
        // 20000-character variable reach 40000 characters, which exceeds 32767, at the second
        // reference.
        if (result.size() > maxExpandedLength) {
            return std::nullopt;
        }
    }
    // This covers the plain tail appended just before the break, which the check inside the loop
    // does not see.
    if (result.size() > maxExpandedLength) {
        return std::nullopt;
    }
    return result;
}

}  // namespace Zrb::PyScript

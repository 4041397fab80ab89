/*
 * Converts between an argument list and one command-line string. Joining adds no quotes, so an
 * argument holding a blank splits back as two. Splitting reads the program name with quote
 * grouping only, and every later argument with the backslash and quote rules.
 */
#include "command_line.h"

#include <cstddef>

namespace Telemetry {
namespace {

bool isBlank(char c) {
    return c == ' ' || c == '\t';
}

}  // namespace

std::string joinCommandLine(const std::vector<std::string>& arguments) {
    std::string line;
    for (std::size_t k = 0; k < arguments.size(); ++k) {
        if (k > 0)
            line += ' ';
        line += arguments[k];
    }
    return line;
}

// Leading blanks are skipped; an empty or all-blank line gives no arguments.
std::vector<std::string> splitCommandLine(std::string_view line) {
    std::vector<std::string> result;
    std::size_t i = 0;
    while (i < line.size() && isBlank(line[i]))
        ++i;
    if (i == line.size())
        return result;

    // Program name: quotes toggle grouping, nothing else is special.
    std::string program;
    bool quoted = false;
    for (; i < line.size() && (quoted || !isBlank(line[i])); ++i) {
        if (line[i] == '"')
            quoted = !quoted;
        else
            program += line[i];
    }
    result.push_back(std::move(program));

    for (;;) {
        while (i < line.size() && isBlank(line[i]))
            ++i;
        if (i == line.size())
            return result;
        std::string argument;
        quoted = false;
        while (i < line.size() && (quoted || !isBlank(line[i]))) {
            // Backslashes are counted before they are kept. Before a quote, each pair gives one
            // backslash and an odd last one makes the quote literal, so three backslashes then a
            // quote give one backslash and a quote. Elsewhere every backslash is kept.
            std::size_t backslashes = 0;
            while (i < line.size() && line[i] == '\\') {
                ++backslashes;
                ++i;
            }
            if (i < line.size() && line[i] == '"') {
                argument.append(backslashes / 2, '\\');
                if (backslashes % 2 == 1) {
                    argument += '"';
                } else if (quoted && i + 1 < line.size() && line[i + 1] == '"') {
                    argument += '"';
                    ++i;
                } else {
                    quoted = !quoted;
                }
                ++i;
            } else {
                argument.append(backslashes, '\\');
                // A blank outside quotes ends the argument without being consumed, and the outer
                // loop skips it. The bound check covers backslashes at the end of the line.
                if (i < line.size() && (quoted || !isBlank(line[i])))
                    argument += line[i++];
            }
        }
        result.push_back(std::move(argument));
    }
}

}  // namespace Telemetry

#include <stdio.h>

#include <array>
#include <memory>

#include "command_output.h"

namespace Zrb::PyScript {

namespace {

struct PipeCloser {
    void operator()(FILE* pipe) const noexcept { pclose(pipe); }
};

}  // namespace

std::optional<std::string> readCommandOutput(const std::string& commandLine) {
    const std::unique_ptr<FILE, PipeCloser> pipe(popen(commandLine.c_str(), "r"));
    if (!pipe) {
        return std::nullopt;
    }
    std::string output;
    std::array<char, 128> piece{};
    for (;;) {
        const size_t read = fread(piece.data(), 1, piece.size() - 1, pipe.get());
        output.append(piece.data(), read);
        if (read < piece.size() - 1) {
            break;  // end of stream or a read error: the pipe has no more to give
        }
    }
    return output;
}

}  // namespace Zrb::PyScript

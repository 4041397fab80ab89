/*
 * Helpers for tests to read and write whole files, list a folder and capture a shell command's
 * output. readFile and writeFile open in binary mode, so bytes pass unchanged, and on failure both
 * go through fail, which throws runtime_error with the action, the path and strerror(errno).
 */
#include "test_support/files.h"

#include <stdio.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstring>
#include <fstream>
#include <iterator>
#include <memory>
#include <stdexcept>

namespace fs = std::filesystem;

namespace TestSupport {
namespace {

[[noreturn]] void fail(const char* what, const fs::path& file) {
    throw std::runtime_error(std::string("cannot ") + what + " " + file.string() + ": " +
                             std::strerror(errno));
}

}  // namespace

std::string readFile(const fs::path& file) {
    std::ifstream in(file, std::ios::binary);
    if (!in) {
        fail("read", file);
    }
    // The iterator range reads every byte up to end of file into the returned string.
    return {std::istreambuf_iterator<char>(in), {}};
}

void writeFile(const fs::path& file, std::string_view content) {
    if (file.has_parent_path()) {
        // create_directories reports its own failures as filesystem_error, not through fail.
        fs::create_directories(file.parent_path());
    }
    std::ofstream out(file, std::ios::binary | std::ios::trunc);
    out.write(content.data(), static_cast<std::streamsize>(content.size()));
    // Closing before the check lets a failed final flush count as a write failure.
    out.close();
    if (!out) {
        fail("write", file);
    }
}

std::vector<std::string> folderEntries(const fs::path& folder) {
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(folder)) {
        names.push_back(entry.path().filename().string());
    }
    // directory_iterator yields entries in no set order; sorting makes listings comparable in
    // assertions.
    std::sort(names.begin(), names.end());
    return names;
}

std::string commandOutput(const std::string& command) {
    struct PipeCloser {
        void operator()(FILE* pipe) const { ::pclose(pipe); }
    };
    // The deleter runs pclose on every return path, which also waits for the command to finish.
    std::unique_ptr<FILE, PipeCloser> pipe(::popen(command.c_str(), "r"));
    if (!pipe) {
        return {};
    }
    std::string output;
    std::array<char, 256> chunk{};
    // fgets reads at most 255 characters per call, so longer lines arrive in pieces that are
    // appended in order.
    while (std::fgets(chunk.data(), static_cast<int>(chunk.size()), pipe.get()) != nullptr) {
        output += chunk.data();
    }
    return output;
}

}  // namespace TestSupport

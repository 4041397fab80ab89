// Reading and writing whole files in tests; every failure throws
// std::runtime_error naming the file and the cause.
#pragma once

#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

namespace TestSupport {

std::string readFile(const std::filesystem::path& file);

// Replaces the file's content, creating missing parent folders.
void writeFile(const std::filesystem::path& file, std::string_view content);

// The names of a folder's entries, sorted.
std::vector<std::string> folderEntries(const std::filesystem::path& folder);

// What a shell command prints on its standard output (empty when it cannot
// be started).
std::string commandOutput(const std::string& command);

}  // namespace TestSupport

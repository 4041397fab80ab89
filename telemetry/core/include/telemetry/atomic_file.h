#pragma once

#include <filesystem>
#include <string_view>

namespace Telemetry {

// Replaces `file` with `content` so that readers see either the old or the
// new file, never a partial one: the text goes to a temporary file in the
// same folder, which is then renamed over the target. A symbolic link is
// followed (its target is replaced). The result is writable by its owner and
// keeps the permissions of the file it replaces.
// Throws std::runtime_error naming the file when any step fails; the old file
// is then left as it was and no temporary file remains.
void writeFileAtomically(const std::filesystem::path& file, std::string_view content);

}  // namespace Telemetry

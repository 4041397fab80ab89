/*
 * Asks the kit's utility library for its installation directory as a wide string, and builds the
 * Qt subfolder paths below it; a failed query becomes the kit's error as an exception.
 */
#include "installation.h"

#include <vector>

#include "ZRCUtilities.h"
#include "zrb/kit_error.h"

namespace Quillbay {

std::filesystem::path InstallationDirectory() {
    std::vector<wchar_t> buffer(32768);
    // Non-zero on success.
    if (ZRCUtilitiesInstallationDirectory(buffer.data(), buffer.size()) == 0) {
        // The code passed with the thrown error is fixed; the kit supplies the text.
        Zrb::ThrowKitError(static_cast<int32_t>(0x80000001u), Zrb::ReadKitError());
    }
    return std::filesystem::path(std::wstring(buffer.data()));
}

std::filesystem::path QtFolder(const char* sub) {
    return InstallationDirectory() / "qt" / sub;
}

}  // namespace Quillbay

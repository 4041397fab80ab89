/*
 * Builds file names for POSIX. For example, minor 11 gives the runtime names libpython3.11.so.1.0
 * and then libpython3.11.so, and the extension name _zrb_311.so.
 */
#include "python_files.h"

namespace Zrb::PyScript {

std::vector<std::string> pythonRuntimeNames(int minor) {
    const std::string stem = "libpython3." + std::to_string(minor) + ".so";
    return {stem + ".1.0", stem};
}

std::string extensionFileName(int minor) {
    return minor < 12 ? "_zrb_311.so" : "_zrb.so";
}

}  // namespace Zrb::PyScript

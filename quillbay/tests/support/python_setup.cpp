/*
 * Points the test process at pyenv's active Python, only once, by exporting PYENV_ROOT and putting
 * that Python's bin folder first on PATH. If that cannot be done, it returns the reason instead.
 */
#include "python_setup.h"

#include <stdlib.h>

#include <filesystem>

#include "test_support/pythons.h"
#include "test_support/scoped_env.h"

// The embedded interpreter keeps its memory until the process ends.
extern "C" const char* __asan_default_options() {
    return "detect_leaks=0";
}

namespace Quillbay::Test {

namespace {

std::string PointAtActivePython() {
    const std::filesystem::path root = TestSupport::pyenvRoot();
    const std::string active = TestSupport::activePyenvVersion();
    for (const TestSupport::InstalledPython& python : TestSupport::pyenvPythons()) {
        if (python.version() != active) {
            continue;
        }
        // Versions below 3.8 are refused with a reason and leave the environment untouched.
        if (python.major != 3 || python.minor < 8) {
            return "the active Python " + active + " is older than 3.8";
        }
        // The static ScopedEnv objects keep both variables set for the rest of the process.
        static const TestSupport::ScopedEnv pyenvRoot("PYENV_ROOT", root.string());
        const char* searchPath = getenv("PATH");
        static const TestSupport::ScopedEnv path(
            "PATH", (python.folder / "bin").string() + ":" + (searchPath ? searchPath : ""));
        return {};
    }
    return "no active pyenv Python under '" + root.string() + "'";
}

}  // namespace

std::string UseActivePyenvPython() {
    // Computed on the first call only; later calls return the same reason without touching the
    // environment.
    static const std::string reason = PointAtActivePython();
    return reason;
}

}  // namespace Quillbay::Test

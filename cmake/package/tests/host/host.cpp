// Uses each library once through its installed header, as a host would, and
// exits 0 when every result is the expected one. Run it with no "python" on
// PATH and no PYENV_ROOT: the ZRPyScript call then reports discovery failing.
#include <cinttypes>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstring>

#include "ZRCore2D.h"
#include "ZRPyScript.h"

namespace {

// The calibration below: fx = fy = 1000, principal point (640, 512), and
// barrel distortion k1 = -0.2 alone.
constexpr double fx = 1000.0;
constexpr double cx = 640.0;
constexpr double cy = 512.0;
constexpr double k1 = -0.2;

constexpr const char* calibration = R"({
  "Lens": {"Model": "BrownConrady", "Params": {"k1": -0.2, "k2": 0, "k3": 0, "p1": 0, "p2": 0}},
  "Camera": {"Model": "Pinhole",
             "Params": {"Cameramatrix": [[1000, 0, 640], [0, 1000, 512], [0, 0, 1]]}}
})";

struct RecordedError {
    int32_t code = 0;
    char text[256] = {};
};

// One read with a fixed buffer: a longer text is cut, which is enough to say
// what went wrong.
RecordedError recordedError() {
    RecordedError error;
    size_t size = sizeof error.text;
    ZRBReadError(&error.code, error.text, &size);
    return error;
}

void reportFailure(const char* call, int32_t result) {
    const RecordedError error = recordedError();
    std::fprintf(stderr, "host: %s returned 0x%08" PRIX32 " (recorded 0x%08" PRIX32 ": %s)\n", call,
                 static_cast<uint32_t>(result), static_cast<uint32_t>(error.code), error.text);
}

// A point 100 px right of the principal point, undistorted, must be imaged
// back at 100 px by the forward lens model.
bool undistortsAPoint() {
    void* filter = nullptr;
    if (const int32_t result = ZRC2DCreateUndistortionPointFilter(calibration, &filter);
        result != 0) {
        reportFailure("ZRC2DCreateUndistortionPointFilter", result);
        return false;
    }
    const double measured[2] = {cx + 100.0, cy};
    double ideal[2] = {};
    const int32_t run = ZRC2DUndistortionPointFilterRun(filter, measured, 1, ideal);
    const int32_t remaining = ZRBReleaseReference(filter);
    if (run != 0) {
        reportFailure("ZRC2DUndistortionPointFilterRun", run);
        return false;
    }
    if (remaining != 0) {
        std::fprintf(stderr, "host: ZRBReleaseReference left %" PRId32 " references\n", remaining);
        return false;
    }
    const double x = (ideal[0] - cx) / fx;
    const double imaged = x * (1.0 + k1 * x * x) * fx + cx;
    if (std::fabs(imaged - measured[0]) > 1e-3 || ideal[1] != cy) {
        std::fprintf(stderr,
                     "host: (%.6f, %.6f) undistorted to (%.6f, %.6f), imaged back at %.6f\n",
                     measured[0], measured[1], ideal[0], ideal[1], imaged);
        return false;
    }
    return true;
}

// With no Python to find, the first call that needs the extension fails with
// the discovery message in ZRBase's error store.
bool reportsMissingPython() {
    size_t count = 0;
    const int32_t result = ZRPYSObjElementCount(nullptr, &count);
    const RecordedError error = recordedError();
    constexpr const char* expected = "error parsing python environment";
    if (result != static_cast<int32_t>(0x80000001) || std::strcmp(error.text, expected) != 0) {
        std::fprintf(stderr,
                     "host: ZRPYSObjElementCount returned 0x%08" PRIX32
                     " with \"%s\", expected 0x80000001 with \"%s\"\n",
                     static_cast<uint32_t>(result), error.text, expected);
        return false;
    }
    return true;
}

}  // namespace

int main() {
    const bool core2d = undistortsAPoint();
    const bool pyscript = reportsMissingPython();
    return core2d && pyscript ? 0 : 1;
}

// Stands in for a Python runtime library in the fake pyenv folders.
#include "ZRPyExtension.h"

extern "C" ZRPY_API int fakePythonRuntimeMarker(void) {
    return 1;
}

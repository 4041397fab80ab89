// Stands in for a Python runtime library in the fake pyenv folders.
#include <stdio.h>
#include <stdlib.h>

#include "ZRPyExtension.h"

extern "C" ZRPY_API int fakePythonRuntimeMarker(void) {
    return 1;
}

namespace {

__attribute__((destructor)) void reportUnload() {
    if (const char* report = getenv("ZRPYS_FAKE_UNLOAD_REPORT")) {
        if (FILE* file = fopen(report, "a")) {
            fputs("runtime unloaded\n", file);
            fclose(file);
        }
    }
}

}  // namespace

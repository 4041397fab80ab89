// The cost of one forwarded call (ZRPYSObjElementCount on a 3-tuple) against
// the extension's own entry and against the same count done directly with
// the Python API (taking the interpreter lock, as the entry must). Runs on
// the active pyenv version.
#include <benchmark/benchmark.h>
#include <dlfcn.h>
#include <stdlib.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>

#include "ZRBase.h"
#include "ZRPyScript.h"

namespace fs = std::filesystem;

namespace {

using PyObjectPtr = void*;
using GilState = int;

struct PythonApi {
    GilState (*gilEnsure)() = nullptr;
    void (*gilRelease)(GilState) = nullptr;
    PyObjectPtr (*tupleNew)(ptrdiff_t) = nullptr;
    int (*tupleSetItem)(PyObjectPtr, ptrdiff_t, PyObjectPtr) = nullptr;
    PyObjectPtr (*longFromLong)(long) = nullptr;
    ptrdiff_t (*objectSize)(PyObjectPtr) = nullptr;
};

struct Fixture {
    std::string error;
    PythonVersion version{};
    void* context = nullptr;
    void* tuple = nullptr;
    ZRPYSObjElementCountEntry entry = nullptr;
    PythonApi python;
    PyObjectPtr directTuple = nullptr;
};

template <class Fn>
bool bindSymbol(void* handle, const char* name, Fn& fn) {
    fn = reinterpret_cast<Fn>(dlsym(handle, name));
    return fn != nullptr;
}

Fixture prepare() {
    Fixture f;
    const char* rootValue = getenv("PYENV_ROOT");
    const fs::path root = rootValue != nullptr ? rootValue : "/root/.pyenv";
    std::string active;
    std::getline(std::ifstream(root / "version"), active);
    if (active.empty() || !fs::exists(root / "versions" / active / "bin" / "python")) {
        f.error = "no active pyenv version under " + root.string();
        return f;
    }
    setenv("PYENV_ROOT", root.c_str(), 1);
    const char* path = getenv("PATH");
    setenv("PATH",
           ((root / "versions" / active / "bin").string() + ":" + (path ? path : "")).c_str(), 1);

    auto failed = [&](const char* what) {
        size_t size = 0;
        int32_t code = 0;
        ZRBReadError(&code, nullptr, &size);
        std::string text(size, '\0');
        ZRBReadError(&code, text.data(), &size);
        f.error = std::string(what) + ": " + text.c_str();
        return f;
    };
    if (ZRPYSCreateOrGetContext(&f.version, &f.context) != 0) {
        return failed("context");
    }
    if (ZRPYSCreateObj(f.context, ZRPY_TYPE_TUPLE, nullptr, 3, &f.tuple) != 0) {
        return failed("tuple");
    }

    const std::string extension =
        std::string(ZRPYS_EXTENSION_DIR) + (f.version.minor < 12 ? "/_zrb_311.so" : "/_zrb.so");
    void* module = dlopen(extension.c_str(), RTLD_NOW | RTLD_NOLOAD);
    PythonApi& py = f.python;
    if (module == nullptr || !bindSymbol(module, "_ZRPYSObjElementCount", f.entry) ||
        !bindSymbol(RTLD_DEFAULT, "PyGILState_Ensure", py.gilEnsure) ||
        !bindSymbol(RTLD_DEFAULT, "PyGILState_Release", py.gilRelease) ||
        !bindSymbol(RTLD_DEFAULT, "PyTuple_New", py.tupleNew) ||
        !bindSymbol(RTLD_DEFAULT, "PyTuple_SetItem", py.tupleSetItem) ||
        !bindSymbol(RTLD_DEFAULT, "PyLong_FromLong", py.longFromLong) ||
        !bindSymbol(RTLD_DEFAULT, "PyObject_Size", py.objectSize)) {
        f.error = "cannot bind the extension entry or the Python API";
        return f;
    }
    const GilState state = py.gilEnsure();
    f.directTuple = py.tupleNew(3);
    for (long i = 0; i < 3; ++i) {
        py.tupleSetItem(f.directTuple, i, py.longFromLong(i));
    }
    py.gilRelease(state);
    return f;
}

Fixture& fixture() {
    static Fixture f = prepare();
    return f;
}

void BM_ForwardedElementCount(benchmark::State& state) {
    Fixture& f = fixture();
    if (!f.error.empty()) {
        state.SkipWithError(f.error.c_str());
        return;
    }
    size_t count = 0;
    for (auto _ : state) {
        benchmark::DoNotOptimize(ZRPYSObjElementCount(f.tuple, &count));
        benchmark::DoNotOptimize(count);
    }
}
BENCHMARK(BM_ForwardedElementCount);

void BM_ExtensionEntryElementCount(benchmark::State& state) {
    Fixture& f = fixture();
    if (!f.error.empty()) {
        state.SkipWithError(f.error.c_str());
        return;
    }
    size_t count = 0;
    for (auto _ : state) {
        benchmark::DoNotOptimize(f.entry(f.tuple, &count));
        benchmark::DoNotOptimize(count);
    }
}
BENCHMARK(BM_ExtensionEntryElementCount);

void BM_DirectPythonElementCount(benchmark::State& state) {
    Fixture& f = fixture();
    if (!f.error.empty()) {
        state.SkipWithError(f.error.c_str());
        return;
    }
    const PythonApi& py = f.python;
    for (auto _ : state) {
        const GilState gil = py.gilEnsure();
        benchmark::DoNotOptimize(py.objectSize(f.directTuple));
        py.gilRelease(gil);
    }
}
BENCHMARK(BM_DirectPythonElementCount);

// The part of the entry's cost spent finding the Python object behind its
// handle in the base library.
void BM_HandleLookup(benchmark::State& state) {
    Fixture& f = fixture();
    if (!f.error.empty()) {
        state.SkipWithError(f.error.c_str());
        return;
    }
    const ZRBTypeId type = ZRBRegisterType("ZRPyObject");
    void* object = nullptr;
    for (auto _ : state) {
        benchmark::DoNotOptimize(ZRBQueryInterface(f.tuple, type, &object));
        benchmark::DoNotOptimize(object);
    }
}
BENCHMARK(BM_HandleLookup);

}  // namespace

BENCHMARK_MAIN();

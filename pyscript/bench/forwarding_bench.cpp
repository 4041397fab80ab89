// The cost of one forwarded call (ZRPYSObjElementCount on a 3-tuple) against
// the extension's own entry and against the same count done directly with
// the Python API (taking the interpreter lock, as the entry must). Runs on
// the active pyenv version.
#include <benchmark/benchmark.h>
#include <dlfcn.h>
#include <stdlib.h>

#include <filesystem>
#include <optional>
#include <string>

#include "ZRBase.h"
#include "ZRPyScript.h"
#include "test_support/pythons.h"
#include "test_support/scoped_env.h"
#include "zrbBase/recorded_error.h"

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

template <class Fn>
bool bindSymbol(void* handle, const char* name, Fn& fn) {
    fn = reinterpret_cast<Fn>(dlsym(handle, name));
    return fn != nullptr;
}

// The context, the tuple and the bound entries, made once for all
// benchmarks; error says why when that failed. The handles stay with the
// process, as the interpreter does.
struct Fixture {
    Fixture();

    std::optional<TestSupport::ScopedEnv> pyenvRoot;
    std::optional<TestSupport::ScopedEnv> path;
    std::string error;
    PythonVersion version{};
    void* context = nullptr;
    void* tuple = nullptr;
    ZRPYSObjElementCountEntry entry = nullptr;
    PythonApi python;
    PyObjectPtr directTuple = nullptr;
};

Fixture::Fixture() {
    const fs::path root = TestSupport::pyenvRoot();
    const std::string active = TestSupport::activePyenvVersion();
    const fs::path bin = root / "versions" / active / "bin";
    if (root.empty() || active.empty() || !fs::exists(bin / "python")) {
        error = "no active pyenv version under " + root.string();
        return;
    }
    // The root may have come from `pyenv root`; the library reads the variable.
    pyenvRoot.emplace("PYENV_ROOT", root.string());
    const char* searchPath = getenv("PATH");
    path.emplace("PATH", bin.string() + ":" + (searchPath != nullptr ? searchPath : ""));

    auto failed = [&](const char* what) {
        error = std::string(what) + ": " + zrbBase::readRecordedError().text;
    };
    if (ZRPYSCreateOrGetContext(&version, &context) != 0) {
        failed("context");
        return;
    }
    if (ZRPYSCreateObj(context, ZRPY_TYPE_TUPLE, nullptr, 3, &tuple) != 0) {
        failed("tuple");
        return;
    }

    const std::string extension =
        std::string(ZRPYS_EXTENSION_DIR) + (version.minor < 12 ? "/_zrb_311.so" : "/_zrb.so");
    void* module = dlopen(extension.c_str(), RTLD_NOW | RTLD_NOLOAD);
    PythonApi& py = python;
    if (module == nullptr || !bindSymbol(module, "_ZRPYSObjElementCount", entry) ||
        !bindSymbol(RTLD_DEFAULT, "PyGILState_Ensure", py.gilEnsure) ||
        !bindSymbol(RTLD_DEFAULT, "PyGILState_Release", py.gilRelease) ||
        !bindSymbol(RTLD_DEFAULT, "PyTuple_New", py.tupleNew) ||
        !bindSymbol(RTLD_DEFAULT, "PyTuple_SetItem", py.tupleSetItem) ||
        !bindSymbol(RTLD_DEFAULT, "PyLong_FromLong", py.longFromLong) ||
        !bindSymbol(RTLD_DEFAULT, "PyObject_Size", py.objectSize)) {
        error = "cannot bind the extension entry or the Python API";
        return;
    }
    const GilState state = py.gilEnsure();
    directTuple = py.tupleNew(3);
    for (long i = 0; i < 3; ++i) {
        py.tupleSetItem(directTuple, i, py.longFromLong(i));
    }
    py.gilRelease(state);
}

// The fixture, or null once the benchmark is skipped for its error.
const Fixture* readyFixture(benchmark::State& state) {
    static const Fixture fixture;
    if (!fixture.error.empty()) {
        state.SkipWithError(fixture.error.c_str());
        return nullptr;
    }
    return &fixture;
}

void BM_ForwardedElementCount(benchmark::State& state) {
    const Fixture* f = readyFixture(state);
    if (f == nullptr) {
        return;
    }
    size_t count = 0;
    for (auto _ : state) {
        benchmark::DoNotOptimize(ZRPYSObjElementCount(f->tuple, &count));
        benchmark::DoNotOptimize(count);
    }
}
BENCHMARK(BM_ForwardedElementCount);

void BM_ExtensionEntryElementCount(benchmark::State& state) {
    const Fixture* f = readyFixture(state);
    if (f == nullptr) {
        return;
    }
    size_t count = 0;
    for (auto _ : state) {
        benchmark::DoNotOptimize(f->entry(f->tuple, &count));
        benchmark::DoNotOptimize(count);
    }
}
BENCHMARK(BM_ExtensionEntryElementCount);

void BM_DirectPythonElementCount(benchmark::State& state) {
    const Fixture* f = readyFixture(state);
    if (f == nullptr) {
        return;
    }
    const PythonApi& py = f->python;
    for (auto _ : state) {
        const GilState gil = py.gilEnsure();
        benchmark::DoNotOptimize(py.objectSize(f->directTuple));
        py.gilRelease(gil);
    }
}
BENCHMARK(BM_DirectPythonElementCount);

// The part of the entry's cost spent finding the Python object behind its
// handle in the base library.
void BM_HandleLookup(benchmark::State& state) {
    const Fixture* f = readyFixture(state);
    if (f == nullptr) {
        return;
    }
    const ZRBTypeId type = ZRBRegisterType("ZRPyObject");
    void* object = nullptr;
    for (auto _ : state) {
        benchmark::DoNotOptimize(ZRBQueryInterface(f->tuple, type, &object));
        benchmark::DoNotOptimize(object);
    }
}
BENCHMARK(BM_HandleLookup);

}  // namespace

BENCHMARK_MAIN();

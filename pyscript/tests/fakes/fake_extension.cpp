// A stand-in for the kit's extension module: every entry records its
// arguments and answers with the result the test chose. Linked twice from one
// compilation: complete, and with _ZRPYSObjElementSet hidden
// (without_element_set.map), as a module lacking that entry.
#include <dlfcn.h>
#include <stdio.h>
#include <stdlib.h>

#include <cstdint>
#include <mutex>
#include <string>

#include "ZRBase.h"
#include "ZRPyExtension.h"
#include "fake_extension_control.h"

// Bound like a real module's Python symbols: from the runtime loaded
// globally before this module, which tells the loader this module needs it.
extern "C" int fakePythonRuntimeMarker(void) __attribute__((weak));

namespace {

using Zrb::PyScript::Test::fakeContextHandle;
using Zrb::PyScript::Test::FakeExtensionCall;

// Guards every variable below; each entry and both controls take it before reading or writing
// them.
std::mutex mutex;
// The result every entry returns until fakeExtensionAnswer sets another; it starts at 0, so a
// freshly loaded fake reports success for each call.
int32_t answer = 0;
std::string answerText;
// True only when the last answer came with text; then each entry records answerText with answer in
// the error store, otherwise the store is left alone.
bool recordText = false;
FakeExtensionCall lastCall;
// Counts entries since the last fakeExtensionAnswer, which resets it to 0; respond bumps it before
// copying, so the first call after an answer reports 1.
int callCount = 0;
// Owned copies of the executable, base prefix and prefix, in that order, last given to
// _ZRPYSCreateOrGetContext; fakeExtensionLastCall points at them, so its pointers outlive the
// caller's strings until the next such call.
std::string strings[3];

// Replaces lastCall with a snapshot of this call: the entry name and each argument cast to
// uintptr_t, in order, into arguments, which has room for five. For example _ZRPYSObjElementGet(c,
// 7, e) leaves arguments {c, 7, e} and argumentCount 3.
template <class... Args>
int32_t respond(const char* entry, Args... args) {
    const std::lock_guard lock(mutex);
    // Starting from a blank record keeps fields of an earlier entry, such as its version, out of
    // this one.
    lastCall = FakeExtensionCall{};
    lastCall.entry = entry;
    const uintptr_t values[] = {(uintptr_t)(args)...};
    for (size_t i = 0; i < sizeof...(args); ++i) {
        lastCall.arguments[i] = values[i];
    }
    lastCall.argumentCount = sizeof...(args);
    // A null weak reference means no loaded library supplied the marker when this module was
    // bound.
    lastCall.runtimeBound = fakePythonRuntimeMarker != nullptr;
    lastCall.callCount = ++callCount;
    if (recordText) {
        ZRBRecordError(answer, answerText.c_str());
    }
    return answer;
}

// Tells the test, when this module is unloaded, whether the runtime it
// depends on is still there.
__attribute__((destructor)) void reportUnload() {
    const char* report = getenv("ZRPYS_FAKE_UNLOAD_REPORT");
    if (report == nullptr) {
        return;
    }
    // A global lookup finds the marker only while the runtime is still loaded, so the line tells
    // whether the extension went first; appending lets the runtime's own destructor add its line
    // after this one.
    const bool runtimeLoaded = dlsym(RTLD_DEFAULT, "fakePythonRuntimeMarker") != nullptr;
    if (FILE* file = fopen(report, "a")) {
        fprintf(file, "extension unloaded, runtime %s\n", runtimeLoaded ? "loaded" : "gone");
        fclose(file);
    }
}

}  // namespace

extern "C" {

// A null text turns recording off and stores an empty string.
void fakeExtensionAnswer(int32_t result, const char* text) {
    const std::lock_guard lock(mutex);
    answer = result;
    recordText = text != nullptr;
    answerText = text != nullptr ? text : "";
    callCount = 0;
}

// The string fields always point into strings, so they show the last _ZRPYSCreateOrGetContext
// arguments whichever entry ran last, and empty strings if none ran.
void fakeExtensionLastCall(FakeExtensionCall* call) {
    const std::lock_guard lock(mutex);
    *call = lastCall;
    call->executable = strings[0].c_str();
    call->basePrefix = strings[1].c_str();
    call->prefix = strings[2].c_str();
}

// The strings are copied before respond and the version is read after it, because respond clears
// lastCall.
int32_t _ZRPYSCreateOrGetContext(const char* executable, const char* basePrefix, const char* prefix,
                                 const PythonVersion* version, void** context) {
    {
        const std::lock_guard lock(mutex);
        strings[0] = executable;
        strings[1] = basePrefix;
        strings[2] = prefix;
    }
    const int32_t result =
        respond("_ZRPYSCreateOrGetContext", executable, basePrefix, prefix, version, context);
    {
        const std::lock_guard lock(mutex);
        lastCall.version = *version;
    }
    // Only a non-negative answer writes the fake handle, so a failing call leaves *context as the
    // caller had it.
    if (result >= 0) {
        *context = reinterpret_cast<void*>(fakeContextHandle);
    }
    return result;
}

int32_t _ZRPYSContextGetItem(void* c, const char* n, void** o) {
    return respond("_ZRPYSContextGetItem", c, n, o);
}
int32_t _ZRPYSContextGetItemW(void* c, const ZRPYWChar* n, void** o) {
    return respond("_ZRPYSContextGetItemW", c, n, o);
}
int32_t _ZRPYSContextSysPathAppend(void* c, const char* p) {
    return respond("_ZRPYSContextSysPathAppend", c, p);
}
int32_t _ZRPYSContextSysPathAppendW(void* c, const ZRPYWChar* p) {
    return respond("_ZRPYSContextSysPathAppendW", c, p);
}
int32_t _ZRPYSContextEval(void* c, const char* code, void* l, void** r) {
    return respond("_ZRPYSContextEval", c, code, l, r);
}
int32_t _ZRPYSContextEvalW(void* c, const ZRPYWChar* code, void* l, void** r) {
    return respond("_ZRPYSContextEvalW", c, code, l, r);
}
int32_t _ZRPYSContextImport(void* c, const char* n, void** m) {
    return respond("_ZRPYSContextImport", c, n, m);
}
int32_t _ZRPYSContextImportW(void* c, const ZRPYWChar* n, void** m) {
    return respond("_ZRPYSContextImportW", c, n, m);
}
int32_t _ZRPYSObjGetAttribute(void* o, const char* n, void** a) {
    return respond("_ZRPYSObjGetAttribute", o, n, a);
}
int32_t _ZRPYSObjGetAttributeW(void* o, const ZRPYWChar* n, void** a) {
    return respond("_ZRPYSObjGetAttributeW", o, n, a);
}
int32_t _ZRPYSObjRun(void* f, void* a, void** r) {
    return respond("_ZRPYSObjRun", f, a, r);
}
int32_t _ZRPYSObjElementCount(void* o, size_t* n) {
    return respond("_ZRPYSObjElementCount", o, n);
}
int32_t _ZRPYSObjElementSet(void* c, size_t i, void* v) {
    return respond("_ZRPYSObjElementSet", c, i, v);
}
int32_t _ZRPYSObjElementGet(void* c, size_t i, void** e) {
    return respond("_ZRPYSObjElementGet", c, i, e);
}
int32_t _ZRPYSCreateObj(void* c, int32_t t, const void* d, size_t s, void** o) {
    // Converting t to uint32_t first keeps a negative type from being sign-extended: -1 is
    // recorded as 0xFFFFFFFF, not with all bits set.
    return respond("_ZRPYSCreateObj", c, static_cast<uint32_t>(t), d, s, o);
}
int32_t _ZRPYSObjToBuffer(void* o, int32_t* t, void* b, size_t* s) {
    return respond("_ZRPYSObjToBuffer", o, t, b, s);
}

}  // extern "C"

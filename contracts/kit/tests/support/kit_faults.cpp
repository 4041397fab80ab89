/*
 * Defines C entries of the driver, GenApi and image libraries in the test program under the kit's
 * own names, so that calls reach these definitions first. Each entry looks up a table of faults
 * keyed by entry name, guarded by a mutex. FailKitCall and ForceKitValue set an entry's fault, and
 * ClearKitFaults empties the table. An entry with an injected failure records the error and
 * returns the status, an entry with a forced value answers that value, and any other call goes on
 * to the library's definition of the same name, found with dlsym(RTLD_NEXT). A failure is checked
 * before a forced value.
 */
#include "kit_test/kit_faults.h"

#include <dlfcn.h>

#include <cstdlib>
#include <map>
#include <mutex>
#include <optional>

#include "ZRBase.h"
#include "ZRCDriver.h"
#include "ZRCImg.h"
#include "ZRGenApi.h"

namespace Contracts::Kit::Test {

namespace {

// Holds either a failure status together with the call it applies to, or a forced value. The
// setters below fill one and leave the other empty.
struct Fault {
    std::optional<int32_t> failure;
    FaultCall call = FaultCall::Any;
    std::optional<int32_t> value;
};

std::mutex faultsMutex;
std::map<std::string, Fault> faults;

std::optional<Fault> faultOf(const char* entry) {
    std::lock_guard lock(faultsMutex);
    const auto found = faults.find(entry);
    // A copy is returned, so the caller reads the fault after the lock is released.
    return found == faults.end() ? std::nullopt : std::optional<Fault>(found->second);
}

// The status to return instead of calling the kit, if any. isTextCall: the
// call carries a buffer.
std::optional<int32_t> injectedFailure(const char* entry, bool isTextCall = false) {
    const std::optional<Fault> fault = faultOf(entry);
    if (!fault || !fault->failure) {
        return std::nullopt;
    }
    // A Size fault lets text calls through and a Text fault lets size calls through, while Any
    // fails both.
    if ((fault->call == FaultCall::Size && isTextCall) ||
        (fault->call == FaultCall::Text && !isTextCall)) {
        return std::nullopt;
    }
    // The error is recorded before the status is returned, so the caller's error reading finds
    // text such as "injected failure of ZRGenApiNodeType".
    ZRBRecordError(*fault->failure, (std::string("injected failure of ") + entry).c_str());
    return fault->failure;
}

std::optional<int32_t> forcedValue(const char* entry) {
    const std::optional<Fault> fault = faultOf(entry);
    return fault ? fault->value : std::nullopt;
}

// The kit library's own definition of an entry defined here.
template <class Function>
Function* kitEntry(Function*, const char* name) {
    // The function-pointer argument serves only to give the result its type. RTLD_NEXT skips this
    // program's own definition and finds the library's.
    void* found = dlsym(RTLD_NEXT, name);
    if (found == nullptr) {
        // Without a later definition there is nothing to forward to, so the process aborts.
        std::abort();
    }
    return reinterpret_cast<Function*>(found);
}

#define KIT_ENTRY(entry) Contracts::Kit::Test::kitEntry(&entry, #entry)

}  // namespace

void FailKitCall(const std::string& entry, int32_t status, FaultCall call) {
    std::lock_guard lock(faultsMutex);
    // Replaces any fault set earlier for the entry, including a forced value.
    faults[entry] = Fault{status, call, std::nullopt};
}

void ForceKitValue(const std::string& entry, int32_t value) {
    std::lock_guard lock(faultsMutex);
    faults[entry] = Fault{std::nullopt, FaultCall::Any, value};
}

void ClearKitFaults() {
    std::lock_guard lock(faultsMutex);
    faults.clear();
}

}  // namespace Contracts::Kit::Test

using Contracts::Kit::Test::forcedValue;
using Contracts::Kit::Test::injectedFailure;

extern "C" {

int32_t ZRCDriverNodeMapCount(ZRBHandle object) {
    // __func__ gives the entry's own name as the key, so tests must name entries exactly as
    // declared.
    if (auto failure = injectedFailure(__func__)) {
        return *failure;
    }
    if (auto value = forcedValue(__func__)) {
        return *value;
    }
    return KIT_ENTRY(ZRCDriverNodeMapCount)(object);
}

int32_t ZRCDriverNodeMapName(ZRBHandle object, int32_t index, char* buffer, size_t* size) {
    if (auto failure = injectedFailure(__func__, buffer != nullptr)) {
        return *failure;
    }
    return KIT_ENTRY(ZRCDriverNodeMapName)(object, index, buffer, size);
}

int32_t NMH2GetNodeMap(ZRBHandle object, const char* name, ZRBHandle* nodeMap) {
    if (auto failure = injectedFailure(__func__)) {
        return *failure;
    }
    return KIT_ENTRY(NMH2GetNodeMap)(object, name, nodeMap);
}

int32_t ZRCDriverNodeMapDescription(ZRBHandle object, const char* name, char* buffer,
                                    size_t* size) {
    if (auto failure = injectedFailure(__func__, buffer != nullptr)) {
        return *failure;
    }
    if (auto value = forcedValue(__func__)) {
        // With a forced size, the text call that follows is refused.
        // ForceKitValue("ZRCDriverNodeMapDescription", 5) answers 5 to the size call, and the call
        // with a buffer then fails with "text asked despite the size".
        if (buffer != nullptr) {
            ZRBRecordError(ZRB_E_FAIL, "text asked despite the size");
            return ZRB_E_FAIL;
        }
        *size = static_cast<size_t>(*value);
        return 0;
    }
    return KIT_ENTRY(ZRCDriverNodeMapDescription)(object, name, buffer, size);
}

int32_t ZRGenApiNodeCount(ZRBHandle nodeMap, size_t* count) {
    if (auto failure = injectedFailure(__func__)) {
        return *failure;
    }
    return KIT_ENTRY(ZRGenApiNodeCount)(nodeMap, count);
}

int32_t ZRGenApiNodeName(ZRBHandle nodeMap, size_t index, char* buffer, size_t* size) {
    if (auto failure = injectedFailure(__func__, buffer != nullptr)) {
        return *failure;
    }
    return KIT_ENTRY(ZRGenApiNodeName)(nodeMap, index, buffer, size);
}

int32_t ZRGenApiGetNode(ZRBHandle nodeMap, const char* name, ZRBHandle* node) {
    if (auto failure = injectedFailure(__func__)) {
        return *failure;
    }
    return KIT_ENTRY(ZRGenApiGetNode)(nodeMap, name, node);
}

int32_t ZRGenApiNodeType(ZRBHandle node, int32_t* type) {
    if (auto failure = injectedFailure(__func__)) {
        return *failure;
    }
    if (auto value = forcedValue(__func__)) {
        *type = *value;
        return 0;
    }
    return KIT_ENTRY(ZRGenApiNodeType)(node, type);
}

int32_t ZRGenApiRegisterUpdateHandler(ZRBHandle node, ZRGenApiUpdateCallback callback,
                                      void* context, uint64_t* cookie) {
    if (auto failure = injectedFailure(__func__)) {
        return *failure;
    }
    return KIT_ENTRY(ZRGenApiRegisterUpdateHandler)(node, callback, context, cookie);
}

// The image library answers 0 for a size it cannot read.
#define KIT_IMAGE_SIZE_ENTRY(entry)     \
    int32_t entry(ZRCImgHandle image) { \
        if (injectedFailure(#entry)) {  \
            return 0;                   \
        }                               \
        return KIT_ENTRY(entry)(image); \
    }

// Each of these expands to an entry that answers 0 on an injected failure and drops the failure's
// status, though injectedFailure has already recorded the error.
KIT_IMAGE_SIZE_ENTRY(ZRCImgWidth)
KIT_IMAGE_SIZE_ENTRY(ZRCImgHeight)
KIT_IMAGE_SIZE_ENTRY(ZRCImgPlaneCount)

}  // extern "C"

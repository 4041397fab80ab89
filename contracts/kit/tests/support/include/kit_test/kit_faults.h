// Faults injected into the kit for a test program that links
// kit_fault_support: it defines some of the kit's entries in the program
// itself, ahead of the kit's libraries, and passes every call on to them
// unless a fault is set for the entry. The mock camera cannot show these
// cases (a failing name read, a node of type 0, a device reporting no node
// maps, an image whose size cannot be read).
#pragma once

#include <cstdint>
#include <string>

namespace Contracts::Kit::Test {

// Which call of a two-call entry fails: either, the size call, the text call.
enum class FaultCall { Any, Size, Text };

// The entry records "injected failure of <entry>" with status and returns
// it; an entry that answers a value (ZRCImgWidth, ZRCImgHeight,
// ZRCImgPlaneCount) answers 0, its failure answer, instead.
void FailKitCall(const std::string& entry, int32_t status, FaultCall call = FaultCall::Any);

// The entry answers value: ZRCDriverNodeMapCount its count, ZRGenApiNodeType
// the type, ZRCDriverNodeMapDescription the size (its text call then fails).
void ForceKitValue(const std::string& entry, int32_t value);

void ClearKitFaults();

}  // namespace Contracts::Kit::Test

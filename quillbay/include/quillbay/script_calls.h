// The exports of ZRPyScript that a vision script runs through. By default
// the library's own; a test may put its own function in one slot to show
// answers that the real extension module never gives.
#pragma once

#include "ZRPyScript.h"

namespace Quillbay {

struct ScriptCalls {
    decltype(&ZRPYSCreateOrGetContext) createOrGetContext = ZRPYSCreateOrGetContext;
    decltype(&ZRPYSContextGetItemW) contextGetItemW = ZRPYSContextGetItemW;
    decltype(&ZRPYSContextSysPathAppendW) contextSysPathAppendW = ZRPYSContextSysPathAppendW;
    decltype(&ZRPYSContextImportW) contextImportW = ZRPYSContextImportW;
    decltype(&ZRPYSContextEvalW) contextEvalW = ZRPYSContextEvalW;
    decltype(&ZRPYSObjGetAttributeW) objGetAttributeW = ZRPYSObjGetAttributeW;
    decltype(&ZRPYSObjRun) objRun = ZRPYSObjRun;
    decltype(&ZRPYSObjElementCount) objElementCount = ZRPYSObjElementCount;
    decltype(&ZRPYSObjElementSet) objElementSet = ZRPYSObjElementSet;
    decltype(&ZRPYSObjElementGet) objElementGet = ZRPYSObjElementGet;
    decltype(&ZRPYSCreateObj) createObj = ZRPYSCreateObj;
    decltype(&ZRPYSObjToBuffer) objToBuffer = ZRPYSObjToBuffer;
};

}  // namespace Quillbay

// Any output of the interpreter query either parses into a supported
// version or fails with one of the two discovery messages; any text expands
// within the length limit or not at all.
#include <stdlib.h>

#include <cstdint>
#include <exception>
#include <string>
#include <string_view>

#include "fuzz_check.h"
#include "platform/environment.h"
#include "python_environment.h"

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    setenv("ZRPYS_FUZZ_SELF", "$ZRPYS_FUZZ_SELF$ZRPYS_FUZZ_SELF", 1);
    setenv("ZRPYS_FUZZ_LONG", std::string(20000, 'x').c_str(), 1);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    try {
        const Zrb::PyScript::PythonEnvironment environment =
            Zrb::PyScript::parsePythonEnvironment(text);
        FUZZ_CHECK(environment.version.major == 3 && environment.version.minor >= 8);
    } catch (const std::exception& e) {
        const std::string message = e.what();
        FUZZ_CHECK(message == "error parsing python environment" ||
                   message == "unsupported python version");
    }
    const auto expanded = Zrb::PyScript::expandEnvironmentReferences(text);
    FUZZ_CHECK(!expanded || expanded->size() <= Zrb::PyScript::maxExpandedLength);
    return 0;
}

/*
 * Converts the exception being handled into an Error with its message; call it only inside a catch
 * handler.
 */
#include "quillbay/outcome.h"

#include <exception>

namespace Quillbay {

Error CurrentError() {
    try {
        throw;
    } catch (const std::exception& e) {
        return Error{e.what()};
    } catch (...) {
        return Error{"Unknown exception"};
    }
}

}  // namespace Quillbay

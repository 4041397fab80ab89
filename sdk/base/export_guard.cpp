/*
 * Converts the exception in flight into a result code, recording code and text through
 * ZRBRecordError.
 */
#include "zrbBase/export_guard.h"

#include <new>
#include <stdexcept>

#include "ZRBase.h"
#include "zrbBase/exception.h"

namespace zrbBase {

int32_t reportError(int32_t code, const char* text) noexcept {
    const int32_t stored = ZRBRecordError(code, text);
    // A non-zero answer from the store wins over the code; with 0 the code itself is returned.
    return stored != 0 ? stored : code;
}

int32_t reportCurrentException() noexcept {
    // The order matters: the kit's own family first, then the standard
    // exceptions from the most to the least specific.
    try {
        // Rethrowing needs an exception in flight; called outside a catch block, throw; ends the
        // program through std::terminate.
        throw;
    } catch (const zrbBase::exception& e) {
        // Kit exceptions keep the code they carry, including zrbBase::bad_alloc, which the
        // std::bad_alloc clause would not catch.
        return reportError(e.code(), e.what());
    } catch (const std::invalid_argument& e) {
        return reportError(codes::invalid_argument, e.what());
    } catch (const std::out_of_range& e) {
        return reportError(codes::out_of_range, e.what());
    } catch (const std::domain_error& e) {
        return reportError(codes::domain_error, e.what());
    } catch (const std::bad_alloc& e) {
        return reportError(codes::bad_alloc, e.what());
    } catch (const std::overflow_error& e) {
        return reportError(codes::overflow, e.what());
    } catch (const std::exception& e) {
        // std::exception must stay last of the typed clauses, as it would catch every one above
        // it.
        return reportError(codes::fail, e.what());
    } catch (...) {
        return reportError(codes::fail, "Unknown exception");
    }
}

}  // namespace zrbBase

/*
 * Turns GLib errors from Aravis calls into the kit's exception types. Feature errors in the
 * GenICam domain map by code to out_of_range or invalid_argument. Anything else becomes
 * runtime_error. Every message names the feature, and check serves calls that concern no single
 * feature.
 */
#include "aravis_error.h"

#include <arv.h>

#include "zrbBase/exception.h"

namespace Contracts::Kit::Aravis {

namespace {

// Aravis puts "[<feature>] " in front of its feature errors; the kit's
// texts name the feature themselves.
std::string detail(const GError* error, const std::string& feature) {
    // Example: feature "Gain" and message "[Gain] value too high" leave "value too high"; a
    // message without that prefix is kept whole.
    std::string text = error->message != nullptr ? error->message : "unknown error";
    const std::string prefix = "[" + feature + "] ";
    if (text.compare(0, prefix.size(), prefix) == 0) {
        text.erase(0, prefix.size());
    }
    return text;
}

}  // namespace

void throwFeatureError(const GError* error, const std::string& feature) {
    const std::string text = detail(error, feature);
    // Errors from other domains, and GenICam codes not listed below, fall through to the
    // runtime_error after the switch.
    if (error->domain == ARV_GC_ERROR) {
        switch (error->code) {
            case ARV_GC_ERROR_OUT_OF_RANGE:
                throw zrbBase::out_of_range("value out of range for node " + feature + ": " + text);
            case ARV_GC_ERROR_READ_ONLY:
                // Aravis's own text is left out here, so the message matches a read-only write in
                // the in-memory maps.
                throw zrbBase::invalid_argument("node " + feature + " is not writable");
            case ARV_GC_ERROR_NODE_NOT_FOUND:
                throw zrbBase::out_of_range("no node for name " + feature + ": " + text);
            case ARV_GC_ERROR_ENUM_ENTRY_NOT_FOUND:
            case ARV_GC_ERROR_INVALID_LENGTH:
            case ARV_GC_ERROR_INVALID_SYNTAX:
                throw zrbBase::invalid_argument("node " + feature + ": " + text);
            default:
                break;
        }
    }
    throw zrbBase::runtime_error("node " + feature + ": " + text);
}

void check(const GLib::GErrorHolder& error, const std::string& what) {
    if (error) {
        // Unlike throwFeatureError, no prefix is stripped from the message.
        const char* message = error.get()->message;
        throw zrbBase::runtime_error(what + ": " +
                                     (message != nullptr ? message : "unknown error"));
    }
}

}  // namespace Contracts::Kit::Aravis

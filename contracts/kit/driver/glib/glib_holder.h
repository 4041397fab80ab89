// Owning holders of GLib objects and errors, for the transports built on
// GLib (Aravis, GStreamer): each holds one reference (or the error) and lets
// it go once.
#pragma once

#include <glib-object.h>

#include <utility>

namespace Contracts::Kit::GLib {

// One reference to a GObject (or an object of a derived type).
template <class T>
class GObjectRef {
public:
    GObjectRef() = default;
    // Takes over a reference the caller owns (a "transfer full" result).
    static GObjectRef adopt(T* object) { return GObjectRef(object); }
    // Adds a reference of its own to an object somebody else owns.
    static GObjectRef share(T* object) {
        return GObjectRef(object != nullptr ? static_cast<T*>(g_object_ref(object)) : nullptr);
    }

    GObjectRef(GObjectRef&& other) noexcept : object_(std::exchange(other.object_, nullptr)) {}
    GObjectRef& operator=(GObjectRef&& other) noexcept {
        GObjectRef(std::move(other)).swap(*this);
        return *this;
    }
    GObjectRef(const GObjectRef& other) : GObjectRef(share(other.object_)) {}
    GObjectRef& operator=(const GObjectRef& other) {
        GObjectRef(other).swap(*this);
        return *this;
    }
    ~GObjectRef() {
        if (object_ != nullptr) {
            g_object_unref(object_);
        }
    }

    T* get() const { return object_; }
    explicit operator bool() const { return object_ != nullptr; }
    void reset() { GObjectRef().swap(*this); }
    void swap(GObjectRef& other) noexcept { std::swap(object_, other.object_); }

private:
    explicit GObjectRef(T* object) : object_(object) {}
    T* object_ = nullptr;
};

// The error a GLib call reports through its GError** argument.
class GErrorHolder {
public:
    GErrorHolder() = default;
    GErrorHolder(const GErrorHolder&) = delete;
    GErrorHolder& operator=(const GErrorHolder&) = delete;
    ~GErrorHolder() { g_clear_error(&error_); }

    GError** out() {
        g_clear_error(&error_);
        return &error_;
    }
    const GError* get() const { return error_; }
    explicit operator bool() const { return error_ != nullptr; }

private:
    GError* error_ = nullptr;
};

}  // namespace Contracts::Kit::GLib

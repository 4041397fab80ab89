// An opened camera, shared by the device, its feature map and its stream:
// Aravis's device object and the lock that serialises every call into it
// (Aravis's feature tree is not thread-safe), and whether the camera has
// gone away.
#pragma once

#include <arv.h>

#include <atomic>
#include <memory>
#include <mutex>
#include <string>

#include "device_identity.h"
#include "glib_holder.h"

namespace Contracts::Kit::Aravis {

class Camera {
public:
    Camera(GLib::GObjectRef<ArvDevice> device, DeviceIdentity identity);
    ~Camera();
    Camera(const Camera&) = delete;
    Camera& operator=(const Camera&) = delete;

    ArvDevice* device() const { return device_.get(); }
    std::mutex& lock() const { return lock_; }
    const DeviceIdentity& identity() const { return identity_; }
    // "<model> (<serial number>)", for messages.
    std::string name() const;

    // Whether the camera stopped answering (cable pulled, switched off):
    // Aravis tells it from a thread of its own when its heartbeat fails, and
    // answers() when a read fails.
    bool lost() const { return lost_->load(); }

    // Reads a register every camera has; false (and lost from then on) when
    // the camera does not answer. Takes the camera's lock.
    bool answers();

    // Runs a call into Aravis under the camera's lock.
    template <class Call>
    auto locked(Call&& call) const {
        std::lock_guard guard(lock_);
        return call(device_.get());
    }

private:
    GLib::GObjectRef<ArvDevice> device_;
    DeviceIdentity identity_;
    mutable std::mutex lock_;
    // Shared with the signal handler, which may still run while the camera
    // is destroyed.
    std::shared_ptr<std::atomic<bool>> lost_;
    gulong lostHandler_ = 0;
};

}  // namespace Contracts::Kit::Aravis

#include "camera.h"

namespace Contracts::Kit::Aravis {

namespace {

using LostFlag = std::shared_ptr<std::atomic<bool>>;

// GLib hands the flag to Aravis's heartbeat thread and back through its own
// locks, which ThreadSanitizer does not see: told explicitly.
#if defined(__SANITIZE_THREAD__)
extern "C" void __tsan_acquire(void* address);
extern "C" void __tsan_release(void* address);
void handedOver(void* flag) {
    __tsan_release(flag);
}
void takenOver(void* flag) {
    __tsan_acquire(flag);
}
#else
void handedOver(void*) {}
void takenOver(void*) {}
#endif

void onControlLost(ArvDevice*, gpointer flag) {
    takenOver(flag);
    static_cast<LostFlag*>(flag)->get()->store(true);
    handedOver(flag);
}

void releaseFlag(gpointer flag, GClosure*) {
    takenOver(flag);
    std::unique_ptr<LostFlag>(static_cast<LostFlag*>(flag));
}

}  // namespace

Camera::Camera(GLib::GObjectRef<ArvDevice> device, DeviceIdentity identity)
    : device_(std::move(device)),
      identity_(std::move(identity)),
      lost_(std::make_shared<std::atomic<bool>>(false)) {
    // The handler's copy of the flag lives as long as its closure, which
    // GLib keeps until a running call has returned.
    auto flag = std::make_unique<LostFlag>(lost_);
    handedOver(flag.get());
    lostHandler_ = g_signal_connect_data(device_.get(), "control-lost", G_CALLBACK(onControlLost),
                                         flag.release(), releaseFlag, GConnectFlags{});
}

Camera::~Camera() {
    if (lostHandler_ != 0) {
        g_signal_handler_disconnect(device_.get(), lostHandler_);
    }
}

bool Camera::answers() {
    GLib::GErrorHolder error;
    guint32 value = 0;
    // Address 0 starts the bootstrap registers of GigE Vision and USB3
    // Vision alike; read past any cache.
    const bool read = locked([&](ArvDevice* device) {
        return arv_device_read_register(device, 0, &value, error.out()) != FALSE;
    });
    if (!read) {
        lost_->store(true);
    }
    return !lost();
}

std::string Camera::name() const {
    return identity_.model + " (" + identity_.serialNumber + ")";
}

}  // namespace Contracts::Kit::Aravis

/*
 * Runs one camera acquisition as an image source. The constructor, under the camera lock, checks
 * the pixel format and payload size, opens the Aravis stream, queues bufferCount buffers of one
 * payload each and then sends AcquisitionStart. The destructor sends AcquisitionStop unless the
 * camera is lost, then drops the stream. next waits in short polls so that interrupt and camera
 * loss are seen quickly. It hands every popped buffer back through PoppedBuffer and reports
 * incomplete buffers instead of returning them.
 */
#include "stream_source.h"

#include "aravis_error.h"
#include "pixels.h"
#include "zrbBase/exception.h"

namespace Contracts::Kit::Aravis {

namespace {

// How long a wait for a buffer lasts before the interrupt and the camera
// are looked at again, in microseconds.
constexpr guint64 kPollUs = 50'000;

// A camera that sends nothing for this long is asked whether it is there
// (it may be waiting for a trigger).
constexpr auto kQuietBeforeAsking = std::chrono::seconds(2);

// Payloads from which the stream's socket buffer follows the payload size.
constexpr gint64 kAutomaticSocketBufferFrom = 256 * 1024;

// Aravis's packet socket does not see loopback traffic.
bool onLoopback(ArvGvDevice* device) {
    // With no interface address, or one that is not an inet address, the packet socket stays
    // enabled.
    GSocketAddress* address = arv_gv_device_get_interface_address(device);
    if (address == nullptr || !G_IS_INET_SOCKET_ADDRESS(address)) {
        return false;
    }
    GInetAddress* inet = g_inet_socket_address_get_address(G_INET_SOCKET_ADDRESS(address));
    return inet != nullptr && g_inet_address_get_is_loopback(inet);
}

// Any other non-success status is reported as "incomplete".
const char* statusText(ArvBufferStatus status) {
    switch (status) {
        case ARV_BUFFER_STATUS_MISSING_PACKETS:
            return "missing packets";
        case ARV_BUFFER_STATUS_TIMEOUT:
            return "timeout";
        case ARV_BUFFER_STATUS_SIZE_MISMATCH:
            return "size mismatch";
        case ARV_BUFFER_STATUS_ABORTED:
            return "aborted";
        case ARV_BUFFER_STATUS_WRONG_PACKET_ID:
            return "wrong packet id";
        default:
            return "incomplete";
    }
}

// Gives a popped buffer back to the stream when it goes out of scope.
class PoppedBuffer {
public:
    // Not copyable, so each popped buffer is pushed back once. This also happens when making the
    // image throws, and the image has its own memory, so the buffer can go back at once.
    PoppedBuffer(ArvStream* stream, ArvBuffer* buffer) : stream_(stream), buffer_(buffer) {}
    PoppedBuffer(const PoppedBuffer&) = delete;
    PoppedBuffer& operator=(const PoppedBuffer&) = delete;
    ~PoppedBuffer() { arv_stream_push_buffer(stream_, buffer_); }
    ArvBuffer* get() const { return buffer_; }

private:
    ArvStream* stream_;
    ArvBuffer* buffer_;
};

}  // namespace

StreamSource::StreamSource(std::shared_ptr<Camera> camera, std::size_t bufferCount,
                           SourceReports reports)
    : camera_(std::move(camera)), reports_(std::move(reports)) {
    camera_->locked([&](ArvDevice* device) { open(device, bufferCount); });
}

void StreamSource::open(ArvDevice* device, std::size_t bufferCount) {
    GLib::GErrorHolder error;
    const auto format = static_cast<ArvPixelFormat>(
        arv_device_get_integer_feature_value(device, "PixelFormat", error.out()));
    check(error, "cannot read the pixel format of " + camera_->name());
    if (!isSupportedPixelFormat(format)) {
        // The name is fetched only for the message; its error is ignored and the hex code stands
        // in when it is null.
        const char* name = arv_device_get_string_feature_value(device, "PixelFormat", nullptr);
        throw zrbBase::invalid_argument(
            "pixel format " + (name != nullptr ? std::string(name) : pixelFormatCode(format)) +
            " is not supported; supported are " + supportedPixelFormats());
    }
    const gint64 payload = arv_device_get_integer_feature_value(device, "PayloadSize", error.out());
    check(error, "cannot read the payload size of " + camera_->name());
    // The payload size is the allocation size of every queued buffer.
    if (payload <= 0) {
        throw zrbBase::runtime_error("the camera " + camera_->name() + " has no payload");
    }

    if (ARV_IS_GV_DEVICE(device)) {
        auto* gv = ARV_GV_DEVICE(device);
        // Set before arv_device_create_stream so that the stream created next uses it.
        if (onLoopback(gv)) {
            arv_gv_device_set_stream_options(gv, ARV_GV_STREAM_OPTION_PACKET_SOCKET_DISABLED);
        }
    }
    stream_ = GLib::GObjectRef<ArvStream>::adopt(
        arv_device_create_stream(device, nullptr, nullptr, error.out()));
    check(error, "cannot open the stream of " + camera_->name());
    if (ARV_IS_GV_STREAM(stream_.get())) {
        g_object_set(stream_.get(), "packet-resend", ARV_GV_STREAM_PACKET_RESEND_ALWAYS, nullptr);
        // Aravis's automatic socket buffer holds one payload: below the
        // system's default that loses packets of small images.
        if (payload >= kAutomaticSocketBufferFrom) {
            g_object_set(stream_.get(), "socket-buffer", ARV_GV_STREAM_SOCKET_BUFFER_AUTO, nullptr);
        }
    }
    // Buffers are queued before AcquisitionStart so the first frames have somewhere to land; 4
    // buffers of a 1 MiB payload allocate 4 MiB.
    for (std::size_t i = 0; i < bufferCount; ++i) {
        arv_stream_push_buffer(stream_.get(),
                               arv_buffer_new_allocate(static_cast<size_t>(payload)));
    }
    arv_device_execute_command(device, "AcquisitionStart", error.out());
    check(error, "cannot start the camera " + camera_->name());
}

StreamSource::~StreamSource() {
    camera_->locked([&](ArvDevice* device) {
        if (!camera_->lost()) {
            // A camera that refuses to stop is stopped by closing its stream.
            arv_device_execute_command(device, "AcquisitionStop", nullptr);
        }
        // The stream is released inside the lock, after the stop command.
        stream_.reset();
    });
}

// The frame number is not used; frames come as the camera sends them.
std::unique_ptr<Image> StreamSource::next(uint64_t) {
    using Clock = std::chrono::steady_clock;
    // The quiet timer starts at the first call to next, not at construction.
    if (lastSign_ == Clock::time_point{}) {
        lastSign_ = Clock::now();
    }
    // interrupt only sets the flag: a wait in progress ends within kPollUs (50 ms), then the loop
    // exits and nullptr is returned.
    while (!interrupted_) {
        if (camera_->lost()) {
            throw zrbBase::runtime_error("the camera " + camera_->name() +
                                         " has gone away (no answer to the host)");
        }
        ArvBuffer* popped = arv_stream_timeout_pop_buffer(stream_.get(), kPollUs);
        if (popped == nullptr) {
            // After 2 s without a buffer, the camera is asked on every empty poll until it
            // answers; an answer restarts the timer. The run ends only when camera_->lost() says
            // so.
            if (Clock::now() - lastSign_ > kQuietBeforeAsking && camera_->answers()) {
                lastSign_ = Clock::now();
            }
            continue;
        }
        // Any buffer counts as a sign of life, even an incomplete one.
        lastSign_ = Clock::now();
        PoppedBuffer buffer(stream_.get(), popped);
        const ArvBufferStatus status = arv_buffer_get_status(popped);
        // An incomplete buffer goes back to Aravis when continue leaves the scope; reports_.lost
        // is optional.
        if (status != ARV_BUFFER_STATUS_SUCCESS) {
            if (reports_.lost) {
                reports_.lost(std::string("frame lost: incomplete buffer (") + statusText(status) +
                              ") from " + camera_->name());
            }
            continue;
        }
        return imageOfBuffer(popped);
    }
    return nullptr;
}

}  // namespace Contracts::Kit::Aravis

/*
 * Runs acquisition for one data stream. StreamCore owns the queue of finished frames, the producer
 * thread that fills it and the stream's node map of counters. startEngine and startStream each set
 * a flag under control_, and whichever comes second opens the source and launches the producer;
 * stopping either one joins it. control_ orders starts and stops, while mutex_ guards what the
 * producer and wait share, with frameReady_ waking waiters and space_ waking the producer.
 * StreamObject and EngineObject are handles over the same shared core.
 */
#include "stream.h"

#include <chrono>

#include "composite.h"
#include "wide_text.h"
#include "zrbBase/exception.h"

namespace Contracts::Kit {

namespace {

// Caps the total across all registerPool calls, not just one call.
constexpr std::size_t kMaxBuffers = 4096;

uint64_t nowNs() {
    return static_cast<uint64_t>(std::chrono::duration_cast<std::chrono::nanoseconds>(
                                     std::chrono::steady_clock::now().time_since_epoch())
                                     .count());
}

}  // namespace

// The announced count starts at capacity_'s default of 4 until a pool is registered.
StreamCore::StreamCore(StreamConfig config, std::shared_ptr<NodeMap> deviceMap,
                       std::shared_ptr<NotificationHub> hub, std::string deviceName,
                       SourceOpener openSource)
    : config_(std::move(config)),
      deviceMap_(std::move(deviceMap)),
      streamMap_(std::make_shared<MemoryNodeMap>("TLDatastream", "Data stream " + config_.id)),
      hub_(std::move(hub)),
      deviceName_(std::move(deviceName)),
      openSource_(std::move(openSource)) {
    streamMap_->addString("StreamID", widen(config_.id), false);
    streamMap_->addInteger("StreamAnnouncedBufferCount", static_cast<int64_t>(capacity_), false);
    streamMap_->addInteger("StreamDeliveredFrameCount", 0, false);
    streamMap_->addInteger("StreamLostFrameCount", 0, false);
    streamMap_->addEnumeration("StreamBufferHandlingMode", {L"OldestFirst"});
}

// Events are sent in the order they were added.
StreamCore::EventBatch::~EventBatch() {
    try {
        for (const auto& [event, text] : events_) {
            hub_.emit(event, text);
        }
    } catch (...) {
        // A lost notification must not take the caller down.
    }
}

// events is declared before the lock guard, so it is destroyed after control_ is released. Every
// method here that holds an EventBatch relies on this order to send its events unlocked.
StreamCore::~StreamCore() {
    EventBatch events(*hub_);
    std::lock_guard control(control_);
    haltProducer(events);
}

// The first registration replaces the default capacity, and later ones add to it: registering 10
// and then 6 gives 16, never 14 or 20.
void StreamCore::registerPool(int32_t bufferCount) {
    if (bufferCount < 1 || bufferCount > 1024) {
        throw zrbBase::out_of_range("buffer count must be between 1 and 1024");
    }
    std::size_t capacity = 0;
    {
        std::lock_guard lock(mutex_);
        const std::size_t base = poolRegistered_ ? capacity_ : 0;
        if (base + static_cast<std::size_t>(bufferCount) > kMaxBuffers) {
            throw zrbBase::out_of_range("too many buffers for one stream");
        }
        capacity_ = base + static_cast<std::size_t>(bufferCount);
        poolRegistered_ = true;
        capacity = capacity_;
    }
    // Wakes a producer waiting for room, since the capacity has just grown.
    space_.notify_all();
    streamMap_->publishInteger("StreamAnnouncedBufferCount", static_cast<int64_t>(capacity));
}

void StreamCore::startEngine() {
    EventBatch events(*hub_);
    std::lock_guard control(control_);
    if (engineRunning_) {
        throw zrbBase::invalid_state("acquisition engine already started");
    }
    start(engineRunning_, events);
}

// A non-strict stop while stopped does nothing, because haltProducer returns at once when no
// producer exists.
void StreamCore::stopEngine(bool strict) {
    EventBatch events(*hub_);
    std::lock_guard control(control_);
    if (!engineRunning_ && strict) {
        throw zrbBase::invalid_state("acquisition engine not started");
    }
    engineRunning_ = false;
    haltProducer(events);
}

void StreamCore::startStream() {
    EventBatch events(*hub_);
    std::lock_guard control(control_);
    if (streamRunning_) {
        throw zrbBase::invalid_state("data stream already started");
    }
    // Images left over from an earlier run are stale now; released outside
    // the lock.
    std::deque<zrbBase::Handle> stale;
    {
        std::lock_guard lock(mutex_);
        stale.swap(queue_);
    }
    stale.clear();
    // halted_ is cleared only once the start succeeded; if launching throws, waits keep returning
    // ABORT.
    start(streamRunning_, events);
    std::lock_guard lock(mutex_);
    halted_ = false;
}

// Undelivered frames are released when discarded leaves scope, outside mutex_. Without discard
// they remain for waits to take.
void StreamCore::stopStream(bool strict, bool discard) {
    EventBatch events(*hub_);
    std::lock_guard control(control_);
    if (!streamRunning_ && strict) {
        throw zrbBase::invalid_state("data stream not started");
    }
    streamRunning_ = false;
    std::deque<zrbBase::Handle> discarded;
    {
        std::lock_guard lock(mutex_);
        halted_ = true;
        if (discard) {
            discarded.swap(queue_);
        }
    }
    // Waiters are woken before the join, so they return ABORT without waiting for the producer to
    // finish.
    frameReady_.notify_all();
    haltProducer(events);
}

bool StreamCore::streamRunning() {
    std::lock_guard control(control_);
    return streamRunning_;
}

// A queued image always wins, even after a stop or failure. A failure throws only while the stream
// is not halted, so after stopStream a failed run returns ABORT instead.
int32_t StreamCore::wait(int64_t timeoutMs, ZRBHandle* composite) {
    *composite = nullptr;
    std::unique_lock lock(mutex_);
    const auto ready = [this] { return !queue_.empty() || halted_ || failure_; };
    // Beyond a year a timeout means no limit; the clock arithmetic would overflow.
    constexpr int64_t kForeverMs = int64_t{366} * 24 * 3600 * 1000;
    if (timeoutMs < 0 || timeoutMs > kForeverMs) {
        frameReady_.wait(lock, ready);
    } else if (!frameReady_.wait_for(lock, std::chrono::milliseconds(timeoutMs), ready)) {
        return ZRCDRIVER_WAIT_TIMEOUT;
    }
    if (queue_.empty()) {
        if (!halted_ && failure_) {
            throw zrbBase::runtime_error(*failure_);
        }
        return ZRCDRIVER_WAIT_ABORT;
    }
    *composite = queue_.front().release();
    queue_.pop_front();
    lock.unlock();
    // Wakes a producer that may be waiting for a free slot.
    space_.notify_one();
    return ZRCDRIVER_WAIT_OK;
}

void StreamCore::start(bool& running, EventBatch& events) {
    running = true;
    try {
        launchIfReady(events);
    } catch (...) {
        running = false;
        throw;
    }
}

void StreamCore::launchIfReady(EventBatch& events) {
    // A producer that ended by failing stays joinable until haltProducer joins it, so no second
    // producer starts beside it.
    if (!engineRunning_ || !streamRunning_ || producer_.joinable()) {
        return;
    }
    std::size_t bufferCount = 0;
    {
        std::lock_guard lock(mutex_);
        bufferCount = capacity_;
    }
    source_ = openSource(bufferCount, events);
    if (source_->paced()) {
        // Only paced sources read the rate, so rateNode_ is looked up only for them.
        rateNode_ = deviceMap_->find("AcquisitionFrameRate");
    }
    {
        std::lock_guard lock(mutex_);
        stopProducer_ = false;
        // The previous run's failure is cleared only here, so waits go on throwing it until a new
        // producer launches.
        failure_.reset();
    }
    // The thread uses this and source_; haltProducer, which the destructor also calls, joins it
    // before either goes away.
    producer_ = std::thread([this] { produce(*source_); });
    events.add(ZRCDRIVER_EVENT_ACQUISITION_STARTED, "acquisition started on " + config_.id);
}

// Order matters: stopProducer_ is set, any wait for space or pacing is woken, the source is
// interrupted so a blocking next returns, and only after the join is the source destroyed.
void StreamCore::haltProducer(EventBatch& events) {
    if (!producer_.joinable()) {
        return;
    }
    {
        std::lock_guard lock(mutex_);
        stopProducer_ = true;
    }
    space_.notify_all();
    source_->interrupt();
    producer_.join();
    source_.reset();
    events.add(ZRCDRIVER_EVENT_ACQUISITION_STOPPED, "acquisition stopped on " + config_.id);
}

std::unique_ptr<ImageSource> StreamCore::openSource(std::size_t bufferCount, EventBatch& events) {
    // Files skipped while the source opens are told after the start, with
    // its other events; later ones at once.
    struct Opening {
        std::mutex mutex;
        EventBatch* events = nullptr;
    };
    auto opening = std::make_shared<Opening>();
    opening->events = &events;
    // Runs on both the success and the throw path. A report the source makes later, from any
    // thread, then goes straight to the hub instead of a batch that no longer exists; the shared
    // Opening outlives this call.
    const auto opened = [&opening] {
        std::lock_guard lock(opening->mutex);
        opening->events = nullptr;
    };
    SourceReports reports;
    reports.skipped = [this, opening](const std::string& reason) {
        std::unique_lock lock(opening->mutex);
        if (opening->events != nullptr) {
            opening->events->add(ZRCDRIVER_EVENT_IMAGE_FILE_SKIPPED, reason);
            return;
        }
        lock.unlock();
        hub_->emit(ZRCDRIVER_EVENT_IMAGE_FILE_SKIPPED, reason);
    };
    // Losses the source reports count toward the same StreamLostFrameCount as queue drops.
    reports.lost = [this](const std::string& reason) { frameLost(reason); };
    std::unique_ptr<ImageSource> source;
    try {
        source = openSource_(bufferCount, reports);
    } catch (...) {
        opened();
        throw;
    }
    opened();
    return source;
}

// A normal return is a requested stop and leaves failure_ unset. Because halted_ stays false,
// waits throw the failure text.
void StreamCore::produce(ImageSource& source) noexcept {
    std::string failure;
    try {
        if (source.paced()) {
            produceFrames(source);
        } else {
            receiveFrames(source);
        }
        return;
    } catch (const std::exception& e) {
        failure = e.what();
    } catch (...) {
        failure = "unknown failure";
    }
    // Told before the waits fail, so that whoever sees the failed wait has
    // heard it too.
    try {
        hub_->emit(ZRCDRIVER_EVENT_ACQUISITION_STOPPED, "acquisition failed: " + failure);
    } catch (...) {
        // The waits tell the failure all the same.
    }
    {
        std::lock_guard lock(mutex_);
        failure_ = failure;
    }
    frameReady_.notify_all();
}

// The rate is read again before every frame, so a changed AcquisitionFrameRate applies from the
// next one. At 30 fps the period is about 33.3 ms; the wait ends early only when stopProducer_ is
// set.
void StreamCore::produceFrames(ImageSource& source) {
    using Clock = std::chrono::steady_clock;
    auto next = Clock::now();
    for (;;) {
        const double rate = deviceMap_->getFloat(*rateNode_);
        if (rate > 0) {
            const auto period = std::chrono::duration_cast<Clock::duration>(
                std::chrono::duration<double>(1.0 / rate));
            next += period;
            const auto now = Clock::now();
            // More than one period behind, the schedule restarts from now, so no burst of frames
            // follows a stall.
            if (next + period < now) {
                next = now;  // fell behind: no burst to catch up
            }
            std::unique_lock lock(mutex_);
            if (space_.wait_until(lock, next, [this] { return stopProducer_; })) {
                return;
            }
        } else {
            std::lock_guard lock(mutex_);
            if (stopProducer_) {
                return;
            }
        }

        uint64_t id = 0;
        {
            std::lock_guard lock(mutex_);
            id = frameCounter_++;
        }
        zrbBase::Handle frame =
            makeHandle(std::make_unique<Composite>(source.next(id), FrameInfo{id, nowNs()}));
        // With no pacing (rate 0), delivery waits for room instead of dropping, which ties speed
        // to the consumer.
        if (!deliver(std::move(frame), rate <= 0)) {
            return;
        }
    }
}

// The stop flag is checked before every next, and the frame counter keeps counting across runs.
void StreamCore::receiveFrames(ImageSource& source) {
    for (;;) {
        uint64_t id = 0;
        {
            std::lock_guard lock(mutex_);
            if (stopProducer_) {
                return;
            }
            id = frameCounter_++;
        }
        std::unique_ptr<Image> image = source.next(id);
        if (!image) {
            continue;  // interrupted: the check above ends the run
        }
        if (!deliver(
                makeHandle(std::make_unique<Composite>(std::move(image), FrameInfo{id, nowNs()})),
                source.waitsForConsumer())) {
            return;
        }
    }
}

// A frame refused because of a stop, and any dropped frame, are released after mutex_ is unlocked.
// For example, a full queue of 4 drops its oldest frame, so delivered and lost both grow by one;
// delivered therefore counts frames queued, including those later dropped.
bool StreamCore::deliver(zrbBase::Handle frame, bool waitForSpace) {
    zrbBase::Handle dropped;
    bool stop = false;
    int64_t delivered = 0;
    int64_t lost = 0;
    {
        std::unique_lock lock(mutex_);
        if (waitForSpace) {
            space_.wait(lock, [this] { return stopProducer_ || queue_.size() < capacity_; });
        }
        if (stopProducer_) {
            stop = true;
        } else {
            if (queue_.size() >= capacity_) {
                dropped = std::move(queue_.front());
                queue_.pop_front();
                ++lostCount_;
            }
            queue_.push_back(std::move(frame));
            ++deliveredCount_;
        }
        delivered = deliveredCount_;
        lost = lostCount_;
    }
    frameReady_.notify_one();
    frame.reset();
    if (dropped) {
        dropped.reset();
        hub_->emit(ZRCDRIVER_EVENT_FRAME_LOST, "frame lost: no free buffer on " + config_.id);
    }
    // On a stop the counters are not published.
    if (stop) {
        return false;
    }
    streamMap_->publishInteger("StreamDeliveredFrameCount", delivered);
    streamMap_->publishInteger("StreamLostFrameCount", lost);
    return true;
}

void StreamCore::frameLost(const std::string& reason) {
    int64_t lost = 0;
    {
        std::lock_guard lock(mutex_);
        lost = ++lostCount_;
    }
    hub_->emit(ZRCDRIVER_EVENT_FRAME_LOST, reason);
    streamMap_->publishInteger("StreamLostFrameCount", lost);
}

// The engine handle shares the core, so the core lives as long as either handle does.
StreamObject::StreamObject(std::shared_ptr<StreamCore> core)
    : core_(std::move(core)), engine_(makeHandle(std::make_unique<EngineObject>(core_))) {}

std::shared_ptr<NodeMap> StreamObject::nodeMap(std::string_view name) {
    if (name != "TLDatastream") {
        throw zrbBase::out_of_range("no node map for name " + std::string(name));
    }
    return core_->nodeMap();
}

std::string StreamObject::description() const {
    return "Stream " + core_->config().id + " of " + core_->deviceName();
}

void StreamObject::listInterfaces(InterfaceList& list) {
    list.add(kStreamInterface, this);
    // The cast picks the NodeMapHost base's address, which can differ from this.
    list.add(kNodeMapHostInterface, static_cast<NodeMapHost*>(this));
}

}  // namespace Contracts::Kit

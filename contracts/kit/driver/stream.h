// A data stream and its acquisition engine. While both run, a producer
// thread takes images from the stream's source into a queue that waits take
// from: a paced source at the device's "AcquisitionFrameRate" (0: as fast as
// the consumer takes them), a live source as it delivers them (or as the
// consumer takes them, when it waits for the consumer). A source
// that fails ends the run; waits then fail with its text until the next
// start.
#pragma once

#include <condition_variable>
#include <cstdint>
#include <deque>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "image_source.h"
#include "memory_node_map.h"
#include "mock_config.h"
#include "notification_hub.h"
#include "zrbBase/handle.h"

namespace Contracts::Kit {

class StreamCore {
public:
    StreamCore(StreamConfig config, std::shared_ptr<NodeMap> deviceMap,
               std::shared_ptr<NotificationHub> hub, std::string deviceName,
               SourceOpener openSource);
    ~StreamCore();
    StreamCore(const StreamCore&) = delete;
    StreamCore& operator=(const StreamCore&) = delete;

    const std::shared_ptr<MemoryNodeMap>& nodeMap() const { return streamMap_; }
    const StreamConfig& config() const { return config_; }
    const std::string& deviceName() const { return deviceName_; }

    void registerPool(int32_t bufferCount);

    void startEngine();
    // strict: fail when not running.
    void stopEngine(bool strict);
    void startStream();
    // strict: fail when not running; discard: drop undelivered images.
    void stopStream(bool strict, bool discard);
    bool streamRunning();

    // ZRCDRIVER_WAIT_* with *composite set only for OK; throws the source's
    // failure once the run has ended with one and no image is left.
    int32_t wait(int64_t timeoutMs, ZRBHandle* composite);

private:
    // Events raised under control_ and sent once it is released, so that a
    // callback may call back into the stream.
    class EventBatch {
    public:
        explicit EventBatch(NotificationHub& hub) : hub_(hub) {}
        EventBatch(const EventBatch&) = delete;
        EventBatch& operator=(const EventBatch&) = delete;
        ~EventBatch();
        void add(int32_t event, std::string text) { events_.emplace_back(event, std::move(text)); }

    private:
        NotificationHub& hub_;
        std::vector<std::pair<int32_t, std::string>> events_;
    };

    // Sets a running flag and launches the producer once both run; the
    // flag is cleared again when the launch fails. control_ held.
    void start(bool& running, EventBatch& events);
    void launchIfReady(EventBatch& events);  // control_ held
    void haltProducer(EventBatch& events);   // control_ held
    std::unique_ptr<ImageSource> openSource(std::size_t bufferCount, EventBatch& events);
    void produce(ImageSource& source) noexcept;
    void produceFrames(ImageSource& source);
    void receiveFrames(ImageSource& source);
    // Queues a frame, dropping the oldest when the queue is full or, with
    // waitForSpace, waiting for room; false when the producer is to stop.
    bool deliver(zrbBase::Handle frame, bool waitForSpace);
    void frameLost(const std::string& reason);

    StreamConfig config_;
    std::shared_ptr<NodeMap> deviceMap_;
    std::shared_ptr<MemoryNodeMap> streamMap_;
    std::shared_ptr<NotificationHub> hub_;
    std::string deviceName_;
    SourceOpener openSource_;
    Node* rateNode_ = nullptr;

    std::mutex control_;  // serialises start, stop and abort
    bool engineRunning_ = false;
    bool streamRunning_ = false;
    std::unique_ptr<ImageSource> source_;
    std::thread producer_;

    std::mutex mutex_;  // guards the queue and the flags waits read
    std::condition_variable frameReady_;
    std::condition_variable space_;
    bool halted_ = false;
    bool stopProducer_ = false;
    std::optional<std::string> failure_;  // why the source ended the run
    bool poolRegistered_ = false;
    std::size_t capacity_ = 4;
    std::deque<zrbBase::Handle> queue_;
    uint64_t frameCounter_ = 0;
    int64_t deliveredCount_ = 0;
    int64_t lostCount_ = 0;
};

class StreamObject final : public KitObject, public NodeMapHost {
public:
    explicit StreamObject(std::shared_ptr<StreamCore> core);

    StreamCore& core() const { return *core_; }
    ZRBHandle engine() const { return engine_.get(); }

    bool hasEnumerableNodeMaps() const override { return true; }
    bool hasLegacyNodeMap() const override { return false; }
    std::vector<std::string> nodeMapNames() const override { return {"TLDatastream"}; }
    std::shared_ptr<NodeMap> nodeMap(std::string_view name) override;
    std::string description() const override;

protected:
    void listInterfaces(InterfaceList& list) override;

private:
    std::shared_ptr<StreamCore> core_;
    zrbBase::Handle engine_;
};

class EngineObject final : public KitObject {
public:
    explicit EngineObject(std::shared_ptr<StreamCore> core) : core_(std::move(core)) {}
    StreamCore& core() const { return *core_; }

protected:
    void listInterfaces(InterfaceList& list) override { list.add(kEngineInterface, this); }

private:
    std::shared_ptr<StreamCore> core_;
};

}  // namespace Contracts::Kit

// A mock data stream and its acquisition engine. A producer thread makes
// images while both run, at the device's "AcquisitionFrameRate" (0: as fast
// as the consumer takes them), into a queue that waits take from.
#pragma once

#include <condition_variable>
#include <cstdint>
#include <deque>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "frame_source.h"
#include "mock_config.h"
#include "node_map.h"
#include "notification_hub.h"
#include "zrbBase/handle.h"

namespace Contracts::Kit {

class StreamCore {
public:
    StreamCore(StreamConfig config, std::shared_ptr<NodeMap> deviceMap,
               std::shared_ptr<NotificationHub> hub, std::string deviceName);
    ~StreamCore();
    StreamCore(const StreamCore&) = delete;
    StreamCore& operator=(const StreamCore&) = delete;

    const std::shared_ptr<NodeMap>& nodeMap() const { return streamMap_; }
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

    // ZRCDRIVER_WAIT_* with *composite set only for OK.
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
    void produce(const FrameSource& source) noexcept;
    void produceFrames(const FrameSource& source);

    StreamConfig config_;
    std::shared_ptr<NodeMap> deviceMap_;
    std::shared_ptr<NodeMap> streamMap_;
    std::shared_ptr<NotificationHub> hub_;
    std::string deviceName_;
    Node* rateNode_;

    std::mutex control_;  // serialises start, stop and abort
    bool engineRunning_ = false;
    bool streamRunning_ = false;
    std::unique_ptr<FrameSource> source_;
    std::thread producer_;

    std::mutex mutex_;  // guards the queue and the flags waits read
    std::condition_variable frameReady_;
    std::condition_variable space_;
    bool halted_ = false;
    bool stopProducer_ = false;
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

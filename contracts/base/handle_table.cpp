// Handles are never dereferenced: a handle names a slot of one process-wide
// table together with the generation of that slot's current use, so a stale
// or foreign handle is an error, not a crash, and a handle value is never
// handed out twice. Reference counting and lookups are lock-free, since every
// call of the kit's libraries looks its objects up; only allocation and the
// return of a slot take a lock.
#include <algorithm>
#include <array>
#include <atomic>
#include <cstring>
#include <memory>
#include <mutex>
#include <new>
#include <optional>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

#include "ZRB/IDisposableType.h"
#include "ZRBase.h"

namespace {

constexpr std::align_val_t kBlockAlignment{64};
constexpr std::size_t kChunkBits = 12;
constexpr std::size_t kChunkSize = std::size_t{1} << kChunkBits;
constexpr std::size_t kMaxChunks = 4096;  // 16 M live handles
constexpr std::size_t kCachedInterfaces = 4;
// Interface list too long to cache, or not readable at attach: queries ask
// the object itself.
constexpr uint32_t kUncached = 0xFFFFFFFF;
constexpr uint64_t kReferenceMask = 0xFFFFFFFF;
constexpr uint32_t kMaxReferences = 0x7FFFFFFF;

struct Slot {
    // Generation of the current use in the high half, references in the low
    // half; a free slot has no references.
    std::atomic<uint64_t> state{uint64_t{1} << 32};
    std::atomic<ZRB::IDisposableType*> object{nullptr};
    // The object's interface list as read at attach; immutable until the
    // slot is freed.
    std::atomic<uint32_t> interfaceCount{0};
    std::array<std::atomic<ZRBTypeId>, kCachedInterfaces> types{};
    std::array<std::atomic<void*>, kCachedInterfaces> objects{};
    std::byte* block = nullptr;  // owned by the slot's current use
};

uint32_t generationOf(uint64_t state) {
    return static_cast<uint32_t>(state >> 32);
}
uint32_t referencesOf(uint64_t state) {
    return static_cast<uint32_t>(state & kReferenceMask);
}
uint64_t makeState(uint32_t generation, uint32_t references) {
    return (uint64_t{generation} << 32) | references;
}
uint32_t nextGeneration(uint32_t generation) {
    return generation == 0xFFFFFFFF ? 1 : generation + 1;
}

void freeBlock(std::byte* block) {
    if (block != nullptr) {
        ::operator delete[](block, kBlockAlignment);
    }
}

class HandleTable {
public:
    ZRBHandle allocate(std::size_t blockSize, void** block) {
        std::byte* memory =
            new (kBlockAlignment, std::nothrow) std::byte[std::max<std::size_t>(blockSize, 1)]();
        if (memory == nullptr) {
            return nullptr;
        }
        std::lock_guard lock(mutex_);
        uint32_t index = 0;
        if (!freeSlots_.empty()) {
            index = freeSlots_.back();
            freeSlots_.pop_back();
        } else if (!growFor(nextIndex_)) {
            freeBlock(memory);
            return nullptr;
        } else {
            index = nextIndex_++;
        }
        Slot& slot = slotAt(index);
        slot.block = memory;
        const uint32_t generation = generationOf(slot.state.load(std::memory_order_relaxed));
        slot.state.store(makeState(generation, 1), std::memory_order_release);
        live_.fetch_add(1, std::memory_order_relaxed);
        *block = memory;
        return reinterpret_cast<ZRBHandle>((uintptr_t{generation} << 32) | (uintptr_t{index} + 1));
    }

    int32_t attach(ZRBHandle handle, ZRB::IDisposableType* object) {
        Slot* slot = liveSlot(handle);
        if (slot == nullptr) {
            return ZRB_E_HANDLE;
        }
        ZRB::IDisposableType* none = nullptr;
        if (object == nullptr ||
            !slot->object.compare_exchange_strong(none, object, std::memory_order_acq_rel)) {
            return ZRB_E_INVALIDARG;
        }
        cacheInterfaces(*slot, *object);
        return ZRB_OK;
    }

    int32_t addReference(ZRBHandle handle) {
        return changeLive(handle, [](Slot& slot, uint64_t& state) -> std::optional<int32_t> {
            if (referencesOf(state) >= kMaxReferences) {
                return ZRB_E_FAIL;
            }
            if (!slot.state.compare_exchange_weak(state, state + 1, std::memory_order_acq_rel)) {
                return std::nullopt;
            }
            return static_cast<int32_t>(referencesOf(state) + 1);
        });
    }

    int32_t release(ZRBHandle handle) {
        return changeLive(handle, [&](Slot& slot, uint64_t& state) -> std::optional<int32_t> {
            const bool last = referencesOf(state) == 1;
            const uint64_t next =
                last ? makeState(nextGeneration(generationOf(state)), 0) : state - 1;
            if (!slot.state.compare_exchange_weak(state, next, std::memory_order_acq_rel)) {
                return std::nullopt;
            }
            if (last) {
                dispose(slot, static_cast<uint32_t>(reinterpret_cast<uintptr_t>(handle) - 1));
                return 0;
            }
            return static_cast<int32_t>(referencesOf(next));
        });
    }

    int32_t query(ZRBHandle handle, ZRBTypeId type, void** object) {
        Slot* slot = liveSlot(handle);
        if (slot == nullptr) {
            return ZRB_E_HANDLE;
        }
        const uint32_t count = slot->interfaceCount.load(std::memory_order_acquire);
        if (count == kUncached) {
            return queryObject(handle, *slot, type, object);
        }
        void* found = nullptr;
        for (uint32_t i = 0; i < count; ++i) {
            if (slot->types[i].load(std::memory_order_acquire) == type) {
                found = slot->objects[i].load(std::memory_order_acquire);
                break;
            }
        }
        // The slot may have been freed and reused while the list was read:
        // only an unchanged generation vouches for what was found. (The list
        // is read with acquire loads so that this check cannot move ahead.)
        if (!isLive(slot->state.load(std::memory_order_acquire), handle)) {
            return ZRB_E_HANDLE;
        }
        if (found == nullptr) {
            return ZRB_E_NOINTERFACE;
        }
        *object = found;
        return ZRB_OK;
    }

    std::size_t size() const { return live_.load(std::memory_order_relaxed); }

private:
    static uint32_t generationOfHandle(ZRBHandle handle) {
        return static_cast<uint32_t>(reinterpret_cast<uintptr_t>(handle) >> 32);
    }

    // A handle is live while its slot is in the use the handle names.
    static bool isLive(uint64_t state, ZRBHandle handle) {
        return generationOf(state) == generationOfHandle(handle) && referencesOf(state) != 0;
    }

    // Applies change(slot, state) to the state of a live handle's slot until
    // it settles: the change gives its result, or nothing when its
    // compare-exchange lost to another thread and left the fresh state.
    template <class Change>
    int32_t changeLive(ZRBHandle handle, Change&& change) {
        Slot* slot = find(handle);
        if (slot == nullptr) {
            return ZRB_E_HANDLE;
        }
        uint64_t state = slot->state.load(std::memory_order_acquire);
        for (;;) {
            if (!isLive(state, handle)) {
                return ZRB_E_HANDLE;
            }
            if (const std::optional<int32_t> result = change(*slot, state)) {
                return *result;
            }
        }
    }

    Slot* liveSlot(ZRBHandle handle) const {
        Slot* slot = find(handle);
        return slot != nullptr && isLive(slot->state.load(std::memory_order_acquire), handle)
                   ? slot
                   : nullptr;
    }

    Slot* find(ZRBHandle handle) const {
        const auto value = reinterpret_cast<uintptr_t>(handle);
        const auto index = static_cast<uint32_t>(value & kReferenceMask);
        if (index == 0 || generationOfHandle(handle) == 0) {
            return nullptr;
        }
        const std::size_t position = index - 1;
        const std::size_t chunk = position >> kChunkBits;
        if (chunk >= kMaxChunks) {
            return nullptr;
        }
        Slot* slots = chunks_[chunk].load(std::memory_order_acquire);
        return slots == nullptr ? nullptr : &slots[position & (kChunkSize - 1)];
    }

    Slot& slotAt(uint32_t index) {
        return chunks_[index >> kChunkBits].load(
            std::memory_order_relaxed)[index & (kChunkSize - 1)];
    }

    // Called with the lock held. Chunks are never freed, so a slot address
    // stays readable for the life of the process, whatever a handle says.
    bool growFor(uint32_t index) {
        const std::size_t chunk = index >> kChunkBits;
        if (chunk >= kMaxChunks) {
            return false;
        }
        if (chunks_[chunk].load(std::memory_order_relaxed) == nullptr) {
            auto slots = std::make_unique<Slot[]>(kChunkSize);
            chunks_[chunk].store(slots.get(), std::memory_order_release);
            ownedChunks_.push_back(std::move(slots));
        }
        return true;
    }

    static void cacheInterfaces(Slot& slot, ZRB::IDisposableType& object) {
        uint32_t cached = kUncached;
        try {
            std::size_t count = 0;
            std::array<ZRB::InterfaceEntry, kCachedInterfaces> list{};
            if (object.GetInterfaces(nullptr, &count) >= 0 && count <= kCachedInterfaces) {
                std::size_t filled = count;
                if (count == 0 || object.GetInterfaces(list.data(), &filled) >= 0) {
                    cached = static_cast<uint32_t>(std::min(count, filled));
                    for (uint32_t i = 0; i < cached; ++i) {
                        slot.types[i].store(list[i].type, std::memory_order_relaxed);
                        slot.objects[i].store(list[i].object, std::memory_order_relaxed);
                    }
                }
            }
        } catch (...) {
            cached = kUncached;
        }
        slot.interfaceCount.store(cached, std::memory_order_release);
    }

    // The slow path for objects with long interface lists: a reference held
    // for the duration keeps a racing last release from disposing the object
    // while its list is read.
    int32_t queryObject(ZRBHandle handle, Slot& slot, ZRBTypeId type, void** object) {
        if (addReference(handle) < 0) {
            return ZRB_E_HANDLE;
        }
        int32_t result = ZRB_E_NOINTERFACE;
        try {
            ZRB::IDisposableType* target = slot.object.load(std::memory_order_acquire);
            std::size_t count = 0;
            if (target != nullptr && target->GetInterfaces(nullptr, &count) >= 0 && count > 0) {
                std::vector<ZRB::InterfaceEntry> list(count);
                if (target->GetInterfaces(list.data(), &count) >= 0) {
                    for (std::size_t i = 0; i < count && i < list.size(); ++i) {
                        if (list[i].type == type) {
                            *object = list[i].object;
                            result = ZRB_OK;
                            break;
                        }
                    }
                }
            }
        } catch (...) {
            result = ZRB_E_FAIL;
        }
        release(handle);
        return result;
    }

    // The caller won the last release, so it alone owns the slot now.
    void dispose(Slot& slot, uint32_t index) {
        ZRB::IDisposableType* object = slot.object.exchange(nullptr, std::memory_order_acq_rel);
        slot.interfaceCount.store(0, std::memory_order_relaxed);
        std::byte* block = std::exchange(slot.block, nullptr);
        // Disposal runs outside any lock: an object may release the handles
        // it holds itself.
        if (object != nullptr) {
            object->Dispose();
        }
        freeBlock(block);
        live_.fetch_sub(1, std::memory_order_relaxed);
        std::lock_guard lock(mutex_);
        freeSlots_.push_back(index);
    }

    std::mutex mutex_;
    std::array<std::atomic<Slot*>, kMaxChunks> chunks_{};
    std::vector<std::unique_ptr<Slot[]>> ownedChunks_;
    std::vector<uint32_t> freeSlots_;
    uint32_t nextIndex_ = 0;
    std::atomic<std::size_t> live_{0};
};

// Constructed on first use and never destroyed: other libraries release
// their handles from their own exit-time clean-up, in any order.
HandleTable& table() {
    alignas(HandleTable) static std::byte storage[sizeof(HandleTable)];
    static HandleTable* instance = std::construct_at(reinterpret_cast<HandleTable*>(storage));
    return *instance;
}

std::mutex typeMutex;
std::unordered_map<std::string, ZRBTypeId> types;

}  // namespace

extern "C" {

ZRBTypeId ZRBRegisterType(const char* name) {
    if (name == nullptr || *name == '\0') {
        return 0;
    }
    try {
        std::lock_guard lock(typeMutex);
        const auto [it, added] = types.try_emplace(name, types.size() + 1);
        return it->second;
    } catch (...) {
        return 0;
    }
}

ZRBHandle ZRBAllocateObject(size_t blockSize, void** block) {
    if (block == nullptr) {
        return nullptr;
    }
    *block = nullptr;
    try {
        return table().allocate(blockSize, block);
    } catch (...) {
        return nullptr;
    }
}

int32_t ZRBAttachObject(ZRBHandle handle, void* object) {
    return table().attach(handle, static_cast<ZRB::IDisposableType*>(object));
}

int32_t ZRBAddReference(ZRBHandle handle) {
    return table().addReference(handle);
}

int32_t ZRBReleaseReference(ZRBHandle handle) {
    return table().release(handle);
}

int32_t ZRBQueryInterface(ZRBHandle handle, ZRBTypeId type, void** object) {
    if (object == nullptr || type == 0) {
        return ZRB_E_INVALIDARG;
    }
    return table().query(handle, type, object);
}

size_t ZRBLiveHandleCount(void) {
    return table().size();
}

}  // extern "C"

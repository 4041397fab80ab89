// Handles are never dereferenced: a handle is a number looked up in one
// process-wide table, so a stale or foreign handle is an error, not a crash,
// and numbers are never reused.
#include <cstdlib>
#include <cstring>
#include <memory>
#include <mutex>
#include <new>
#include <string>
#include <unordered_map>
#include <vector>

#include "ZRB/IDisposableType.h"
#include "ZRBase.h"

namespace {

constexpr std::align_val_t kBlockAlignment{64};

struct BlockDeleter {
    void operator()(std::byte* p) const { ::operator delete[](p, kBlockAlignment); }
};

struct Entry {
    int32_t references = 1;
    std::unique_ptr<std::byte[], BlockDeleter> block;
    ZRB::IDisposableType* object = nullptr;
};

class HandleTable {
public:
    ZRBHandle add(std::unique_ptr<std::byte[], BlockDeleter> block) {
        auto entry = std::make_shared<Entry>();
        entry->block = std::move(block);
        std::lock_guard lock(mutex_);
        const auto id = ++lastId_;
        entries_.emplace(id, std::move(entry));
        return reinterpret_cast<ZRBHandle>(id);
    }

    // Finds the entry and takes a reference on it, so that its object stays
    // alive until the caller releases that reference.
    std::shared_ptr<Entry> pin(ZRBHandle handle) {
        std::lock_guard lock(mutex_);
        const auto it = entries_.find(reinterpret_cast<uintptr_t>(handle));
        if (it == entries_.end()) {
            return nullptr;
        }
        ++it->second->references;
        return it->second;
    }

    int32_t attach(ZRBHandle handle, ZRB::IDisposableType* object) {
        std::lock_guard lock(mutex_);
        const auto it = entries_.find(reinterpret_cast<uintptr_t>(handle));
        if (it == entries_.end()) {
            return ZRB_E_HANDLE;
        }
        if (object == nullptr || it->second->object != nullptr) {
            return ZRB_E_INVALIDARG;
        }
        it->second->object = object;
        return ZRB_OK;
    }

    int32_t addReference(ZRBHandle handle) {
        std::lock_guard lock(mutex_);
        const auto it = entries_.find(reinterpret_cast<uintptr_t>(handle));
        if (it == entries_.end()) {
            return ZRB_E_HANDLE;
        }
        return ++it->second->references;
    }

    int32_t release(ZRBHandle handle) {
        std::shared_ptr<Entry> last;
        int32_t remaining = 0;
        {
            std::lock_guard lock(mutex_);
            const auto it = entries_.find(reinterpret_cast<uintptr_t>(handle));
            if (it == entries_.end()) {
                return ZRB_E_HANDLE;
            }
            remaining = --it->second->references;
            if (remaining == 0) {
                last = std::move(it->second);
                entries_.erase(it);
            }
        }
        // Disposal runs outside the lock: an object may release the handles
        // it holds itself.
        if (last && last->object != nullptr) {
            last->object->Dispose();
        }
        return remaining;
    }

    std::size_t size() {
        std::lock_guard lock(mutex_);
        return entries_.size();
    }

private:
    std::mutex mutex_;
    uintptr_t lastId_ = 0x1000;
    std::unordered_map<uintptr_t, std::shared_ptr<Entry>> entries_;
};

HandleTable& table() {
    static HandleTable instance;
    return instance;
}

std::mutex typeMutex;
std::unordered_map<std::string, ZRBTypeId> types;

}  // namespace

extern "C" {

ZRBTypeId ZRBRegisterType(const char* name) {
    if (name == nullptr || *name == '\0') {
        return 0;
    }
    std::lock_guard lock(typeMutex);
    const auto [it, added] = types.try_emplace(name, types.size() + 1);
    return it->second;
}

ZRBHandle ZRBAllocateObject(size_t blockSize, void** block) {
    if (block == nullptr) {
        return nullptr;
    }
    *block = nullptr;
    try {
        std::unique_ptr<std::byte[], BlockDeleter> memory(
            new (kBlockAlignment) std::byte[blockSize == 0 ? 1 : blockSize]());
        void* address = memory.get();
        ZRBHandle handle = table().add(std::move(memory));
        *block = address;
        return handle;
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
    const auto entry = table().pin(handle);
    if (!entry) {
        return ZRB_E_HANDLE;
    }
    // The pin keeps another thread's last release from disposing the object
    // while its interface list is read.
    const int32_t result = [&]() -> int32_t {
        if (entry->object == nullptr) {
            return ZRB_E_NOINTERFACE;
        }
        try {
            std::size_t count = 0;
            if (entry->object->GetInterfaces(nullptr, &count) < 0 || count == 0) {
                return ZRB_E_NOINTERFACE;
            }
            std::vector<ZRB::InterfaceEntry> list(count);
            if (entry->object->GetInterfaces(list.data(), &count) < 0) {
                return ZRB_E_NOINTERFACE;
            }
            for (std::size_t i = 0; i < count && i < list.size(); ++i) {
                if (list[i].type == type) {
                    *object = list[i].object;
                    return ZRB_OK;
                }
            }
        } catch (...) {
            return ZRB_E_FAIL;
        }
        return ZRB_E_NOINTERFACE;
    }();
    table().release(handle);
    return result;
}

size_t ZRBLiveHandleCount(void) {
    return table().size();
}

}  // extern "C"

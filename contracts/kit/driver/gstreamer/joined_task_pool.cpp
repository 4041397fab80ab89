/*
 * Implements a GStreamer task pool as a GObject subtype whose push starts one std::thread per task
 * and hands back the address of that thread's list entry as the handle. join finds the handle,
 * removes its entry under the mutex and joins the thread; cleanup and finalize join every thread
 * still listed. The C++ member inside the GObject instance is constructed in instance init and
 * destroyed by hand in finalize, because GObject allocation runs no C++ constructors.
 */
#include "joined_task_pool.h"

#include <list>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

namespace Contracts::Kit::GStreamer {

namespace {

// The threads of the pool's tasks; a task's handle is its entry.
class TaskThreads {
public:
    void* start(GstTaskPoolFunction function, void* data) {
        std::lock_guard lock(mutex_);
        // A failure to create the thread throws here, and pushTask reports it as a GError with a
        // null handle.
        threads_.emplace_back([function, data] { function(data); });
        return &threads_.back();
    }

    // A task's thread ends on its own; joined outside the lock, since it
    // may start other tasks before it does.
    void join(void* handle) {
        std::thread thread;
        {
            std::lock_guard lock(mutex_);
            for (auto it = threads_.begin(); it != threads_.end(); ++it) {
                // A handle that is no longer listed matches nothing, leaving thread empty, so the
                // join below is skipped.
                if (&*it == handle) {
                    thread = std::move(*it);
                    threads_.erase(it);
                    break;
                }
            }
        }
        if (thread.joinable()) {
            thread.join();
        }
    }

    void joinAll() {
        for (;;) {
            // Repeats because the joined threads may start new tasks while the lock is free; it
            // returns only when a swap finds the list empty.
            std::list<std::thread> left;
            {
                std::lock_guard lock(mutex_);
                left.swap(threads_);
            }
            if (left.empty()) {
                return;
            }
            for (auto& thread : left) {
                thread.join();
            }
        }
    }

private:
    std::mutex mutex_;
    std::list<std::thread> threads_;  // stable addresses for the handles
};

struct ZrcJoinedTaskPool {
    GstTaskPool parent;
    TaskThreads threads;
};

struct ZrcJoinedTaskPoolClass {
    GstTaskPoolClass parent;
};

G_DEFINE_TYPE(ZrcJoinedTaskPool, zrc_joined_task_pool, GST_TYPE_TASK_POOL)

TaskThreads& threadsOf(GstTaskPool* pool) {
    // Only valid for instances of this type: the cast relies on the GstTaskPool parent being the
    // first member.
    return reinterpret_cast<ZrcJoinedTaskPool*>(pool)->threads;
}

void* pushTask(GstTaskPool* pool, GstTaskPoolFunction function, void* data, GError** error) {
    try {
        return threadsOf(pool).start(function, data);
    } catch (const std::exception& e) {
        g_set_error(error, GST_CORE_ERROR, GST_CORE_ERROR_FAILED, "cannot start a thread: %s",
                    e.what());
        return nullptr;
    }
}

void joinTask(GstTaskPool* pool, void* handle) {
    threadsOf(pool).join(handle);
}

// A handle given up without a join: its thread is joined at the clean-up.
void disposeHandle(GstTaskPool*, void*) {}

void prepare(GstTaskPool*, GError**) {}

void cleanup(GstTaskPool* pool) {
    threadsOf(pool).joinAll();
}

void finalize(GObject* object) {
    auto* pool = reinterpret_cast<ZrcJoinedTaskPool*>(object);
    pool->threads.joinAll();
    // Joined before destruction, because destroying a joinable std::thread terminates the process.
    std::destroy_at(&pool->threads);
    G_OBJECT_CLASS(zrc_joined_task_pool_parent_class)->finalize(object);
}

void zrc_joined_task_pool_class_init(ZrcJoinedTaskPoolClass* type) {
    auto* pool = GST_TASK_POOL_CLASS(type);
    pool->prepare = prepare;
    pool->cleanup = cleanup;
    pool->push = pushTask;
    pool->join = joinTask;
    pool->dispose_handle = disposeHandle;
    G_OBJECT_CLASS(type)->finalize = finalize;
}

void zrc_joined_task_pool_init(ZrcJoinedTaskPool* pool) {
    std::construct_at(&pool->threads);
}

}  // namespace

GLib::GObjectRef<GstTaskPool> newJoinedTaskPool() {
    auto pool = GLib::GObjectRef<GstTaskPool>::adopt(
        GST_TASK_POOL(gst_object_ref_sink(g_object_new(zrc_joined_task_pool_get_type(), nullptr))));
    gst_task_pool_prepare(pool.get(), nullptr);
    return pool;
}

}  // namespace Contracts::Kit::GStreamer

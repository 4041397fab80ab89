#include "python_lock.h"

namespace Contracts::Python {
namespace {

// One more hold on the calling thread's thread state, so that the lock's
// release does not delete it; given up when the thread ends.
class KeptThreadState {
public:
    KeptThreadState() = default;
    KeptThreadState(const KeptThreadState&) = delete;
    KeptThreadState& operator=(const KeptThreadState&) = delete;
    ~KeptThreadState() {
        if (!kept_ || !Py_IsInitialized()) {
            return;
        }
        const PyGILState_STATE again = PyGILState_Ensure();
        PyGILState_Release(PyGILState_LOCKED);  // the kept hold
        PyGILState_Release(again);              // the last one: deletes the state
    }

    // With the interpreter lock held.
    void keep() {
        if (!kept_) {
            PyGILState_Ensure();
            kept_ = true;
        }
    }

private:
    bool kept_ = false;
};

thread_local KeptThreadState keptThreadState;

}  // namespace

PyGILState_STATE PythonLock::ensure() {
    const bool newThreadState = PyGILState_GetThisThreadState() == nullptr;
    const PyGILState_STATE state = PyGILState_Ensure();
    if (newThreadState) {
        keptThreadState.keep();
    }
    return state;
}

}  // namespace Contracts::Python

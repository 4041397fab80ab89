// A data stream of a device: the images it delivers are waited for here.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "zrb/genapi/node_map.h"
#include "zrb/kit_handle.h"
#include "zrb/node_map_table.h"
#include "zrb/wait_result.h"

namespace Zrb::Driver {

class StreamBase : public std::enable_shared_from_this<StreamBase> {
public:
    virtual ~StreamBase();
    StreamBase(const StreamBase&) = delete;
    StreamBase& operator=(const StreamBase&) = delete;

    // Waits up to timeoutSeconds (the driver gets milliseconds; a negative
    // timeout waits without limit) for the next image. Ok carries a
    // MultiPartImage; Abort and Timeout carry none. std::invalid_argument
    // "timeout must be a number" for NaN; the kit's error when the wait
    // fails; for an Ok without a usable composite, "handle must not be
    // null", "acquired composite is not an image" or "composite handle must
    // be an IComposite object".
    virtual WaitResult WaitFor(double timeoutSeconds);

    ZRBHandle Handle() const noexcept { return handle_.get(); }

    std::vector<std::wstring> NodeMapNames() const { return nodeMaps_.Names(); }
    std::shared_ptr<GenApi::NodeMap> NodeMap(const std::wstring& name) {
        return nodeMaps_.Get(name);
    }

protected:
    // Takes the reference over; std::invalid_argument "handle must not be
    // null" when empty.
    explicit StreamBase(KitHandle handle);

private:
    KitHandle handle_;
    NodeMapTable nodeMaps_;
};

}  // namespace Zrb::Driver

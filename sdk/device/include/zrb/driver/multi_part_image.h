// The image a stream wait delivers, made from the acquired composite. The
// composite is released with the last holder of the image.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "zrb/driver/stream_image.h"
#include "zrb/image.h"
#include "zrb/node_map_table.h"

namespace Zrb::Driver {

class MultiPartImage : public StreamImage,
                       public Image,
                       public std::enable_shared_from_this<MultiPartImage> {
    struct Passkey {};

public:
    // A reference of the image's own to composite (as the Python side hands
    // a stream image over). std::invalid_argument "handle must not be null"
    // for null; ZrbException "acquired composite is not an image" when the
    // image library does not take it for an image; std::invalid_argument
    // "composite handle must be an IComposite object" for an image that is
    // no composite.
    static std::shared_ptr<MultiPartImage> Create(ZRBHandle composite);
    // Takes the reference over, with the same checks.
    static std::shared_ptr<MultiPartImage> Adopt(KitHandle composite);

    MultiPartImage(Passkey, KitHandle composite);

    std::vector<std::wstring> NodeMapNames() const override { return nodeMaps_.Names(); }
    std::shared_ptr<GenApi::NodeMap> NodeMap(const std::wstring& name) override {
        return nodeMaps_.Get(name);
    }

private:
    NodeMapTable nodeMaps_;
};

}  // namespace Zrb::Driver

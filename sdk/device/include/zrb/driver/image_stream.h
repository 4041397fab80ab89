// The stream the script lab acquires from: every image it delivers is a MultiPartImage.
#pragma once

#include <memory>
#include <utility>

#include "zrb/driver/composite_stream_base.h"

namespace Zrb::Driver {

class ImageStream : public CompositeStreamBase {
public:
    using CompositeStreamBase::CompositeStreamBase;

    // A reference of the stream's own to streamHandle; std::invalid_argument
    // "handle must not be null" for null.
    static std::shared_ptr<ImageStream> Create(ZRBHandle streamHandle) {
        return Adopt(ShareHandle(streamHandle));
    }
    // Takes the reference over.
    static std::shared_ptr<ImageStream> Adopt(KitHandle stream) {
        return std::make_shared<ImageStream>(std::move(stream));
    }
};

}  // namespace Zrb::Driver

// A stream whose deliveries are composites of several parts.
#pragma once

#include <memory>
#include <utility>

#include "zrb/driver/composite_stream_base.h"

namespace Zrb::Driver {

class CompositeStream : public CompositeStreamBase {
public:
    using CompositeStreamBase::CompositeStreamBase;

    // A reference of the stream's own to streamHandle; std::invalid_argument
    // "handle must not be null" for null.
    static std::shared_ptr<CompositeStream> Create(ZRBHandle streamHandle) {
        return Adopt(ShareHandle(streamHandle));
    }
    // Takes the reference over.
    static std::shared_ptr<CompositeStream> Adopt(KitHandle stream) {
        return std::make_shared<CompositeStream>(std::move(stream));
    }
};

}  // namespace Zrb::Driver

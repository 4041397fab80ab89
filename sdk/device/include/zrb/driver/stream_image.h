// What an image delivered by a stream has beyond its pixels: the node maps
// of its buffer ("VinBuffer", with the integer node "SizeFilled").
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "zrb/genapi/node_map.h"

namespace Zrb::Driver {

class StreamImage {
public:
    virtual ~StreamImage() = default;
    virtual std::vector<std::wstring> NodeMapNames() const = 0;
    // std::out_of_range "no node map for name" for a map the buffer lacks.
    virtual std::shared_ptr<GenApi::NodeMap> NodeMap(const std::wstring& name) = 0;
};

}  // namespace Zrb::Driver

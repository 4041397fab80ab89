/*
 * Builds the parameter-library and image-library objects the device suites hand to the code under
 * test, and reads back the base library's recorded error. Each builder fills a KitHandle through
 * out() and turns any nonzero kit result into a std::runtime_error, so a test stops at the first
 * failed setup step.
 */
#include "kit_objects.h"

#include <stdexcept>
#include <vector>

#include "ZRCImg.h"
#include "ZRGenApi.h"
#include "zrbBase/recorded_error.h"

namespace Zrb::Test {

KitHandle BuildNodeMap(const std::vector<NodeSpec>& nodes) {
    KitHandle map;
    if (ZRGenApiCreateNodeMap("Test", map.out()) != 0) {
        throw std::runtime_error("cannot create a node map");
    }
    for (const NodeSpec& node : nodes) {
        if (ZRGenApiAddNode(map.get(), node.name, node.type, node.info15, node.value) != 0) {
            throw std::runtime_error(std::string("cannot add node ") + node.name);
        }
    }
    return map;
}

KitHandle BuildImage(int32_t width, int32_t height) {
    KitHandle image;
    if (ZRCImgCreate(width, height, 1, ZRCIMG_DT_UINT8, ZRCIMG_LAYOUT_PLANAR, image.out()) != 0) {
        throw std::runtime_error("cannot create an image");
    }
    // The cast to uint8_t wraps each index modulo 256: in a 32-wide image, sample (2, 10) has
    // index 322 and holds 66.
    std::vector<uint8_t> samples(static_cast<std::size_t>(width) * height);
    for (std::size_t i = 0; i < samples.size(); ++i) {
        samples[i] = static_cast<uint8_t>(i);
    }
    if (ZRCImgWritePlane(image.get(), 0, samples.data(), 1, width) != 0) {
        throw std::runtime_error("cannot fill an image");
    }
    return image;
}

StoredError LastStoredError() {
    const zrbBase::RecordedError error = zrbBase::readRecordedError();
    return {error.code, error.text};
}

}  // namespace Zrb::Test

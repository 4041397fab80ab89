// What the display item suites share: images made with the kit's image
// library, and a view whose event handlers the cases call directly.
#pragma once

#include <QPointF>
#include <cstdint>
#include <functional>
#include <memory>

#include "zrb/image.h"
#include "zrb/ui/ImageViewItem.h"

namespace Zrb::UI::Test {

// sample(plane, x, y) gives each sample's value, converted to dataType.
using SampleFunction = std::function<double(int32_t plane, int32_t x, int32_t y)>;

std::shared_ptr<Image> MakeImage(int32_t width, int32_t height, int32_t planes, uint32_t dataType,
                                 const SampleFunction& sample);

// A single-plane 8-bit image of one value.
std::shared_ptr<Image> MakeGray(int32_t width, int32_t height, uint8_t value = 0);

class TestView : public Quick::ImageViewItem {
public:
    using ImageViewItem::ImageViewItem;

    void Wheel(QPointF position, int delta);
    void PressLeft(QPointF position);
    void MoveLeft(QPointF position);
    void ReleaseLeft(QPointF position);
    void Hover(QPointF position);
};

}  // namespace Zrb::UI::Test

/*
 * Builds test images through the kit's image library and drives the view's event handlers
 * directly. MakeImage creates a planar image, fills one plane at a time into a scratch buffer from
 * the caller's sample function, and hands each plane to the kit before the handle is adopted into
 * an Image; MakeGray is its single-plane 8-bit case. Each TestView method builds one Qt event at
 * the given position and passes it straight to the matching handler.
 */
#include "ui_test_support.h"

#include <QHoverEvent>
#include <QMouseEvent>
#include <QWheelEvent>
#include <cmath>
#include <cstring>
#include <stdexcept>
#include <vector>

#include "ZRCImg.h"
#include "zrb/kit_handle.h"

namespace Zrb::UI::Test {

namespace {

// Fractions in an integer type are cut toward zero; memcpy writes the bytes whatever the target's
// alignment.
template <class Sample>
void store(std::byte* target, double value) {
    const auto sample = static_cast<Sample>(value);
    std::memcpy(target, &sample, sizeof sample);
}

// Chooses the sample type from the kit's data type; any data type not listed throws
// invalid_argument before anything is written.
void storeSample(uint32_t dataType, std::byte* target, double value) {
    switch (dataType) {
        case ZRCIMG_DT_UINT8:
            return store<uint8_t>(target, value);
        case ZRCIMG_DT_INT8:
            return store<int8_t>(target, value);
        case ZRCIMG_DT_UINT16:
            return store<uint16_t>(target, value);
        case ZRCIMG_DT_INT16:
            return store<int16_t>(target, value);
        case ZRCIMG_DT_UINT32:
            return store<uint32_t>(target, value);
        case ZRCIMG_DT_INT32:
            return store<int32_t>(target, value);
        case ZRCIMG_DT_FLOAT32:
            return store<float>(target, value);
        case ZRCIMG_DT_FLOAT64:
            return store<double>(target, value);
        default:
            throw std::invalid_argument("no test samples for this data type");
    }
}

}  // namespace

std::shared_ptr<Image> MakeImage(int32_t width, int32_t height, int32_t planes, uint32_t dataType,
                                 const SampleFunction& sample) {
    KitHandle image;
    if (ZRCImgCreate(width, height, planes, dataType, ZRCIMG_LAYOUT_PLANAR, image.out()) != 0) {
        throw std::runtime_error("cannot create an image");
    }
    // Bytes per sample, e.g. 2 for a 16-bit type; the buffer holds one plane of width * height
    // samples and is refilled for every plane.
    const auto bytes = static_cast<std::size_t>(ZRCImgBitsPerPixel(dataType) / 8);
    std::vector<std::byte> samples(static_cast<std::size_t>(width) * height * bytes);
    for (int32_t p = 0; p < planes; ++p) {
        for (int32_t y = 0; y < height; ++y) {
            for (int32_t x = 0; x < width; ++x) {
                // Row-major offset: for width 3 and 2 bytes a sample, pixel (1, 1) is at (1 * 3 +
                // 1) * 2 = 8.
                const std::size_t index = (static_cast<std::size_t>(y) * width + x) * bytes;
                storeSample(dataType, samples.data() + index, sample(p, x, y));
            }
        }
        // The sample stride is one sample and the row stride one full row, matching the tightly
        // packed buffer.
        const auto xinc = static_cast<std::ptrdiff_t>(bytes);
        if (ZRCImgWritePlane(image.get(), p, samples.data(), xinc, xinc * width) != 0) {
            throw std::runtime_error("cannot fill an image");
        }
    }
    return Image::Adopt(std::move(image));
}

std::shared_ptr<Image> MakeGray(int32_t width, int32_t height, uint8_t value) {
    return MakeImage(width, height, 1, ZRCIMG_DT_UINT8,
                     [value](int32_t, int32_t, int32_t) { return value; });
}

// The vertical angle delta is delta; the pixel delta is empty, with no buttons or modifiers.
void TestView::Wheel(QPointF position, int delta) {
    QWheelEvent event(position, position, QPoint(), QPoint(0, delta), Qt::NoButton, Qt::NoModifier,
                      Qt::NoScrollPhase, false);
    wheelEvent(&event);
}

void TestView::PressLeft(QPointF position) {
    QMouseEvent event(QEvent::MouseButtonPress, position, Qt::LeftButton, Qt::LeftButton,
                      Qt::NoModifier);
    mousePressEvent(&event);
}

void TestView::MoveLeft(QPointF position) {
    // A drag step: the event's own button is none while the left button is held.
    QMouseEvent event(QEvent::MouseMove, position, Qt::NoButton, Qt::LeftButton, Qt::NoModifier);
    mouseMoveEvent(&event);
}

void TestView::ReleaseLeft(QPointF position) {
    QMouseEvent event(QEvent::MouseButtonRelease, position, Qt::LeftButton, Qt::NoButton,
                      Qt::NoModifier);
    mouseReleaseEvent(&event);
}

void TestView::Hover(QPointF position) {
    // The old and the new position are both the given position.
    QHoverEvent event(QEvent::HoverMove, position, position);
    hoverMoveEvent(&event);
}

}  // namespace Zrb::UI::Test

/*
 * Holds the geometry and pixel buffer behind an image view. Four rectangles drive it: imageRect_
 * (the image's size), viewRect_ (the item), targetRect_ (where the image is painted in the view)
 * and sourceRect_ (which part of the image is painted). UpdateGeometry derives the last two from
 * the zoom factor and two anchors that tie an image point to a view point. Upload converts either
 * the whole image or only its visible part into an ARGB buffer under mutex_, and Paint draws that
 * buffer under the same lock. Zoom steps, the fitted panorama factor and the current zoom live in
 * zoom_.
 */
#include "zrb/ui/ImageViewDispatcher.h"

#include <QImage>
#include <QPainter>
#include <algorithm>
#include <cmath>
#include <limits>
#include <utility>

#include "ZRCImg.h"
#include "sample_decoder.h"
#include "zrb/image.h"
#include "zrb/image_plane.h"

namespace Zrb::UI::Private {

namespace {

// NaN is the panorama factor until there is an image to fit.
constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();

// Not-a-number equals itself here: a rectangle that stays without a scale
// (no image yet) is no change.
bool same(double a, double b) {
    // For example same(NaN, NaN) is true, while same(NaN, 1.0) is false.
    return a == b || (std::isnan(a) && std::isnan(b));
}

bool same(const Edges& a, const Edges& b) {
    return same(a.left, b.left) && same(a.top, b.top) && same(a.right, b.right) &&
           same(a.bottom, b.bottom);
}

bool same(QPointF a, QPointF b) {
    return same(a.x(), b.x()) && same(a.y(), b.y());
}

// Into [0, high]; a not-a-number bound leaves the value.
double clampOffset(double value, double high) {
    if (value < 0.0) {
        return 0.0;
    }
    return value > high ? high : value;
}

// Reads one plane's samples as bytes for display, row by row.
class PlaneBytes {
public:
    PlaneBytes(const Image& image, int32_t index)
        : plane_(image.Plane(index)), width_(plane_->Width()), decoder_(plane_->DataType()) {
        columns_.resize(static_cast<std::size_t>(width_));
        contiguous_ = true;
        for (int32_t x = 0; x < width_; ++x) {
            // Column offsets are cached once per plane, so Row only adds them for each sample.
            columns_[static_cast<std::size_t>(x)] = plane_->ColumnOffset(x);
            // Contiguous only when column x lies at byte offset x for every x; together with one
            // byte per sample, the row can be handed out without copying.
            contiguous_ = contiguous_ && columns_[static_cast<std::size_t>(x)] == x;
        }
        contiguous_ = contiguous_ && decoder_.Bytes() == 1;
    }

    // Row y as bytes: the plane's own row when its 8-bit samples lie side by
    // side, else scratch (width bytes) filled from it.
    const uint8_t* Row(int32_t y, uint8_t* scratch) const {
        const std::byte* row = plane_->Base() + plane_->RowOffset(y);
        if (contiguous_) {
            return reinterpret_cast<const uint8_t*>(row);
        }
        for (int32_t x = 0; x < width_; ++x) {
            // scratch must hold width_ bytes; ConvertToArgb gives each reader its own width-long
            // slice.
            scratch[x] = decoder_.DisplayByte(row + columns_[static_cast<std::size_t>(x)]);
        }
        return scratch;
    }

private:
    std::shared_ptr<ImagePlane> plane_;
    int32_t width_;
    SampleDecoder decoder_;
    std::vector<std::ptrdiff_t> columns_;
    bool contiguous_ = false;
};

// One row of ARGB32 pixels (blue, green, red, alpha in memory).
void packRow(const uint8_t* __restrict red, const uint8_t* __restrict green,
             const uint8_t* __restrict blue, uint32_t* __restrict out, std::size_t width) {
    for (std::size_t x = 0; x < width; ++x) {
        // Red 0x12, green 0x34 and blue 0x56 give 0xFF123456, fully opaque.
        out[x] = 0xFF000000u | (uint32_t{red[x]} << 16) | (uint32_t{green[x]} << 8) | blue[x];
    }
}

}  // namespace

bool ConvertToArgb(const Image& image, std::vector<uint8_t>& buffer) {
    const int32_t planes = image.PlaneCount();
    // Two-plane images are refused; with four planes only planes 0 to 2 are read and the fourth is
    // ignored.
    if (planes != 1 && planes != 3 && planes != 4) {
        return false;
    }
    const int32_t width = image.Width();
    const int32_t height = image.Height();
    const auto w = static_cast<std::size_t>(width);
    std::vector<PlaneBytes> readers;
    for (int32_t p = 0; p < (planes == 1 ? 1 : 3); ++p) {
        readers.emplace_back(image, p);
    }
    // One width-long slice per reader: 32 bytes for a single plane 32 wide, 96 bytes for three
    // planes.
    std::vector<uint8_t> scratch(w * readers.size());
    // The buffer's allocation is aligned for any fundamental type, and every
    // row is a whole number of pixels.
    auto* pixels = reinterpret_cast<uint32_t*>(buffer.data());
    for (int32_t y = 0; y < height; ++y) {
        // Red, green, blue from planes 0, 1, 2; a single plane in all three.
        const uint8_t* red = readers[0].Row(y, scratch.data());
        const uint8_t* green = readers.size() == 1 ? red : readers[1].Row(y, scratch.data() + w);
        const uint8_t* blue = readers.size() == 1 ? red : readers[2].Row(y, scratch.data() + 2 * w);
        // Row y starts y * w pixels in, since each pixel is one uint32_t.
        packRow(red, green, blue, pixels + static_cast<std::size_t>(y) * w, w);
    }
    return true;
}

ImageViewDispatcher::ImageViewDispatcher(Callback zoomChanged)
    : zoomChanged_(std::move(zoomChanged)) {
    // The zoom code reads the view and image sizes, and reports factor changes, through this back
    // pointer.
    zoom_.owner = this;
    for (int32_t id = static_cast<int32_t>(ZoomID::Factor1);
         id <= static_cast<int32_t>(ZoomID::Factor128); ++id) {
        // One step for each ZoomID from Factor1 through Factor128, in enum order; each step's
        // factor comes from the ZoomDescriptor(id) constructor.
        zoom_.steps.emplace_back(static_cast<ZoomID>(id));
    }
    // The view starts in panorama with a NaN factor, so before the first refit every comparison in
    // NextZoom is false.
    zoom_.panorama = {ZoomID::Panorama, kNaN};
    zoom_.current = zoom_.panorama;
}

QSizeF ImageViewDispatcher::ViewSize() const {
    return {viewRect_.Width(), viewRect_.Height()};
}

QSizeF ImageViewDispatcher::ImageSize() const {
    return {imageRect_.Width(), imageRect_.Height()};
}

void ImageViewDispatcher::OnZoomChanged(double /*factor*/) {
    if (zoomChanged_) {
        zoomChanged_();
    }
}

void ImageViewDispatcher::SetCurrent(const ZoomDescriptor& zoom) {
    zoom_.current = zoom;
    // A descriptor whose HasFactor is false changes current without a zoom notification.
    if (zoom.HasFactor()) {
        zoom_.owner->OnZoomChanged(zoom.factor);
    }
}

void ImageViewDispatcher::RefitPanorama() {
    const QSizeF view = zoom_.owner->ViewSize();
    const QSizeF image = zoom_.owner->ImageSize();
    // Refits only when a size has changed, and never for an image under one pixel on a side, which
    // would make the ratio infinite or undefined.
    if ((view == zoom_.viewSize && image == zoom_.imageSize) || image.width() < 1.0 ||
        image.height() < 1.0) {
        return;
    }
    zoom_.viewSize = view;
    zoom_.imageSize = image;
    // The smaller ratio keeps the whole image visible: a view of 800x600 and an image of 1600x800
    // give min(0.5, 0.75) = 0.5.
    zoom_.panorama.factor = std::min(view.width() / image.width(), view.height() / image.height());
    // Only a current panorama follows the new fit; a step or custom factor stays as it is.
    if (zoom_.current.id == ZoomID::Panorama) {
        SetCurrent(zoom_.panorama);
    }
}

double ImageViewDispatcher::ClampEdge(double edge, double imageSize, double sourceSize) {
    const double low = std::max(0.0, edge);
    // Keeps the source inside the image: with an image of 100 and a source of 40, edge -5 gives 0
    // and edge 70 gives 60.
    return std::min(imageSize - sourceSize, low);
}

void ImageViewDispatcher::UpdateGeometry(const Callback& targetChanged,
                                         const Callback& sourceChanged) {
    // Refits first, so z below is the factor for the current view and image sizes.
    RefitPanorama();
    const double z = Factor();
    const double iw = imageRect_.Width();
    const double ih = imageRect_.Height();
    const double vw = viewRect_.Width();
    const double vh = viewRect_.Height();
    const double sw = z * iw;
    const double sh = z * ih;

    Edges target;
    const double targetWidth = std::min(sw, vw);
    const double targetHeight = std::min(sh, vh);
    // A smaller scaled image is centred: view 800 and scaled width 400 give target 200 to 600. A
    // larger one fills the view from 0.
    target.left = vw >= sw ? (vw - sw) * 0.5 : 0.0;
    target.top = vh >= sh ? (vh - sh) * 0.5 : 0.0;
    target.right = target.left + targetWidth;
    target.bottom = target.top + targetHeight;
    if (!same(target, targetRect_)) {
        targetRect_ = target;
        if (targetChanged) {
            targetChanged();
        }
    }

    // The source is as much of the image as fits in the view at z: a view 800 wide at z 2 shows
    // 400 image pixels, or the whole width if the image is narrower.
    const double sourceWidth = std::min(iw, vw / z);
    const double sourceHeight = std::min(ih, vh / z);
    // The view anchor's offset into the painted area, clamped to it, so an anchor outside the
    // image pins the nearest edge.
    const double ax = clampOffset(viewAnchor_.x() - target.left, targetWidth);
    const double ay = clampOffset(viewAnchor_.y() - target.top, targetHeight);
    Edges source;
    // Picks the source so that the image anchor stays under the view anchor: image x 300 at offset
    // 100 and z 2 gives left 250 before clamping.
    source.left = ClampEdge(imageAnchor_.x() - ax / z, iw, sourceWidth);
    source.top = ClampEdge(imageAnchor_.y() - ay / z, ih, sourceHeight);
    source.right = source.left + sourceWidth;
    source.bottom = source.top + sourceHeight;
    if (!same(source, sourceRect_)) {
        sourceRect_ = source;
        if (sourceChanged) {
            sourceChanged();
        }
    }
}

std::optional<ZoomDescriptor> ImageViewDispatcher::NextZoom(bool inwards) const {
    const double z = Factor();
    // Comparisons with a factor that is not a number are false: nothing is
    // found then.
    const auto beyond = [inwards](double a, double b) { return inwards ? a > b : a < b; };
    std::optional<ZoomDescriptor> next;
    for (const ZoomDescriptor& step : zoom_.steps) {
        // Keeps the nearest step beyond z: with step factors 1, 2 and 4, zooming in from 1.5 picks
        // 2.
        if (beyond(step.factor, z) && (!next || beyond(next->factor, step.factor))) {
            next = step;
        }
    }
    const ZoomDescriptor& panorama = zoom_.panorama;
    // The panorama fit competes with the steps, so a fit of 0.7 is reached on its own between the
    // steps 0.5 and 1.
    if (beyond(panorama.factor, z) && (!next || beyond(next->factor, panorama.factor))) {
        next = panorama;
    }
    return next;
}

bool ImageViewDispatcher::Step(bool inwards, const Callback& targetChanged,
                               const Callback& sourceChanged) {
    const std::optional<ZoomDescriptor> next = NextZoom(inwards);
    if (next) {
        SetCurrent(*next);
    }
    // Runs even when no step was found, so the rectangles still follow any change in view or image
    // size.
    UpdateGeometry(targetChanged, sourceChanged);
    // False tells the caller that there is no further zoom in that direction.
    return next.has_value();
}

bool ImageViewDispatcher::ZoomIn(const Callback& targetChanged, const Callback& sourceChanged) {
    return Step(true, targetChanged, sourceChanged);
}

bool ImageViewDispatcher::ZoomOut(const Callback& targetChanged, const Callback& sourceChanged) {
    return Step(false, targetChanged, sourceChanged);
}

bool ImageViewDispatcher::Translate(QPointF translation) {
    const double z = Factor();
    Edges source = sourceRect_;
    const double width = source.Width();
    const double height = source.Height();
    // Moves the source against the drag, scaled by the zoom: a drag of 20 view pixels to the right
    // at z 2 moves the source left edge 10 image pixels to the left.
    source.left = ClampEdge(source.left - translation.x() / z, imageRect_.Width(), width);
    source.top = ClampEdge(source.top - translation.y() / z, imageRect_.Height(), height);
    source.right = source.left + width;
    source.bottom = source.top + height;
    // A pan clamped at the image edge changes nothing and reports false; only sourceRect_ is ever
    // changed here.
    if (same(source, sourceRect_)) {
        return false;
    }
    sourceRect_ = source;
    return true;
}

bool ImageViewDispatcher::SetViewRect(const QRectF& geometry) {
    const Edges view{geometry.x(), geometry.y(), geometry.x() + geometry.width(),
                     geometry.y() + geometry.height()};
    if (same(view, viewRect_)) {
        return false;
    }
    viewRect_ = view;
    return true;
}

bool ImageViewDispatcher::SetViewAnchor(QPointF point) {
    if (same(point, viewAnchor_)) {
        return false;
    }
    viewAnchor_ = point;
    return true;
}

bool ImageViewDispatcher::SetImageAnchor(QPointF point) {
    if (same(point, imageAnchor_)) {
        return false;
    }
    imageAnchor_ = point;
    return true;
}

bool ImageViewDispatcher::UpdateImageAnchor() {
    const double z = Factor();
    // Inverts the mapping used in UpdateGeometry: it finds the image point that lies under the
    // view anchor with the current rectangles.
    const double dx = clampOffset(viewAnchor_.x() - targetRect_.left, targetRect_.Width());
    const double dy = clampOffset(viewAnchor_.y() - targetRect_.top, targetRect_.Height());
    return SetImageAnchor({sourceRect_.left + dx / z, sourceRect_.top + dy / z});
}

bool ImageViewDispatcher::SetZoomID(ZoomID id) {
    if (id == zoom_.current.id) {
        return false;
    }
    // Panorama takes the fit factor it already knows rather than waiting
    // for the next size change.
    SetCurrent(id == ZoomID::Panorama ? zoom_.panorama : ZoomDescriptor(id));
    return true;
}

bool ImageViewDispatcher::SetZoomFactor(double factor) {
    // The comparison is exact, and NaN never compares equal, so a NaN factor is always set as a
    // custom zoom.
    if (factor == zoom_.current.factor) {
        return false;
    }
    SetCurrent({ZoomID::Custom, factor});
    return true;
}

bool ImageViewDispatcher::SetUploadMode(UploadMode mode) {
    // The mode is atomic, so Mode can be read without mutex_; the result is true only when the
    // stored value actually changed.
    return uploadMode_.exchange(mode) != mode;
}

UploadMode ImageViewDispatcher::Mode() const {
    return uploadMode_.load();
}

bool ImageViewDispatcher::HoverAt(QPointF viewPoint) {
    const QPointF q = MapViewToImage(viewPoint);
    // The edges count as inside, so a point exactly on the right or bottom edge still hovers.
    const bool inside = q.x() >= imageRect_.left && q.x() <= imageRect_.right &&
                        q.y() >= imageRect_.top && q.y() <= imageRect_.bottom;
    // A point outside the image leaves the last hover position as it was.
    if (!inside || (hoverPosition_ && same(*hoverPosition_, q))) {
        return false;
    }
    hoverPosition_ = q;
    return true;
}

Edges ImageViewDispatcher::BufferRect() const {
    std::lock_guard lock(mutex_);
    return bufferRect_;
}

QSize ImageViewDispatcher::BufferSize() const {
    std::lock_guard lock(mutex_);
    return {bufferWidth_, bufferHeight_};
}

std::vector<uint8_t> ImageViewDispatcher::BufferCopy() const {
    std::lock_guard lock(mutex_);
    return buffer_;
}

void ImageViewDispatcher::ResizeBuffer(int32_t width, int32_t height) {
    if (width == bufferWidth_ && height == bufferHeight_) {
        return;
    }
    // Four zero bytes per pixel, so the buffer is transparent until converted; 32x24 gives 3072
    // bytes.
    buffer_.assign(static_cast<std::size_t>(width) * static_cast<std::size_t>(height) * 4, 0);
    // A new buffer holds no converted pixels yet, so it is not opaque until a conversion succeeds.
    bufferOpaque_ = false;
    bufferWidth_ = width;
    bufferHeight_ = height;
}

std::optional<std::pair<std::shared_ptr<Image>, Edges>> ImageViewDispatcher::ViewportImage(
    const Image& image) const {
    const int32_t width = image.Width();
    const int32_t height = image.Height();
    const Edges& s = sourceRect_;
    const Edges& t = targetRect_;
    ZRCImgRect area;
    // The whole pixels that cover the source: left 10.4 and right 20.2 give columns 10 to 20,
    // which is 11 columns.
    area.left = static_cast<int32_t>(std::max(0.0, std::floor(s.left)));
    area.top = static_cast<int32_t>(std::max(0.0, std::floor(s.top)));
    area.right = static_cast<int32_t>(std::min(width - 1.0, std::ceil(s.right) - 1.0));
    area.bottom = static_cast<int32_t>(std::min(height - 1.0, std::ceil(s.bottom) - 1.0));
    const int32_t columns = area.right - area.left + 1;
    const int32_t rows = area.bottom - area.top + 1;
    // !(x > 0.0) also rejects NaN widths and heights.
    if (columns < 1 || rows < 1 || !(t.Width() > 0.0) || !(t.Height() > 0.0)) {
        return std::nullopt;
    }
    int32_t newWidth = 0;
    Edges bufferRect;
    int32_t newHeight = 0;
    // A target narrower than its source means a zoom below 1.
    if (t.Width() < s.Width()) {
        // Zoomed out: resampled straight to the size it is painted at.
        newWidth = static_cast<int32_t>(t.Width());
        newHeight = static_cast<int32_t>(t.Height());
        bufferRect = {0.0, 0.0, static_cast<double>(newWidth), static_cast<double>(newHeight)};
    } else {
        // Zoomed in: the visible whole pixels, scaled up by the painter.
        newWidth = columns;
        newHeight = rows;
        // The part of the first pixel that is cut off: left 10.4 gives 0.4, so the painted part
        // starts 0.4 pixels into buffer column 0.
        const double fl = s.left - std::floor(s.left);
        const double ft = s.top - std::floor(s.top);
        bufferRect = {fl, ft, fl + std::min(s.Width(), static_cast<double>(columns)),
                      ft + std::min(s.Height(), static_cast<double>(rows))};
    }
    if (newWidth <= 0 || newHeight <= 0) {
        return std::nullopt;
    }
    return std::pair(image.CreateImageMap(area, newWidth, newHeight), bufferRect);
}

void ImageViewDispatcher::Upload(const Image& image, const Callback& imageRectChanged) {
    const Edges rect{0.0, 0.0, static_cast<double>(image.Width()),
                     static_cast<double>(image.Height())};
    // Before the lock: the callback's handlers may call back into the view
    // (a zoom step, a pan), which uploads again. The geometry they leave
    // is what the upload below shows.
    if (!same(rect, imageRect_)) {
        imageRect_ = rect;
        if (imageRectChanged) {
            imageRectChanged();
        }
    }
    std::lock_guard lock(mutex_);
    // Whole-image mode converts the full image and paints it through sourceRect_; viewport mode
    // converts only the part that is visible.
    if (Mode() == UploadMode::Image) {
        Fill(image, UploadMode::Image);
        return;
    }
    // When nothing is visible, the buffer keeps its previous content and rectangle.
    if (const auto visible = ViewportImage(image)) {
        bufferRect_ = visible->second;
        Fill(*visible->first, UploadMode::Viewport);
    }
}

void ImageViewDispatcher::Fill(const Image& image, UploadMode mode) {
    ResizeBuffer(image.Width(), image.Height());
    // The conversion is evaluated first, so it always runs; if it fails, the previous flag stays,
    // and ResizeBuffer clears that flag only when the size changes.
    bufferOpaque_ = ConvertToArgb(image, buffer_) || bufferOpaque_;
    bufferMode_ = mode;
}

void ImageViewDispatcher::Paint(QPainter* painter, const std::function<bool()>& imageAvailable) {
    std::lock_guard lock(mutex_);
    // Nothing has been uploaded yet, or the image had no pixels, so there is nothing to draw.
    if (buffer_.empty()) {
        return;
    }
    // A converted buffer has alpha 255 throughout, so it is drawn as the
    // same pixels without blending; a zero-filled one stays transparent.
    const QImage image(buffer_.data(), bufferWidth_, bufferHeight_, bufferWidth_ * 4,
                       bufferOpaque_ ? QImage::Format_RGB32 : QImage::Format_ARGB32_Premultiplied);
    if (bufferMode_ == UploadMode::Image) {
        // In image mode the buffer is the whole image, so sourceRect_ picks the visible part; in
        // viewport mode the buffer is only that part, and bufferRect_ locates it.
        painter->drawImage(targetRect_.ToRect(), image, sourceRect_.ToRect());
    } else if (imageAvailable && imageAvailable()) {
        painter->drawImage(targetRect_.ToRect(), image, bufferRect_.ToRect());
    }
}

}  // namespace Zrb::UI::Private

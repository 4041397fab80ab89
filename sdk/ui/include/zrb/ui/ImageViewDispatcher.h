// The geometry, zoom and upload buffer behind an image view: four
// rectangles tie the view to the image (the image, the view, the shown part
// of the image and where that part is painted), and the buffer holds the
// pixels to paint as 32-bit ARGB. Everything but the buffer is used in the
// GUI thread only; the buffer, its size and rectangle are guarded by the
// dispatcher's mutex, which is taken before the controller's, never after
// it.
#pragma once

#include <QPointF>
#include <QRectF>
#include <QSize>
#include <QSizeF>
#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <utility>
#include <vector>

#include "zrb/ui/IImageView.h"
#include "zrb/ui/enumerations.h"

class QPainter;

namespace Zrb {
class Image;
}

namespace Zrb::UI::Private {

// A rectangle by its edges, as the geometry computes it.
struct Edges {
    double left = 0.0;
    double top = 0.0;
    double right = 0.0;
    double bottom = 0.0;

    double Width() const { return right - left; }
    double Height() const { return bottom - top; }
    QPointF TopLeft() const { return {left, top}; }
    QRectF ToRect() const { return {left, top, right - left, bottom - top}; }
    bool operator==(const Edges&) const = default;
};

struct ZoomState {
    IImageView* owner = nullptr;
    // The sizes the panorama factor was last computed for.
    QSizeF imageSize{0.0, 0.0};
    QSizeF viewSize{0.0, 0.0};
    // Factor1 to Factor128, ascending.
    std::vector<ZoomDescriptor> steps;
    // The factor that fits the whole image into the view.
    ZoomDescriptor panorama;
    ZoomDescriptor current;
};

// Converts an image of 1, 3 or 4 planes into blue, green, red, alpha bytes,
// width * height * 4 of them in rows; any other number of planes leaves the
// buffer as it is and answers false. Samples of more than 8 bits give their
// top 8 bits, float samples their value clamped to 0..255.
bool ConvertToArgb(const Image& image, std::vector<uint8_t>& buffer);

class ImageViewDispatcher final : public IImageView {
public:
    using Callback = std::function<void()>;

    explicit ImageViewDispatcher(Callback zoomChanged);

    QSizeF ViewSize() const override;
    QSizeF ImageSize() const override;
    void OnZoomChanged(double factor) override;

    // Refits the panorama zoom to changed sizes and recomputes the target
    // and source rectangles; each callback runs when its rectangle changed.
    void UpdateGeometry(const Callback& targetChanged, const Callback& sourceChanged);
    // One step to the next factor or the panorama factor, whichever is
    // nearer; false when there is none. The geometry is updated either way.
    bool ZoomIn(const Callback& targetChanged, const Callback& sourceChanged);
    bool ZoomOut(const Callback& targetChanged, const Callback& sourceChanged);
    // Moves the source rectangle by a distance in view pixels, within the
    // image; true when it moved.
    bool Translate(QPointF translation);

    // Each setter answers whether the value changed.
    bool SetViewRect(const QRectF& geometry);
    bool SetViewAnchor(QPointF point);
    bool SetImageAnchor(QPointF point);
    // The image point under the view anchor becomes the image anchor.
    bool UpdateImageAnchor();
    bool SetZoomID(ZoomID id);
    bool SetZoomFactor(double factor);
    bool SetUploadMode(UploadMode mode);
    // The image point under a view point becomes the hover position when it
    // lies within the image.
    bool HoverAt(QPointF viewPoint);

    // Converts the image (or in Viewport mode its visible part) into the
    // buffer; imageRectChanged runs first, without the lock, when the image
    // size changed.
    void Upload(const Image& image, const Callback& imageRectChanged);
    // Draws the buffer into the target rectangle; in Viewport mode only
    // while imageAvailable answers true (asked with the lock held).
    void Paint(QPainter* painter, const std::function<bool()>& imageAvailable);

    const Edges& ImageRect() const { return imageRect_; }
    const Edges& ViewRect() const { return viewRect_; }
    const Edges& SourceRect() const { return sourceRect_; }
    const Edges& TargetRect() const { return targetRect_; }
    Edges BufferRect() const;
    QPointF ViewAnchor() const { return viewAnchor_; }
    QPointF ImageAnchor() const { return imageAnchor_; }
    const ZoomState& Zoom() const { return zoom_; }
    double Factor() const { return zoom_.current.factor; }
    std::optional<QPointF> DragPosition() const { return dragPosition_; }
    void SetDragPosition(std::optional<QPointF> position) { dragPosition_ = position; }
    std::optional<QPointF> HoverPosition() const { return hoverPosition_; }
    UploadMode Mode() const;
    QSize BufferSize() const;
    std::vector<uint8_t> BufferCopy() const;

    QPointF MapViewToTarget(QPointF p) const { return p - targetRect_.TopLeft(); }
    QPointF MapTargetToSource(QPointF p) const { return p / Factor(); }
    QPointF MapSourceToImage(QPointF p) const { return p + sourceRect_.TopLeft(); }
    QPointF MapTargetToView(QPointF p) const { return p + targetRect_.TopLeft(); }
    QPointF MapSourceToTarget(QPointF p) const { return p * Factor(); }
    QPointF MapImageToSource(QPointF p) const { return p - sourceRect_.TopLeft(); }
    QPointF MapViewToImage(QPointF p) const {
        return MapSourceToImage(MapTargetToSource(MapViewToTarget(p)));
    }
    QPointF MapImageToView(QPointF p) const {
        return MapTargetToView(MapSourceToTarget(MapImageToSource(p)));
    }
    QPointF MapTargetToImage(QPointF p) const { return MapSourceToImage(MapTargetToSource(p)); }
    QPointF MapImageToTarget(QPointF p) const { return MapSourceToTarget(MapImageToSource(p)); }

private:
    // The nearest step beyond the current factor, or the panorama factor
    // when that is nearer still.
    std::optional<ZoomDescriptor> NextZoom(bool inwards) const;
    bool Step(bool inwards, const Callback& targetChanged, const Callback& sourceChanged);
    void SetCurrent(const ZoomDescriptor& zoom);
    void RefitPanorama();
    // Clamps a source rectangle's left or top edge into the image.
    static double ClampEdge(double edge, double imageSize, double sourceSize);
    // The visible part resampled to screen resolution with the part of it
    // to draw; nothing when nothing is visible.
    std::optional<std::pair<std::shared_ptr<Image>, Edges>> ViewportImage(const Image& image) const;
    // Converts image into the buffer, which from now on is drawn as mode
    // says: a new upload mode changes nothing on screen before that. Lock
    // held.
    void Fill(const Image& image, UploadMode mode);
    void ResizeBuffer(int32_t width, int32_t height);

    Edges imageRect_;
    Edges viewRect_;
    Edges sourceRect_;
    Edges targetRect_;
    Edges bufferRect_;
    QPointF viewAnchor_;
    QPointF imageAnchor_;
    mutable std::mutex mutex_;
    ZoomState zoom_;
    std::optional<QPointF> dragPosition_;
    std::optional<QPointF> hoverPosition_;
    // Written in the GUI thread only; read without the lock so that a
    // handler of a signal the upload emits may read it.
    std::atomic<UploadMode> uploadMode_{UploadMode::Image};
    std::vector<uint8_t> buffer_;
    int32_t bufferWidth_ = 0;
    int32_t bufferHeight_ = 0;
    // Every pixel written by a conversion since the buffer was allocated.
    bool bufferOpaque_ = false;
    UploadMode bufferMode_ = UploadMode::Image;
    Callback zoomChanged_;
};

}  // namespace Zrb::UI::Private

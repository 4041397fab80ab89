/*
 * Shows an image controller's current image as a painted Qt Quick item, and hands zoom, anchors,
 * hover and drag state, coordinate mapping, uploading and painting to a private dispatcher. Each
 * setter forwards to the dispatcher and emits its notify signal only when the dispatcher reports a
 * change. The constructor connects those signals to slots that recompute geometry through
 * UpdateGeometry. Refresh takes the controller's current image and uploads it. It runs on the
 * controller's refresh signals and, in viewport mode, after zoom steps, pans and resizes. Dragging
 * pans the image, the wheel zooms at the cursor, and hovering records the position that HoverPixel
 * reads.
 */
#include "zrb/ui/ImageViewItem.h"

#include <QHoverEvent>
#include <QMouseEvent>
#include <QWheelEvent>
#include <QtDebug>
#include <exception>

#include "zrb/ui/ImageController.h"
#include "zrb/ui/pixel_values.h"

namespace Zrb::UI::Quick {

ImageViewItem::ImageViewItem(QQuickItem* parent)
    : QQuickPaintedItem(parent),
      dispatcher_(std::make_unique<Private::ImageViewDispatcher>([this] { emit NotifyZoom(); })) {
    // Clipping keeps a zoomed image from being painted outside the item's bounds.
    setClip(true);
    setAcceptedMouseButtons(Qt::AllButtons);
    // Without this, hoverMoveEvent never runs and the hover position is never updated.
    setAcceptHoverEvents(true);
    connect(this, &ImageViewItem::NotifyImage, this, &ImageViewItem::Refresh);
    connect(this, &ImageViewItem::NotifyViewRect, this, &ImageViewItem::OnViewRectChanged);
    connect(this, &ImageViewItem::NotifyImageRect, this, &ImageViewItem::OnImageRectChanged);
    // Both slots run on each NotifyZoom, so one zoom change recomputes geometry twice.
    connect(this, &ImageViewItem::NotifyZoom, this, &ImageViewItem::OnZoomFactorChanged);
    connect(this, &ImageViewItem::NotifyZoom, this, &ImageViewItem::OnZoomIDChanged);
    connect(this, &ImageViewItem::NotifyViewAnchor, this, &ImageViewItem::OnViewAnchorChnaged);
}

ImageViewItem::~ImageViewItem() = default;

QObject* ImageViewItem::Image() const {
    return controller_.data();
}

void ImageViewItem::SetImage(QObject* image) {
    // A null argument leaves the current controller connected and shown.
    if (image == nullptr) {
        return;
    }
    // A controller this view no longer shows must not refresh it.
    if (controller_) {
        disconnect(controller_, nullptr, this, nullptr);
    }
    // Any QObject that is not an ImageController leaves controller_ null, so Refresh and
    // HoverPixel return early and nothing is uploaded.
    controller_ = qobject_cast<ImageController*>(image);
    if (!controller_) {
        return;
    }
    connect(controller_, &ImageController::NotifyRefresh, this, &ImageViewItem::Refresh);
    connect(controller_, &ImageController::NotifyRefreshImage, this, &ImageViewItem::Refresh);
    // NotifyImage is connected to Refresh, so the new controller's image is uploaded at once.
    emit NotifyImage();
}

void ImageViewItem::SetZoomID(int id) {
    if (dispatcher_->SetZoomID(static_cast<ZoomID>(id))) {
        emit NotifyZoom();
    }
}

void ImageViewItem::SetZoomFactor(double factor) {
    if (dispatcher_->SetZoomFactor(factor)) {
        emit NotifyZoom();
    }
}

void ImageViewItem::SetViewAnchor(QPointF point) {
    if (dispatcher_->SetViewAnchor(point)) {
        emit NotifyViewAnchor();
    }
}

void ImageViewItem::SetImageAnchor(QPointF point) {
    if (dispatcher_->SetImageAnchor(point)) {
        emit NotifyImageAnchor();
    }
}

QVector<double> ImageViewItem::HoverPixel() const {
    const auto position = dispatcher_->HoverPosition();
    if (!controller_ || !position) {
        return {};
    }
    const auto image = controller_->CurrentImage();
    if (!image) {
        return {};
    }
    // Any std::exception from reading the pixel is logged and gives an empty vector, the same
    // result as having no hover position or no image.
    try {
        const auto values = PixelValuesAt(*image, position->x(), position->y());
        return QVector<double>(values.begin(), values.end());
    } catch (const std::exception& error) {
        qWarning("ImageView: %s", error.what());
        return {};
    }
}

QPointF ImageViewItem::HoverPosition() const {
    return dispatcher_->HoverPosition().value_or(QPointF());
}

void ImageViewItem::SetUploadMode(int mode) {
    // Only the two modes there are; anything else would upload nothing.
    if (mode != static_cast<int>(UploadMode::Image) &&
        mode != static_cast<int>(UploadMode::Viewport)) {
        return;
    }
    if (dispatcher_->SetUploadMode(static_cast<UploadMode>(mode))) {
        emit NotifyUploadMode();
    }
}

// This is the shared tail of both zoom steps. It always repaints; only on a real change does it
// notify and, in viewport mode, re-upload, because the visible region changed.
bool ImageViewItem::AfterZoomStep(bool changed) {
    update();
    if (changed) {
        emit NotifyZoom();
        if (InViewportMode()) {
            Refresh();
        }
    }
    return changed;
}

bool ImageViewItem::TryZoomIn() {
    // The callbacks let the dispatcher signal target and source rectangle changes as it makes
    // them.
    return AfterZoomStep(dispatcher_->ZoomIn([this] { emit NotifyTargetRect(); },
                                             [this] { emit NotifySourceRect(); }));
}

bool ImageViewItem::TryZoomOut() {
    return AfterZoomStep(dispatcher_->ZoomOut([this] { emit NotifyTargetRect(); },
                                              [this] { emit NotifySourceRect(); }));
}

// Pans by the given offset. Viewport mode re-uploads even when nothing changed, while Image mode
// only repaints the whole image that is already uploaded.
bool ImageViewItem::TryTranslate(QPointF translation) {
    const bool changed = dispatcher_->Translate(translation);
    if (changed) {
        emit NotifySourceRect();
    }
    if (InViewportMode()) {
        Refresh();
    } else {
        update();
    }
    return changed;
}

// Each mapping between view, target, source and image coordinates forwards to the dispatcher,
// which holds the current geometry.
QPointF ImageViewItem::MapViewToTarget(QPointF viewPoint) const {
    return dispatcher_->MapViewToTarget(viewPoint);
}
QPointF ImageViewItem::MapTargetToSource(QPointF targetPoint) const {
    return dispatcher_->MapTargetToSource(targetPoint);
}
QPointF ImageViewItem::MapSourceToImage(QPointF sourcePoint) const {
    return dispatcher_->MapSourceToImage(sourcePoint);
}
QPointF ImageViewItem::MapTargetToView(QPointF targetPoint) const {
    return dispatcher_->MapTargetToView(targetPoint);
}
QPointF ImageViewItem::MapSourceToTarget(QPointF sourcePoint) const {
    return dispatcher_->MapSourceToTarget(sourcePoint);
}
QPointF ImageViewItem::MapImageToSource(QPointF imagePoint) const {
    return dispatcher_->MapImageToSource(imagePoint);
}
QPointF ImageViewItem::MapViewToImage(QPointF viewPoint) const {
    return dispatcher_->MapViewToImage(viewPoint);
}
QPointF ImageViewItem::MapImageToView(QPointF imagePoint) const {
    return dispatcher_->MapImageToView(imagePoint);
}
QPointF ImageViewItem::MapTargetToImage(QPointF targetPoint) const {
    return dispatcher_->MapTargetToImage(targetPoint);
}
QPointF ImageViewItem::MapImageToTarget(QPointF imagePoint) const {
    return dispatcher_->MapImageToTarget(imagePoint);
}

void ImageViewItem::paint(QPainter* painter) {
    // The controller's lock is taken inside the dispatcher's, never before.
    dispatcher_->Paint(painter, [this] { return controller_ && controller_->HasImage(); });
}

void ImageViewItem::Refresh() {
    if (!controller_) {
        return;
    }
    // The controller's lock is released before the upload takes the view's.
    const auto image = controller_->CurrentImage();
    if (!image) {
        return;
    }
    try {
        // Upload errors are logged, and the repaint below is still requested.
        dispatcher_->Upload(*image, [this] { emit NotifyImageRect(); });
    } catch (const std::exception& error) {
        qWarning("ImageView: %s", error.what());
    }
    update();
}

void ImageViewItem::UpdateGeometry() {
    dispatcher_->UpdateGeometry([this] { emit NotifyTargetRect(); },
                                [this] { emit NotifySourceRect(); });
}

void ImageViewItem::OnViewRectChanged() {
    UpdateGeometry();
}

void ImageViewItem::OnImageRectChanged() {
    UpdateGeometry();
}

void ImageViewItem::OnZoomFactorChanged() {
    UpdateGeometry();
    update();
}

void ImageViewItem::OnZoomIDChanged() {
    UpdateGeometry();
    update();
}

// A new view anchor can move the image anchor, which is signalled only when the dispatcher reports
// that it changed.
void ImageViewItem::OnViewAnchorChnaged() {
    if (dispatcher_->UpdateImageAnchor()) {
        emit NotifyImageAnchor();
    }
}

void ImageViewItem::mousePressEvent(QMouseEvent* event) {
    // Accepting the press makes Qt deliver the following move and release events to this item.
    event->accept();
}

void ImageViewItem::mouseMoveEvent(QMouseEvent* event) {
    if (!(event->buttons() & Qt::LeftButton)) {
        return;
    }
    const QPointF position = event->pos();
    // The first move of a drag only records the position. Each later move pans by the distance
    // since the previous one, so going from (10,10) to (14,7) pans by (4,-3).
    if (const auto previous = dispatcher_->DragPosition()) {
        TryTranslate(position - *previous);
    }
    dispatcher_->SetDragPosition(position);
}

void ImageViewItem::mouseReleaseEvent(QMouseEvent* /*event*/) {
    // Clearing the position makes the next drag start from its own first move instead of jumping.
    dispatcher_->SetDragPosition(std::nullopt);
}

void ImageViewItem::wheelEvent(QWheelEvent* event) {
    // The anchor is set to the cursor before the zoom step, so the step uses it.
    SetViewAnchor(event->position());
    const int delta = event->angleDelta().y();
    // One wheel notch is 120 units. Deltas between -15 and 15 are ignored, and one event zooms by
    // at most one step however large it is.
    if (delta <= -15) {
        TryZoomOut();
    } else if (delta >= 15) {
        TryZoomIn();
    }
}

void ImageViewItem::hoverMoveEvent(QHoverEvent* event) {
    if (dispatcher_->HoverAt(event->posF())) {
        emit NotifyHover();
    }
}

void ImageViewItem::geometryChanged(const QRectF& newGeometry, const QRectF& oldGeometry) {
    // A changed view rectangle emits NotifyViewRect, which recomputes geometry through
    // UpdateGeometry.
    if (dispatcher_->SetViewRect(newGeometry)) {
        emit NotifyViewRect();
    }
    QQuickPaintedItem::geometryChanged(newGeometry, oldGeometry);
    // In viewport mode a resize changes the visible region, so the image is uploaded again.
    if (InViewportMode() && controller_) {
        Refresh();
    }
}

}  // namespace Zrb::UI::Quick

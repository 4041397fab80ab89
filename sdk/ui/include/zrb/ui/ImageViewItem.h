// A Qt Quick item (QML: ImageView) that shows the image of an image
// controller with power-of-two and panorama zoom, wheel zoom around the
// mouse, panning with the left button, hover readout, and mappings between
// its coordinate spaces:
//   view   - the item's own coordinates;
//   target - view pixels from the top-left corner of targetRect;
//   source - image pixels from the top-left corner of sourceRect;
//   image  - image pixels from the image's top-left corner.
#pragma once

#include <QPointF>
#include <QPointer>
#include <QQuickPaintedItem>
#include <QRectF>
#include <QVector>
#include <memory>

#include "zrb/ui/ImageViewDispatcher.h"
#include "zrb/ui/enumerations.h"

namespace Zrb::UI::Quick {

class ImageController;

class ImageViewItem : public QQuickPaintedItem {
    Q_OBJECT
    Q_PROPERTY(QRectF imageRect READ ImageRect NOTIFY NotifyImageRect)
    Q_PROPERTY(QRectF viewRect READ ViewRect NOTIFY NotifyViewRect)
    Q_PROPERTY(QRectF sourceRect READ SourceRect NOTIFY NotifySourceRect)
    Q_PROPERTY(QRectF targetRect READ TargetRect NOTIFY NotifyTargetRect)
    Q_PROPERTY(QObject* image READ Image WRITE SetImage NOTIFY NotifyImage)
    Q_PROPERTY(int zoomID READ ZoomIDValue WRITE SetZoomID NOTIFY NotifyZoom)
    Q_PROPERTY(double zoomFactor READ ZoomFactor WRITE SetZoomFactor NOTIFY NotifyZoom)
    Q_PROPERTY(QPointF viewAnchor READ ViewAnchor WRITE SetViewAnchor NOTIFY NotifyViewAnchor)
    Q_PROPERTY(QPointF imageAnchor READ ImageAnchor WRITE SetImageAnchor NOTIFY NotifyImageAnchor)
    Q_PROPERTY(QVector<double> hoverPixel READ HoverPixel NOTIFY NotifyHover)
    Q_PROPERTY(QPointF hoverPosition READ HoverPosition NOTIFY NotifyHover)
    Q_PROPERTY(int uploadMode READ UploadModeValue WRITE SetUploadMode NOTIFY NotifyUploadMode)

public:
    explicit ImageViewItem(QQuickItem* parent = nullptr);
    ~ImageViewItem() override;

    QRectF ImageRect() const { return dispatcher_->ImageRect().ToRect(); }
    QRectF ViewRect() const { return dispatcher_->ViewRect().ToRect(); }
    QRectF SourceRect() const { return dispatcher_->SourceRect().ToRect(); }
    QRectF TargetRect() const { return dispatcher_->TargetRect().ToRect(); }
    QObject* Image() const;
    void SetImage(QObject* image);
    int ZoomIDValue() const { return static_cast<int>(dispatcher_->Zoom().current.id); }
    void SetZoomID(int id);
    double ZoomFactor() const { return dispatcher_->Factor(); }
    void SetZoomFactor(double factor);
    QPointF ViewAnchor() const { return dispatcher_->ViewAnchor(); }
    void SetViewAnchor(QPointF point);
    QPointF ImageAnchor() const { return dispatcher_->ImageAnchor(); }
    void SetImageAnchor(QPointF point);
    // Empty without a controller, an image or a hover position, and while
    // the hover position lies outside the current image.
    QVector<double> HoverPixel() const;
    QPointF HoverPosition() const;
    int UploadModeValue() const { return static_cast<int>(dispatcher_->Mode()); }
    void SetUploadMode(int mode);

    const Private::ImageViewDispatcher& Dispatcher() const { return *dispatcher_; }

    Q_INVOKABLE bool TryZoomIn();
    Q_INVOKABLE bool TryZoomOut();
    Q_INVOKABLE bool TryTranslate(QPointF translation);

    Q_INVOKABLE QPointF MapViewToTarget(QPointF viewPoint) const;
    Q_INVOKABLE QPointF MapTargetToSource(QPointF targetPoint) const;
    Q_INVOKABLE QPointF MapSourceToImage(QPointF sourcePoint) const;
    Q_INVOKABLE QPointF MapTargetToView(QPointF targetPoint) const;
    Q_INVOKABLE QPointF MapSourceToTarget(QPointF sourcePoint) const;
    Q_INVOKABLE QPointF MapImageToSource(QPointF imagePoint) const;
    Q_INVOKABLE QPointF MapViewToImage(QPointF viewPoint) const;
    Q_INVOKABLE QPointF MapImageToView(QPointF imagePoint) const;
    Q_INVOKABLE QPointF MapTargetToImage(QPointF targetPoint) const;
    Q_INVOKABLE QPointF MapImageToTarget(QPointF imagePoint) const;

    void paint(QPainter* painter) override;

signals:
    void NotifyImageRect();
    void NotifyViewRect();
    void NotifySourceRect();
    void NotifyTargetRect();
    void NotifyImage();
    void NotifyZoom();
    void NotifyViewAnchor();
    void NotifyImageAnchor();
    void NotifyHover();
    void NotifyUploadMode();

public slots:
    // Uploads the controller's current image and repaints. An error of the
    // kit is logged as a warning; it never leaves the event loop.
    void Refresh();

private slots:
    void OnViewRectChanged();
    void OnImageRectChanged();
    void OnZoomFactorChanged();
    void OnZoomIDChanged();
    void OnViewAnchorChnaged();

protected:
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void wheelEvent(QWheelEvent* event) override;
    void hoverMoveEvent(QHoverEvent* event) override;
    void geometryChanged(const QRectF& newGeometry, const QRectF& oldGeometry) override;

private:
    void UpdateGeometry();
    bool AfterZoomStep(bool changed);
    bool InViewportMode() const { return dispatcher_->Mode() == UploadMode::Viewport; }

    std::unique_ptr<Private::ImageViewDispatcher> dispatcher_;
    QPointer<ImageController> controller_;
};

}  // namespace Zrb::UI::Quick

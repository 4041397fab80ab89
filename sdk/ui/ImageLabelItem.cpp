/*
 * A QML item that keeps a label pinned to a point, given in image coordinates, of an
 * ImageViewItem. Setting the view emits NotifyImageView. OnImageViewChanged answers it by
 * connecting the label's own property signals and the view's source-rect, target-rect and zoom
 * signals to the three positioning slots, and then runs each slot once. The slots map the image
 * point through the view's source rectangle, zoom factor and target rectangle, and they scale the
 * label with the zoom when LabelScale is On.
 */
#include "zrb/ui/ImageLabelItem.h"

namespace Zrb::UI::Quick {

ImageLabelItem::ImageLabelItem(QQuickItem* parent) : QQuickItem(parent) {
    // Scaling keeps the top-left corner on the image point.
    setTransformOrigin(QQuickItem::TopLeft);
    connect(this, &ImageLabelItem::NotifyImageView, this, &ImageLabelItem::OnImageViewChanged);
}

void ImageLabelItem::SetImageX(double x) {
    if (x != imageX_) {
        imageX_ = x;
        emit NotifyImageX();
    }
}

void ImageLabelItem::SetImageY(double y) {
    if (y != imageY_) {
        imageY_ = y;
        emit NotifyImageY();
    }
}

void ImageLabelItem::SetLabelScale(int scale) {
    // Any int other than the two enum values is ignored, so QML cannot store a value that is not
    // named in the enum.
    if (scale != static_cast<int>(LabelScale::On) && scale != static_cast<int>(LabelScale::Off)) {
        return;
    }
    if (static_cast<LabelScale>(scale) != labelScale_) {
        labelScale_ = static_cast<LabelScale>(scale);
        emit NotifyLabelScale();
    }
}

void ImageLabelItem::SetImageView(ImageViewItem* view) {
    if (view != imageView_) {
        // A view the label has left must no longer move it.
        if (imageView_) {
            // Removes every connection from the old view to this label, including those made in
            // OnImageViewChanged; the label's own signal-to-slot connections stay, and
            // UniqueConnection keeps them single.
            disconnect(imageView_, nullptr, this, nullptr);
        }
        imageView_ = view;
        emit NotifyImageView();
    }
}

void ImageLabelItem::OnImageXChanged() {
    if (imageView_) {
        // For example, imageX 50 with source left 40, zoom 2 and target left 10 gives x = (50 -
        // 40) * 2 + 10 = 30.
        setX((imageX_ - imageView_->SourceRect().x()) * imageView_->ZoomFactor() +
             imageView_->TargetRect().x());
    }
}

void ImageLabelItem::OnImageYChanged() {
    if (imageView_) {
        setY((imageY_ - imageView_->SourceRect().y()) * imageView_->ZoomFactor() +
             imageView_->TargetRect().y());
    }
}

void ImageLabelItem::OnLabelScaleChanged() {
    if (labelScale_ == LabelScale::Off) {
        // Off forces scale 1 even with a view attached; On without a view leaves the scale as it
        // was.
        setScale(1.0);
    } else if (imageView_) {
        setScale(imageView_->ZoomFactor());
    }
}

void ImageLabelItem::OnImageViewChanged() {
    if (!imageView_) {
        return;
    }
    // Unique: a label moved back to a view it had connected to once still
    // reacts once per signal.
    const auto unique = static_cast<Qt::ConnectionType>(Qt::AutoConnection | Qt::UniqueConnection);
    // Raw pointer for connect; imageView_ was checked to be non-null just above.
    ImageViewItem* view = imageView_.data();
    connect(this, &ImageLabelItem::NotifyImageX, this, &ImageLabelItem::OnImageXChanged, unique);
    connect(this, &ImageLabelItem::NotifyImageY, this, &ImageLabelItem::OnImageYChanged, unique);
    connect(this, &ImageLabelItem::NotifyLabelScale, this, &ImageLabelItem::OnLabelScaleChanged,
            unique);
    for (auto signal : {&ImageViewItem::NotifySourceRect, &ImageViewItem::NotifyTargetRect,
                        &ImageViewItem::NotifyZoom}) {
        connect(view, signal, this, &ImageLabelItem::OnImageXChanged, unique);
        connect(view, signal, this, &ImageLabelItem::OnImageYChanged, unique);
    }
    connect(view, &ImageViewItem::NotifyZoom, this, &ImageLabelItem::OnLabelScaleChanged, unique);
    // Places and scales the label for the new view at once instead of waiting for the view's next
    // signal.
    OnImageXChanged();
    OnImageYChanged();
    OnLabelScaleChanged();
}

}  // namespace Zrb::UI::Quick

// A Qt Quick item (QML: ImageLabel) glued with its top-left corner to an
// image position of an image view while the view zooms and pans; with
// labelScale On it also grows and shrinks with the zoom. Its x and y are in
// the coordinates of its parent, the view when declared inside it.
#pragma once

#include <QPointer>
#include <QQuickItem>

#include "zrb/ui/ImageViewItem.h"
#include "zrb/ui/enumerations.h"

namespace Zrb::UI::Quick {

class ImageLabelItem : public QQuickItem {
    Q_OBJECT
    Q_PROPERTY(double imageX READ ImageX WRITE SetImageX NOTIFY NotifyImageX)
    Q_PROPERTY(double imageY READ ImageY WRITE SetImageY NOTIFY NotifyImageY)
    Q_PROPERTY(int labelScale READ LabelScaleValue WRITE SetLabelScale NOTIFY NotifyLabelScale)
    Q_PROPERTY(Zrb::UI::Quick::ImageViewItem* imageView READ ImageView WRITE SetImageView NOTIFY
                   NotifyImageView)

public:
    explicit ImageLabelItem(QQuickItem* parent = nullptr);

    double ImageX() const { return imageX_; }
    void SetImageX(double x);
    double ImageY() const { return imageY_; }
    void SetImageY(double y);
    int LabelScaleValue() const { return static_cast<int>(labelScale_); }
    void SetLabelScale(int scale);
    ImageViewItem* ImageView() const { return imageView_.data(); }
    void SetImageView(ImageViewItem* view);

signals:
    void NotifyImageX();
    void NotifyImageY();
    void NotifyImageView();
    void NotifyLabelScale();

private slots:
    void OnImageXChanged();
    void OnImageYChanged();
    void OnImageViewChanged();
    void OnLabelScaleChanged();

private:
    double imageX_ = 0.0;
    double imageY_ = 0.0;
    LabelScale labelScale_ = LabelScale::Off;
    QPointer<ImageViewItem> imageView_;
};

}  // namespace Zrb::UI::Quick

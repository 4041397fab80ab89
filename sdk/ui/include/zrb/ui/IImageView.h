// What the zoom logic asks of the view it belongs to.
#pragma once

#include <QSizeF>

namespace Zrb::UI::Private {

class IImageView {
public:
    virtual ~IImageView() = default;
    // Width and height of the view rectangle.
    virtual QSizeF ViewSize() const = 0;
    // Width and height of the image rectangle.
    virtual QSizeF ImageSize() const = 0;
    // Called after the zoom logic changed the current zoom.
    virtual void OnZoomChanged(double factor) = 0;
};

}  // namespace Zrb::UI::Private

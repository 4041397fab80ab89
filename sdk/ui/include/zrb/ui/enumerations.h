// The enumerations of the display items and the zoom value type. The
// namespace carries a meta-object so that QML reaches the enumeration keys
// through the names registered for it.
#pragma once

#include <QMetaType>
#include <QObject>
#include <cstdint>

namespace Zrb {
namespace UI {

Q_NAMESPACE

enum class UploadMode : int32_t { Image = 0, Viewport = 1 };
Q_ENUM_NS(UploadMode)

enum class ZoomID : int32_t {
    Invalid = 0,
    Custom = 1,
    Panorama = 2,
    Factor1 = 3,
    Factor2 = 4,
    Factor4 = 5,
    Factor8 = 6,
    Factor16 = 7,
    Factor32 = 8,
    Factor64 = 9,
    Factor128 = 10
};
Q_ENUM_NS(ZoomID)

enum class LabelScale : int32_t { On = 0, Off = 1 };
Q_ENUM_NS(LabelScale)

// A zoom in force or on offer: factor is view pixels per image pixel.
class ZoomDescriptor {
    Q_GADGET

public:
    ZoomDescriptor() = default;
    // Factor1 to Factor128 carry their power of two; every other id has no
    // factor of its own (not-a-number).
    explicit ZoomDescriptor(ZoomID id);
    ZoomDescriptor(ZoomID id, double factor) : id(id), factor(factor) {}

    // Whether OnZoomChanged has something to report.
    bool HasFactor() const;

    ZoomID id = ZoomID::Invalid;
    double factor = 0.0;
};

}  // namespace UI
}  // namespace Zrb

Q_DECLARE_METATYPE(Zrb::UI::ZoomDescriptor)

// Registers the display items for QML: the singleton BrandGuide of module
// VM.BrandGuide 1.0, then ImageView, ZoomID, UploadMode, ImageLabel and
// LabelScale of module ZrbQuick 1.0. Call once in the GUI thread, after the
// application object exists and before any QML is loaded.
#pragma once

namespace Zrb::UI {

void RegisterQmlTypes();

}  // namespace Zrb::UI

/*
 * Registers the display items for QML. The library's resources come first, so the qrc URL of the
 * BrandGuide singleton resolves, and then the item types and the enumerations, which QML can read
 * but never create.
 */
#include "zrb/ui/qml_registration.h"

#include <QQmlEngine>
#include <QUrl>

#include "zrb/ui/ImageLabelItem.h"
#include "zrb/ui/ImageViewItem.h"
#include "zrb/ui/enumerations.h"

// Resources of a static library are registered by hand, outside any
// namespace.
static void initUiResources() {
    Q_INIT_RESOURCE(sdk_ui);
}

namespace Zrb::UI {

void RegisterQmlTypes() {
    initUiResources();
    const char* reason = "ZRB: cannot object for enumerations";
    qmlRegisterSingletonType(QUrl(QStringLiteral("qrc:/BrandGuide.qml")), "VM.BrandGuide", 1, 0,
                             "BrandGuide");
    qmlRegisterType<Quick::ImageViewItem>("ZrbQuick", 1, 0, "ImageView");
    // Each enumeration name registers the same namespace meta-object, so QML reaches the keys
    // under that name.
    qmlRegisterUncreatableMetaObject(staticMetaObject, "ZrbQuick", 1, 0, "ZoomID", reason);
    qmlRegisterUncreatableMetaObject(staticMetaObject, "ZrbQuick", 1, 0, "UploadMode", reason);
    qmlRegisterType<Quick::ImageLabelItem>("ZrbQuick", 1, 0, "ImageLabel");
    qmlRegisterUncreatableMetaObject(staticMetaObject, "ZrbQuick", 1, 0, "LabelScale", reason);
}

}  // namespace Zrb::UI

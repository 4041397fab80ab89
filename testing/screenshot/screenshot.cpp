#include "test_support/screenshot.h"

#include <QImage>
#include <QQuickWidget>
#include <cstdio>

namespace TestSupport {

bool saveScreenshot(QWidget& widget, const QDir& folder, const char* name) {
    const QString file = folder.filePath(QString::fromLatin1(name));
    // A top-level Qt Quick view renders into its own frame buffer, which a
    // widget grab does not see.
    auto* quick = qobject_cast<QQuickWidget*>(&widget);
    const QImage image =
        quick && quick->isWindow() ? quick->grabFramebuffer() : widget.grab().toImage();
    if (!image.save(file)) {
        std::fprintf(stderr, "cannot write %s\n", qPrintable(file));
        return false;
    }
    std::printf("%s\n", qPrintable(file));
    return true;
}

}  // namespace TestSupport

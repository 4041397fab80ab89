#include "window_probe.h"

#include <QQuickWidget>
#include <stdexcept>

namespace Quillbay::Test {

QAction* FindAction(const MainWindow& window, const QString& text) {
    for (QAction* candidate : window.findChildren<QAction*>()) {
        if (candidate->text() == text) {
            return candidate;
        }
    }
    throw std::runtime_error("no action " + text.toStdString());
}

ActionFlags EnabledActions(const MainWindow& window) {
    const auto enabled = [&](const char* text) {
        return FindAction(window, QString::fromLatin1(text))->isEnabled();
    };
    return {enabled("Acquire Single Image"), enabled("Start Acquisition"),
            enabled("Stop Acquisition"),     enabled("Reload Application"),
            enabled("Create Script"),        enabled("Open Script"),
            enabled("Open Workspace")};
}

ProcessingResultModel& ResultModel(const MainWindow& window) {
    return *window.findChild<ProcessingResultModel*>();
}

QQuickItem* RootItem(const MainWindow& window) {
    auto* view = qobject_cast<QQuickWidget*>(window.View());
    return view ? view->rootObject() : nullptr;
}

}  // namespace Quillbay::Test

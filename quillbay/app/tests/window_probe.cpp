/*
 * Looks up a main window's actions by their text, reads their enable states in the engine's flag
 * order, and finds its result model and the root item of its QML. SnapAndShow builds on these
 * helpers: it triggers a single acquisition through FindAction, polls the QML tree through
 * RootItem and CountItems, and only then reads row 0 of ResultModel. Actions and the result model
 * are found among the window's QObject descendants, and the QML root through the window's view.
 */
#include "window_probe.h"

#include <QQuickWidget>
#include <QTest>
#include <stdexcept>

#include "zrb/ui/ImageLabelItem.h"
#include "zrb/ui/ImageViewItem.h"

namespace Quillbay::Test {

QAction* FindAction(const MainWindow& window, const QString& text) {
    // The first action in findChildren order whose text matches exactly wins, so two actions with
    // the same text yield whichever is listed first.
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
    // Each name goes through FindAction, so a renamed action throws instead of reading as
    // disabled.
    return {enabled("Acquire Single Image"), enabled("Start Acquisition"),
            enabled("Stop Acquisition"),     enabled("Reload Application"),
            enabled("Create Script"),        enabled("Open Script"),
            enabled("Open Workspace")};
}

ProcessingResultModel& ResultModel(const MainWindow& window) {
    // Precondition: the window holds a ProcessingResultModel, since the pointer is dereferenced
    // unchecked.
    return *window.findChild<ProcessingResultModel*>();
}

QQuickItem* RootItem(const MainWindow& window) {
    auto* view = qobject_cast<QQuickWidget*>(window.View());
    return view ? view->rootObject() : nullptr;
}

SCResultModel* SnapAndShow(const MainWindow& window, int items) {
    FindAction(window, "Acquire Single Image")->trigger();
    const bool shown = QTest::qWaitFor(
        [&] {
            QQuickItem* root = RootItem(window);
            // Each item gives a box and a label, both ImageLabelItem, hence the doubling: with 4
            // items the wait ends at one ImageViewItem and 8 ImageLabelItems.
            return root != nullptr && CountItems<Zrb::UI::Quick::ImageViewItem>(root) == 1 &&
                   CountItems<Zrb::UI::Quick::ImageLabelItem>(root) == 2 * items;
        },
        10000);
    const ProcessingResultModel& model = ResultModel(window);
    // Row 0 is read only after the wait succeeded, so a timeout returns null rather than a stale
    // or empty row.
    return shown ? qobject_cast<SCResultModel*>(
                       model.data(model.index(0), ProcessingResultModel::SCResultModelRole)
                           .value<QObject*>())
                 : nullptr;
}

}  // namespace Quillbay::Test

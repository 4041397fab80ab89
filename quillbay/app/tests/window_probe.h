// What the main window suites read off a window: its actions' enable states,
// its result model and the items its QML shows.
#pragma once

#include <QAction>
#include <QQuickItem>
#include <QString>
#include <filesystem>

#include "MainWindow.h"
#include "ProcessingResultModel.h"
#include "SCResultModel.h"
#include "path_text.h"
#include "quillbay/script_engine.h"

namespace Quillbay::Test {

// std::runtime_error when the window has no action of that text.
QAction* FindAction(const MainWindow& window, const QString& text);

// The seven actions in the order of the engine's flags.
ActionFlags EnabledActions(const MainWindow& window);

ProcessingResultModel& ResultModel(const MainWindow& window);

// The root item of the window's QML; null while none is loaded.
QQuickItem* RootItem(const MainWindow& window);

// Items of type T in the visual tree below item (delegates have no QObject
// parent there).
template <class T>
int CountItems(QQuickItem* item) {
    int count = qobject_cast<T*>(item) ? 1 : 0;
    for (QQuickItem* child : item->childItems()) {
        count += CountItems<T>(child);
    }
    return count;
}

// Triggers "Acquire Single Image" and waits up to 10 s until the QML shows
// one row: its image view with a box and a label for each of `items` items.
// The row's item model; null when the QML did not show that.
SCResultModel* SnapAndShow(const MainWindow& window, int items);

}  // namespace Quillbay::Test

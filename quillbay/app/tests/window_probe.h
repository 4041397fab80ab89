// What the main window suites read off a window: its actions' enable states
// and its result model.
#pragma once

#include <QAction>
#include <QString>
#include <filesystem>

#include "MainWindow.h"
#include "ProcessingResultModel.h"
#include "path_text.h"
#include "quillbay/script_engine.h"

namespace Quillbay::Test {

// std::runtime_error when the window has no action of that text.
QAction* FindAction(const MainWindow& window, const QString& text);

// The seven actions in the order of the engine's flags.
ActionFlags EnabledActions(const MainWindow& window);

ProcessingResultModel& ResultModel(const MainWindow& window);

}  // namespace Quillbay::Test

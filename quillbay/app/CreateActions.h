// Builds the main window's content: the result model and the QML view, the
// actions with their menus and toolbar, wired to a new script engine that
// loads the given script when there is one.
#pragma once

#include <QString>
#include <QUrl>
#include <filesystem>
#include <memory>

#include "quillbay/script_engine.h"

namespace Quillbay {

class MainWindow;

std::unique_ptr<ScriptEngine> CreateActions(MainWindow& window, const QString& scriptPath);

// The QML shown for a script folder: its qml/Demo.qml or qml/Display.qml,
// or the built-in one when the folder lacks it or cannot be read.
QUrl WorkspaceQml(const std::filesystem::path& scriptFolder, bool demo);

// Whether a path of a workspace is there, of that type. A path that cannot
// be read counts as missing, and is logged critically.
bool IsWorkspaceEntry(const std::filesystem::path& path, std::filesystem::file_type type);

}  // namespace Quillbay

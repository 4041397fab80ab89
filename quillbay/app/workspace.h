// Workspaces: a folder with one vision script and what belongs to it (the
// QML that shows its results, the debugger configuration of the code
// editor, the mock camera), written from the program's resources.
#pragma once

#include <QString>
#include <filesystem>
#include <functional>

#include "quillbay/outcome.h"

namespace Quillbay {

// Copies one of the program's resources to target, creating missing folders
// and replacing an existing file.
Outcome<void> CopyResource(const QString& resource, const std::filesystem::path& target);

// The folder of a script path as a file dialog gives it: up to its last
// separator, "/" or "\".
std::filesystem::path WorkspaceFolder(const QString& script);

// Writes the script template to script and the workspace files beside it,
// one after the other, stopping at the first failure. When the folder holds
// anything, confirmOverwrite decides first; false when it declined and
// nothing was written.
Outcome<bool> WriteWorkspace(const QString& script, const std::function<bool()>& confirmOverwrite);

// Starts the code editor on the script's folder with the script opened. The
// arguments go to the editor as they are, never through a shell.
Outcome<void> OpenWorkspace(const std::filesystem::path& script,
                            const QString& editor = QStringLiteral("code"));

}  // namespace Quillbay

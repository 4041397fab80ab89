/*
 * Writes a script workspace out of the program's resources and opens it in a code editor.
 * WriteWorkspace takes the folder from the script path, asks confirmOverwrite only when that
 * folder already holds something, then copies each table entry in order through CopyResource and
 * returns the first failure. Each copy runs inside Attempt, so thrown errors come back as an
 * Outcome.
 */
#include "workspace.h"

#include <QFile>
#include <QProcess>
#include <algorithm>
#include <array>
#include <stdexcept>

#include "path_text.h"

namespace Quillbay {

namespace fs = std::filesystem;

namespace {

struct WorkspaceFile {
    const char* resource;
    const char* target;  // in the workspace folder; null: the script itself
};

// The template comes first, so when its copy fails none of the other files are written.
constexpr std::array<WorkspaceFile, 7> kWorkspaceFiles = {{
    {":/template.py", nullptr},
    {":/launch.json", ".vscode/launch.json"},
    {":/ZRMockTL.json", "ZRMockTL.json"},
    {":/Display.qml", "qml/Display.qml"},
    {":/InfoLabel.qml", "qml/InfoLabel.qml"},
    {":/BoundingBox.qml", "qml/BoundingBox.qml"},
    {":/Demo.qml", "qml/Demo.qml"},
}};

// False when the path is no directory or cannot be checked as one; if is_empty itself fails it
// returns false, so the folder then counts as holding something.
bool holdsAnything(const fs::path& folder) {
    std::error_code error;
    return fs::is_directory(folder, error) && !fs::is_empty(folder, error);
}

}  // namespace

Outcome<void> CopyResource(const QString& resource, const fs::path& target) {
    return Attempt([&] {
        if (target.has_parent_path()) {
            std::error_code error;
            fs::create_directories(target.parent_path(), error);
            if (error) {
                // Turns the error code into an exception, so Attempt reports it as an Error naming
                // the folder.
                throw fs::filesystem_error("create_directories", target.parent_path(), error);
            }
        }
        QFile source(resource);
        if (!source.open(QIODevice::ReadOnly)) {
            throw std::runtime_error("failed to open resource file - " + resource.toStdString());
        }
        QFile written(ToQString(target));
        // Truncate keeps a shorter resource from leaving the tail of an older, longer file behind.
        if (!written.open(QIODevice::WriteOnly | QIODevice::Truncate)) {
            throw std::runtime_error("failed to write file, check access rights - " +
                                     target.string());
        }
        const QByteArray bytes = source.readAll();
        if (written.write(bytes) != bytes.size() || !written.flush()) {
            throw std::runtime_error("failed to write file, check access rights - " +
                                     target.string());
        }
    });
}

fs::path WorkspaceFolder(const QString& script) {
    // The later of the two separators wins, so mixed paths work: for "C:/a\b.py" the indexes are 2
    // and 4 and the folder is "C:/a". With no separator both are -1, which max turns into 0,
    // giving an empty folder.
    const int separator = std::max(script.lastIndexOf('/'), script.lastIndexOf('\\'));
    return ToPath(script.left(std::max(separator, 0)));
}

Outcome<bool> WriteWorkspace(const QString& script, const std::function<bool()>& confirmOverwrite) {
    const fs::path folder = WorkspaceFolder(script);
    if (holdsAnything(folder) && !confirmOverwrite()) {
        return false;
    }
    for (const WorkspaceFile& file : kWorkspaceFiles) {
        // A null target means the chosen script path itself, so the template lands exactly where
        // the user picked.
        const fs::path target = file.target ? folder / file.target : ToPath(script);
        if (auto copied = CopyResource(QString::fromLatin1(file.resource), target); !copied) {
            return copied.error();
        }
    }
    return true;
}

Outcome<void> OpenWorkspace(const fs::path& script, const QString& editor) {
    const QStringList arguments = {ToQString(script.parent_path()), QStringLiteral("-g"),
                                   ToQString(script)};
    // startDetached does not wait for the editor, so only a failure to start is reported, never
    // its exit status.
    if (!QProcess::startDetached(editor, arguments)) {
        return Error{"failed to start the code editor - " + editor.toStdString()};
    }
    return {};
}

}  // namespace Quillbay

// Paths as Qt shows and takes them, and back: through UTF-16, so that no
// name is changed on the way.
#pragma once

#include <QString>
#include <filesystem>

namespace Quillbay {

inline std::filesystem::path ToPath(const QString& path) {
    return std::filesystem::path(path.toStdU16String());
}

inline QString ToQString(const std::filesystem::path& path) {
    return QString::fromStdU16String(path.u16string());
}

}  // namespace Quillbay

#pragma once

#include <QPointer>
#include <QString>
#include <QStringList>
#include <QTimer>
#include <filesystem>
#include <functional>
#include <map>
#include <string>

class QComboBox;

namespace SignetaTest {

// The configuration objects are process-wide and load once, so a case that
// brings its own files must be the first to touch them in its process. The
// program runs each case in a process of its own (see main); should several
// cases still share one, the later ones are skipped.
bool claimFreshProcess();

#define SIGNETA_FRESH_PROCESS()              \
    if (!::SignetaTest::claimFreshProcess()) \
    GTEST_SKIP() << "needs its own process: the configuration loads once"

// A scratch folder for the running case, emptied first.
std::filesystem::path caseFolder();

// Points ZRBDATA and TMP into the case's folder and writes the given files
// below the data folder's "config" ("ZRTelemetryConf.json" -> text).
void useDataFolder(const std::map<std::string, std::string>& configFiles = {});

std::filesystem::path dataConfigFile(const std::string& name);
std::string readFile(const std::filesystem::path& file);
void writeFile(const std::filesystem::path& file, const std::string& text);

// Processes events until `done` holds or the time is up.
bool waitUntil(const std::function<bool()>& done, int timeoutMs = 5000);

// Activates the entry with this text the way a user's choice does.
void choose(QComboBox* combo, const QString& text);

// Closes every error box that opens while it lives, remembering title and
// text, so code that runs the modal box can be driven in tests.
class ErrorBoxCloser {
public:
    ErrorBoxCloser();
    ~ErrorBoxCloser();

    QStringList titles;
    QStringList texts;
    QList<int> icons;

private:
    QTimer timer;
};

}  // namespace SignetaTest

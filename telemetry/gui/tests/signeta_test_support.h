#pragma once

#include <gtest/gtest.h>

#include <QList>
#include <QString>
#include <QStringList>
#include <QTimer>
#include <filesystem>
#include <map>
#include <memory>
#include <string>

#include "signeta/MainWindow.h"
#include "test_support/scratch_folder.h"

class QComboBox;

namespace Signeta::Test {

// The folder of the running process: ZRBDATA is its "data", TMP its "tmp"
// (set by main). Removed when the process ends.
const TestSupport::ScratchFolder& caseFolder();

// <ZRBDATA>/config/<name> of the case.
std::filesystem::path dataConfigFile(const std::string& name);

// Writes files below the data folder's "config" ("ZRTelemetryConf.json" ->
// text).
void writeConfigFiles(const std::map<std::string, std::string>& files);

// The configuration objects are process-wide and load once, so a case that
// brings its own files must be the first to touch them in its process. ctest
// runs every case in a process of its own; where several share one (the
// program run by hand), only the first runs, the others are skipped.
class ConfigurationCase : public ::testing::Test {
protected:
    void SetUp() override;

    // Writes the configuration files, then builds the main window from them.
    void buildWindow(const std::map<std::string, std::string>& configFiles = {});

    std::unique_ptr<MainWindow> window;
};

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

}  // namespace Signeta::Test

/*
 * Supports the GUI tests: a scratch folder per process for the data and tmp folders, configuration
 * files written into it, and a once-per-process guard for configuration cases. It also offers
 * user-like combo choices and a timer that records and closes error boxes. The test main sets the
 * environment before QApplication exists and fails any message box left open.
 */
#include "signeta_test_support.h"

#include <QApplication>
#include <QComboBox>
#include <QMessageBox>
#include <QPointer>
#include <cstdlib>

#include "test_support/files.h"

namespace fs = std::filesystem;

namespace Signeta::Test {

const TestSupport::ScratchFolder& caseFolder() {
    // A function-local static: made on the first call, shared by every later call in the process.
    static const TestSupport::ScratchFolder folder("signeta-test");
    return folder;
}

fs::path dataConfigFile(const std::string& name) {
    return caseFolder() / "data" / "config" / name;
}

void writeConfigFiles(const std::map<std::string, std::string>& files) {
    for (const auto& [name, text] : files) {
        TestSupport::writeFile(dataConfigFile(name), text);
    }
}

void ConfigurationCase::SetUp() {
    // Static so it outlives each test object; the first case to run in the process claims it.
    static bool claimed = false;
    if (claimed) {
        GTEST_SKIP() << "needs its own process: the configuration loads once";
    }
    claimed = true;
}

void ConfigurationCase::buildWindow(const std::map<std::string, std::string>& configFiles) {
    writeConfigFiles(configFiles);
    // Building the window reads the files just written, so they must be in place first.
    window = std::make_unique<MainWindow>();
}

void choose(QComboBox* combo, const QString& text) {
    const int index = combo->findText(text, Qt::MatchExactly | Qt::MatchCaseSensitive);
    ASSERT_GE(index, 0) << "no entry " << text.toStdString();
    // setCurrentIndex alone does not emit activated, so both user-choice signals are emitted by
    // hand.
    combo->setCurrentIndex(index);
    emit combo->activated(index);
    emit combo->textActivated(text);
}

ErrorBoxCloser::ErrorBoxCloser() {
    // Polls every 10 ms, since a modal box blocks its caller until something inside its event loop
    // closes it.
    timer.setInterval(10);
    QObject::connect(&timer, &QTimer::timeout, [this] {
        if (auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget())) {
            titles << box->windowTitle();
            texts << box->text();
            icons << box->icon();
            box->done(QMessageBox::Ok);
        }
    });
    timer.start();
}

ErrorBoxCloser::~ErrorBoxCloser() {
    timer.stop();
}

}  // namespace Signeta::Test

int main(int argc, char** argv) {
    ::testing::InitGoogleTest(&argc, argv);
    if (GTEST_FLAG_GET(list_tests)) {
        // Returns before any Qt setup, so listing at build time needs no display.
        return RUN_ALL_TESTS();  // ctest's discovery, at build time
    }

    // Run by hand without a display.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM") && qEnvironmentVariableIsEmpty("DISPLAY")) {
        qputenv("QT_QPA_PLATFORM", "offscreen");
    }
    // The build tree is the installation: Start finds the stand-in collector
    // in its Applications folder. The files go to the process's own folder.
    const fs::path folder = Signeta::Test::caseFolder().path();
    fs::create_directories(folder / "tmp");
    // Set before QApplication and any window; the window finds its configuration files below
    // ZRBDATA's config folder.
    setenv("ZRB", ZR_BUILD_DIR, 1);
    setenv("ZRBDATA", (folder / "data").c_str(), 1);
    setenv("TMP", (folder / "tmp").c_str(), 1);
    QApplication app(argc, argv);

    // A box no case expects would wait for a user forever: close it and fail.
    QTimer unexpectedBoxes;
    QPointer<QMessageBox> seen;
    QObject::connect(&unexpectedBoxes, &QTimer::timeout, [&seen] {
        auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
        // A box fails the run only when the same box is active at two ticks 500 ms apart; boxes a
        // case expects are closed by ErrorBoxCloser's 10 ms timer well before that.
        if (box != nullptr && box == seen) {
            ADD_FAILURE() << "unexpected message box: " << box->text().toStdString();
            box->done(QMessageBox::Ok);
            // Cleared so the closed box is not remembered as seen.
            box = nullptr;
        }
        seen = box;
    });
    unexpectedBoxes.start(500);
    return RUN_ALL_TESTS();
}

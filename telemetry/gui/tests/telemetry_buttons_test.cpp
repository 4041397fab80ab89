/*
 * GTest cases that drive the Signeta main window's Save and Start buttons and check the files they
 * write, the collector process they start and stop, and what the output view shows. The ButtonBar
 * fixture builds the window through ConfigurationCase and looks up the buttons, output view and
 * poll timer by object name, so every case calls build() before touching them. Collectors are
 * found by scanning /proc command lines, and their end is checked with kill(pid, 0). Cases change
 * ZRB and ZRBDATA after building to steer what a click finds.
 */
#include <gtest/gtest.h>

#include <signal.h>

#include <QDir>
#include <QPushButton>
#include <QRegularExpression>
#include <QTableWidget>
#include <QTest>
#include <QTextEdit>
#include <QTimer>
#include <cerrno>
#include <cstdlib>
#include <filesystem>

#include "signeta/MainWindow.h"
#include "signeta/SaveFileDialog.h"
#include "signeta/output_view.h"
#include "signeta_test_support.h"
#include "telemetry/module_config.h"
#include "test_support/files.h"
#include "test_support/processes.h"

using namespace Signeta;
using namespace Signeta::Test;
using TestSupport::readFile;
namespace fs = std::filesystem;

namespace {

// Process ids of running collectors whose command line names `config`.
std::vector<pid_t> collectorsUsing(const std::string& config) {
    // Both substrings must appear, and the configuration path narrows the match to collectors
    // started with this case's file, so collectors run with other configurations are not counted.
    return TestSupport::processesWhose("cmdline", [&](std::string_view commandLine) {
        return commandLine.find("zrotelcol") != std::string_view::npos &&
               commandLine.find(config) != std::string_view::npos;
    });
}

bool gone(pid_t pid) {
    // Signal 0 sends nothing and only checks that the process exists; ESRCH alone counts as gone,
    // so a process that exists but may not be signalled (EPERM) is not gone.
    return ::kill(pid, 0) != 0 && errno == ESRCH;
}

class ButtonBar : public ConfigurationCase {
protected:
    void build() {
        buildWindow();
        window->show();
        save = window->findChild<QPushButton*>("saveButton");
        start = window->findChild<QPushButton*>("startButton");
        output = window->findChild<QTextEdit*>("outputView");
        timer = window->findChild<QTimer*>("pollTimer");
        // All four widgets must exist; each case reads these pointers directly after build().
        ASSERT_TRUE(save && start && output && timer);
    }

    // The idle bar after a stop, a reset or an ended collector: unchecked, labelled " Start" with
    // its leading space, and no polling.
    void expectIdle() {
        EXPECT_FALSE(start->isChecked());
        EXPECT_EQ(start->text(), " Start");
        EXPECT_FALSE(timer->isActive());
    }

    QPushButton* save = nullptr;
    QPushButton* start = nullptr;
    QTextEdit* output = nullptr;
    QTimer* timer = nullptr;
};

// The final line the output view gets when the collector ends without a Stop click: a timestamp
// with milliseconds, then level, source and message separated by tabs.
const QRegularExpression kEndLine(
    R"(^\d{4}-\d\d-\d\dT\d\d:\d\d:\d\d\.\d{3}\terror\tzrotelcol\tZROtelCollector unexpectedly terminated\.$)");

}  // namespace

TEST_F(ButtonBar, ShowsSaveAndStartButtons) {
    build();
    const QString data = qEnvironmentVariable("ZRBDATA");
    EXPECT_EQ(save->text(), " Save");
    // Both configuration files sit in the config folder under ZRBDATA, one per line of the
    // tooltip.
    EXPECT_EQ(save->toolTip(), "modules configuration file: " + data +
                                   "/config/ZRTelemetryConf.json\ncomponents configuration file: " +
                                   data + "/config/ZROTelColConf.yaml");
    EXPECT_EQ(start->text(), " Start");
    EXPECT_EQ(start->toolTip(),
              "Please start/restart your application after starting the collector.");
    EXPECT_TRUE(start->isCheckable());
    EXPECT_FALSE(start->isChecked());
    EXPECT_EQ(save->font().pointSize(), 14);
    EXPECT_EQ(start->font().pointSize(), 14);
    EXPECT_FALSE(save->icon().isNull());
    EXPECT_FALSE(start->icon().isNull());
    EXPECT_TRUE(output->isHidden());
    EXPECT_TRUE(output->isReadOnly());
    EXPECT_EQ(output->lineWrapMode(), QTextEdit::NoWrap);
}

// Save writes both files from the defaults, writes them again after they are deleted, and then
// writes whatever the tabs changed.
TEST_F(ButtonBar, SaveWritesBothFilesEvenWhenNothingChanged) {
    build();
    const fs::path modules = dataConfigFile("ZRTelemetryConf.json");
    const fs::path collector = dataConfigFile("ZROTelColConf.yaml");
    ASSERT_FALSE(fs::exists(modules));
    ASSERT_FALSE(fs::exists(collector));

    save->click();
    // The defaults with no module added: logging and tracing Off, level FATAL and an empty
    // module_config, with four-space indentation compared exactly.
    EXPECT_EQ(readFile(modules),
              "{\n    \"global_logging\": \"Off\",\n    \"global_loglevel\": \"FATAL\",\n"
              "    \"global_tracing\": \"Off\",\n    \"module_config\": {}\n}");
    EXPECT_NE(readFile(collector).find("exporters: [file/logs]"), std::string::npos);

    // With both files gone and nothing edited, a second click must still recreate them.
    fs::remove(modules);
    fs::remove(collector);
    save->click();
    EXPECT_TRUE(fs::exists(modules));
    EXPECT_TRUE(fs::exists(collector));

    // What the tabs changed is what is written.
    Telemetry::moduleConfig().addModule("libFoo");
    // The stubbed dialog returns a fixed path, so clicking the file/logs button sets its output
    // file without user input; it is emptied again before Save.
    setSaveFileDialog([](auto...) { return QString("/var/tmp/chosen.log"); });
    window->findChild<QPushButton*>("file/logsButton")->click();
    setSaveFileDialog({});
    save->click();
    EXPECT_NE(readFile(modules).find("\"libFoo\""), std::string::npos);
    EXPECT_NE(readFile(collector).find("/var/tmp/chosen.log"), std::string::npos);
}

TEST_F(ButtonBar, SaveFailureShowsTheErrorBox) {
    build();
    // A folder at the file's path makes the write fail.
    fs::create_directories(dataConfigFile("ZRTelemetryConf.json"));  // a folder in the way
    ErrorBoxCloser boxes;
    save->click();
    // The single failure produces exactly one error box, whose text starts with "ERROR - ".
    ASSERT_EQ(boxes.texts.size(), 1);
    EXPECT_TRUE(boxes.texts[0].startsWith("ERROR - ")) << boxes.texts[0].toStdString();
}

TEST_F(ButtonBar, StartRunsTheCollectorAndStopEndsIt) {
    build();
    const std::string config = dataConfigFile("ZROTelColConf.yaml").string();

    // Start saves both configuration files first, then checks the button, relabels it " Stop" and
    // polls every 100 ms.
    start->click();
    EXPECT_TRUE(start->isChecked());
    EXPECT_EQ(start->text(), " Stop");
    EXPECT_TRUE(timer->isActive());
    EXPECT_EQ(timer->interval(), 100);
    EXPECT_TRUE(fs::exists(dataConfigFile("ZRTelemetryConf.json")));
    EXPECT_TRUE(fs::exists(config));

    // The output view becomes visible only once the collector has written something; qWaitFor
    // gives up after its default 5 seconds.
    ASSERT_TRUE(QTest::qWaitFor([&] {
        return output->isVisible() && !output->toPlainText().isEmpty();
    })) << "the collector wrote nothing";
    EXPECT_TRUE(output->toPlainText().contains("zrotelcol")) << output->toPlainText().toStdString();
    const std::vector<pid_t> running = collectorsUsing(config);
    // Exactly one collector runs with this configuration; its pid is kept to check the stop.
    ASSERT_EQ(running.size(), 1u);
    EXPECT_TRUE(start->isChecked());

    start->click();
    expectIdle();
    EXPECT_TRUE(QTest::qWaitFor([&] { return gone(running[0]); }));
    // A stop by the button must not produce the end line; that line is only for a collector that
    // ends by itself.
    EXPECT_FALSE(kEndLine.match(output->toPlainText().split('\n').last()).hasMatch());

    // Closing the window ends a running collector too.
    start->click();
    ASSERT_TRUE(QTest::qWaitFor([&] { return collectorsUsing(config).size() == 1; }));
    const pid_t second = collectorsUsing(config).front();
    // Destroying the window with the collector running must end the collector as well.
    window.reset();
    EXPECT_TRUE(QTest::qWaitFor([&] { return gone(second); }));
}

TEST_F(ButtonBar, CollectorEndingByItselfGivesTheEndLineAndIdleBar) {
    build();
    // Without a data folder the collector gets no configuration and ends at once.
    unsetenv("ZRBDATA");
    start->click();
    // The poll timer notices the end and unchecks the button; the 3000 ms bound covers the
    // collector's own start-up and failure.
    ASSERT_TRUE(QTest::qWaitFor([&] { return !start->isChecked(); }, 3000));
    expectIdle();
    const QStringList lines = output->toPlainText().split('\n');
    EXPECT_TRUE(kEndLine.match(lines.last()).hasMatch()) << output->toPlainText().toStdString();
    EXPECT_GT(lines.size(), 1);  // the collector's own complaint came first
}

TEST_F(ButtonBar, FailedStartKeepsTheButtonCheckedUntilClickedAgain) {
    build();
    // An existing but empty folder as ZRB holds no collector, so starting fails with
    // "CreateProcess failed" shown in the view.
    const fs::path empty = caseFolder() / "no-installation";
    fs::create_directories(empty);
    setenv("ZRB", empty.c_str(), 1);

    start->click();
    EXPECT_TRUE(output->isVisible());
    EXPECT_EQ(output->toPlainText(), "CreateProcess failed");
    // After a failed start the button stays checked but keeps " Start" and no polling, so the next
    // click only resets the bar.
    EXPECT_TRUE(start->isChecked());
    EXPECT_EQ(start->text(), " Start");
    EXPECT_FALSE(timer->isActive());

    start->click();  // only resets
    expectIdle();
    // The reset leaves the failure text in place.
    EXPECT_EQ(output->toPlainText(), "CreateProcess failed");

    // With the build folder as ZRB the next click starts a collector, and the view is cleared
    // first.
    setenv("ZRB", ZR_BUILD_DIR, 1);
    start->click();  // starts for real
    EXPECT_EQ(start->text(), " Stop");
    EXPECT_TRUE(output->toPlainText().isEmpty());
    start->click();
    expectIdle();
}

// Without ZRB the failure goes to an error box instead of the view, which stays hidden.
TEST_F(ButtonBar, MissingInstallationVariableAtStartShowsErrorBoxAndStaysIdle) {
    build();
    unsetenv("ZRB");
    ErrorBoxCloser boxes;
    start->click();
    ASSERT_EQ(boxes.texts.size(), 1);
    EXPECT_EQ(boxes.texts[0], "ERROR - no ZRB environment variable set");
    expectIdle();
    EXPECT_TRUE(output->isHidden());
}

TEST(OutputView, AppendsPlainTextParagraphs) {
    struct Case {
        QStringList chunks;
        QString shown;
    };
    const Case cases[] = {
        {{"one\n", "two\n"}, "one\ntwo"},
        {{"<b>bold</b>\tand\ttabs\nnext line\n"}, "<b>bold</b>\tand\ttabs\nnext line"},
        {{"&lt;escaped&gt;"}, "&lt;escaped&gt;"},
        {{"partial", " rest\n\n"}, "partial\n rest\n"},
    };
    for (const Case& c : cases) {
        QTextEdit view;
        for (const QString& chunk : c.chunks) {
            // Each chunk is added as plain text in a new paragraph with one trailing newline
            // dropped: "partial" then " rest\n\n" gives paragraphs "partial" and " rest" plus an
            // empty one, shown as "partial\n rest\n". Markup and entities stay literal.
            appendPlainParagraph(view, chunk);
        }
        EXPECT_EQ(view.toPlainText(), c.shown) << c.chunks.join('|').toStdString();
    }
}

#include "signeta_test_support.h"

#include <gtest/gtest.h>

#include <sys/wait.h>
#include <unistd.h>
#include <QApplication>
#include <QComboBox>
#include <QElapsedTimer>
#include <QMessageBox>
#include <QPointer>
#include <QThread>
#include <QTimer>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>

namespace fs = std::filesystem;

namespace SignetaTest {

bool claimFreshProcess() {
    static bool claimed = false;
    if (claimed) {
        return false;
    }
    claimed = true;
    return true;
}

fs::path caseFolder() {
    const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
    return fs::path(SIGNETA_SCRATCH_DIR) /
           (std::string(info->test_suite_name()) + "." + info->name());
}

void useDataFolder(const std::map<std::string, std::string>& configFiles) {
    const fs::path folder = caseFolder();
    fs::remove_all(folder);
    fs::create_directories(folder / "tmp");
    setenv("ZRBDATA", (folder / "data").c_str(), 1);
    setenv("TMP", (folder / "tmp").c_str(), 1);
    for (const auto& [name, text] : configFiles) {
        writeFile(dataConfigFile(name), text);
    }
}

fs::path dataConfigFile(const std::string& name) {
    return fs::path(std::getenv("ZRBDATA")) / "config" / name;
}

std::string readFile(const fs::path& file) {
    std::ifstream in(file, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

void writeFile(const fs::path& file, const std::string& text) {
    fs::create_directories(file.parent_path());
    std::ofstream(file, std::ios::binary) << text;
}

bool waitUntil(const std::function<bool()>& done, int timeoutMs) {
    QElapsedTimer clock;
    clock.start();
    while (!done()) {
        if (clock.elapsed() > timeoutMs) {
            return false;
        }
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
        QThread::msleep(5);
    }
    return true;
}

void choose(QComboBox* combo, const QString& text) {
    const int index = combo->findText(text, Qt::MatchExactly | Qt::MatchCaseSensitive);
    ASSERT_GE(index, 0) << "no entry " << text.toStdString();
    combo->setCurrentIndex(index);
    emit combo->activated(index);
    emit combo->textActivated(text);
}

ErrorBoxCloser::ErrorBoxCloser() {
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

}  // namespace SignetaTest

namespace {

constexpr const char* kCaseProcess = "SIGNETA_CASE_PROCESS";

// gtest's filter syntax: positive patterns, then after '-' negative ones,
// each ':'-separated, with '*' and '?'.
bool globMatches(const char* pattern, const char* text) {
    if (*pattern == '\0') {
        return *text == '\0';
    }
    if (*pattern == '*') {
        return globMatches(pattern + 1, text) || (*text != '\0' && globMatches(pattern, text + 1));
    }
    return *text != '\0' && (*pattern == '?' || *pattern == *text) &&
           globMatches(pattern + 1, text + 1);
}

bool anyMatches(const std::string& patterns, const std::string& name) {
    std::size_t begin = 0;
    while (begin <= patterns.size()) {
        const std::size_t end = std::min(patterns.find(':', begin), patterns.size());
        if (globMatches(patterns.substr(begin, end - begin).c_str(), name.c_str())) {
            return true;
        }
        begin = end + 1;
    }
    return false;
}

bool selected(const std::string& filter, const std::string& name) {
    const std::size_t dash = filter.find('-');
    const std::string positive = filter.substr(0, dash);
    const std::string negative = dash == std::string::npos ? "" : filter.substr(dash + 1);
    return anyMatches(positive.empty() ? "*" : positive, name) &&
           (negative.empty() || !anyMatches(negative, name));
}

// Every case gets a process of its own, since the configuration it loads is
// process-wide: run this program once per selected case.
int runEachCaseAlone(const char* self) {
    setenv(kCaseProcess, "1", 1);
    const std::string filter = GTEST_FLAG_GET(filter);
    const ::testing::UnitTest& tests = *::testing::UnitTest::GetInstance();
    int run = 0;
    std::vector<std::string> failed;
    for (int s = 0; s < tests.total_test_suite_count(); ++s) {
        const ::testing::TestSuite& suite = *tests.GetTestSuite(s);
        for (int t = 0; t < suite.total_test_count(); ++t) {
            const std::string name = std::string(suite.name()) + "." + suite.GetTestInfo(t)->name();
            if (!selected(filter, name)) {
                continue;
            }
            ++run;
            std::fflush(stdout);
            const std::string filterArgument = "--gtest_filter=" + name;
            const pid_t child = fork();
            if (child == 0) {
                execl(self, self, filterArgument.c_str(), "--gtest_color=no",
                      static_cast<char*>(nullptr));
                _exit(127);
            }
            int status = 0;
            if (child < 0 || waitpid(child, &status, 0) != child || !WIFEXITED(status) ||
                WEXITSTATUS(status) != 0) {
                failed.push_back(name);
            }
        }
    }
    std::printf("\n%d cases, each in its own process; %zu failed\n", run, failed.size());
    for (const std::string& name : failed) {
        std::printf("  FAILED %s\n", name.c_str());
    }
    return failed.empty() ? 0 : 1;
}

}  // namespace

int main(int argc, char** argv) {
    ::testing::InitGoogleTest(&argc, argv);
    if (std::getenv(kCaseProcess) == nullptr && !GTEST_FLAG_GET(list_tests)) {
        return runEachCaseAlone(argv[0]);
    }

    // Test discovery may run without the test environment.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM") && qEnvironmentVariableIsEmpty("DISPLAY")) {
        qputenv("QT_QPA_PLATFORM", "offscreen");
    }
    // The build tree is the installation: Start finds the stand-in collector
    // in its Applications folder. Cases that use files set their own folders.
    setenv("ZRB", ZR_BUILD_DIR, 1);
    setenv("ZRBDATA", SIGNETA_SCRATCH_DIR "/data", 1);
    setenv("TMP", SIGNETA_SCRATCH_DIR "/tmp", 1);
    QApplication app(argc, argv);

    // A box no case expects would wait for a user forever: close it and fail.
    QTimer unexpectedBoxes;
    QPointer<QMessageBox> seen;
    QObject::connect(&unexpectedBoxes, &QTimer::timeout, [&seen] {
        auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
        if (box != nullptr && box == seen) {
            ADD_FAILURE() << "unexpected message box: " << box->text().toStdString();
            box->done(QMessageBox::Ok);
            box = nullptr;
        }
        seen = box;
    });
    unexpectedBoxes.start(500);
    return RUN_ALL_TESTS();
}

/*
 * Tests the main window: its title, its icons, the two tabs above the button bar, the partly built
 * window after a malformed configuration file, the error box helper, the tab bar's right-click
 * menu, and the program's exit when ZRB is unset. Window cases build one window per process
 * through ConfigurationCase. The menu is driven by rightClickTabBar, which inspects the popup from
 * a timer while the press is delivered.
 */
#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QFile>
#include <QMenu>
#include <QMessageBox>
#include <QProcess>
#include <QPushButton>
#include <QTabBar>
#include <QTabWidget>
#include <QTableWidget>
#include <QTest>
#include <QVBoxLayout>

#include "signeta/MainWindow.h"
#include "signeta/TabBarEventFilter.h"
#include "signeta/TelemetryButtons.h"
#include "signeta/error_box.h"
#include "signeta_test_support.h"

using namespace Signeta;
using namespace Signeta::Test;

namespace {

class Window : public ConfigurationCase {
protected:
    // Finds the tab widget by its object name "tabs"; this is null if building never got that far.
    QTabWidget* tabWidget() const { return window->findChild<QTabWidget*>("tabs"); }
};

// Right-clicks `pos` of the tab bar; reports the menu that opened (its one
// action's text and check state) and optionally triggers that action.
struct MenuResult {
    // Stays false when no popup menu was active when the timer fired.
    bool shown = false;
    int actionCount = 0;
    QString text;
    bool checkable = false;
    bool checked = false;
};

MenuResult rightClickTabBar(QWidget* bar, QPoint pos, bool trigger) {
    MenuResult result;
    // Scheduled before the press so it runs whether the press returns at once or blocks in the
    // menu's own event loop; the 50 ms timer fires within the 100 ms wait either way.
    QTimer::singleShot(50, [&] {
        auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
        if (menu == nullptr) {
            return;
        }
        result.shown = true;
        result.actionCount = menu->actions().size();
        // Only the first action is read; actionCount shows whether the menu held others.
        QAction* action = menu->actions().value(0);
        result.text = action->text();
        result.checkable = action->isCheckable();
        result.checked = action->isChecked();
        if (trigger) {
            action->trigger();
        }
        menu->close();
    });
    QTest::mousePress(bar, Qt::RightButton, Qt::NoModifier, pos);
    QTest::qWait(100);
    return result;
}

}  // namespace

TEST_F(Window, HasTitledTabsAboveTheButtonBar) {
    buildWindow();

    EXPECT_EQ(window->windowTitle(), "Signeta");
    EXPECT_FALSE(window->windowIcon().isNull());
    // Each icon resource must load, since a missing resource gives a null pixmap.
    for (const char* icon : {":/Signeta.png", ":/save.png", ":/grabStart.png", ":/grabStop.png",
                             ":/information.png", ":/exit.png"}) {
        EXPECT_FALSE(QIcon(icon).pixmap(16, 16).isNull()) << icon;
    }

    QTabWidget* tabs = tabWidget();
    ASSERT_NE(tabs, nullptr);
    ASSERT_EQ(tabs->count(), 2);
    EXPECT_EQ(tabs->tabText(0), "Modules");
    EXPECT_EQ(tabs->tabToolTip(0), "Log/Trace source module configuration and specialization");
    EXPECT_EQ(tabs->tabText(1), "OTelCol Components");
    EXPECT_EQ(tabs->tabToolTip(1), "Configuration for zrotelcol (advanced)");
    EXPECT_TRUE(tabs->isTabEnabled(0));
    // The components tab starts disabled until the tab bar menu enables it.
    EXPECT_FALSE(tabs->isTabEnabled(1));

    auto* layout = qobject_cast<QVBoxLayout*>(window->centralWidget()->layout());
    ASSERT_NE(layout, nullptr);
    ASSERT_EQ(layout->count(), 2);
    EXPECT_EQ(layout->itemAt(0)->widget(), tabs);
    EXPECT_NE(dynamic_cast<TelemetryButtons*>(layout->itemAt(1)->widget()), nullptr);
}

TEST_F(Window, MalformedModuleFileShowsErrorBoxAndPartlyBuiltWindow) {
    ErrorBoxCloser boxes;
    // The JSON text breaks off after the first key, so parsing fails and its message, after "ERROR
    // - ", is the only box shown.
    buildWindow({{"ZRTelemetryConf.json", "{ \"global_logging\": "}});

    ASSERT_EQ(boxes.texts.size(), 1);
    EXPECT_EQ(boxes.titles[0], "Error");
    EXPECT_EQ(boxes.icons[0], QMessageBox::Critical);
    EXPECT_TRUE(boxes.texts[0].startsWith("ERROR - [json.exception.parse_error.101]"))
        << boxes.texts[0].toStdString();

    // The modules tab got as far as its specialisation row; nothing after it.
    ASSERT_NE(tabWidget(), nullptr);
    // Only the modules tab was added, and it stopped after the specialisation row: no table, and
    // the button bar with its Save button was never built.
    EXPECT_EQ(tabWidget()->count(), 1);
    EXPECT_NE(window->findChild<QComboBox*>("specializationCombo"), nullptr);
    EXPECT_EQ(window->findChild<QTableWidget*>(), nullptr);
    EXPECT_EQ(window->findChild<QPushButton*>("saveButton"), nullptr);
}

TEST_F(Window, MalformedCollectorFileStopsBeforeTheComponentsTab) {
    ErrorBoxCloser boxes;
    // An empty logs pipeline; the failure comes after the modules tab and its table were built.
    buildWindow({{"ZROTelColConf.yaml", "service: {pipelines: {logs: {}}}\n"}});

    ASSERT_EQ(boxes.texts.size(), 1);
    EXPECT_EQ(boxes.texts[0], "ERROR - invalid map<K, T> key");
    EXPECT_EQ(tabWidget()->count(), 1);
    EXPECT_NE(window->findChild<QTableWidget*>(), nullptr);
}

TEST(ErrorBox, ShowsAStandardExceptionsTextAndAnythingElseAsUnknown) {
    ErrorBoxCloser boxes;
    // A reaction that returns gives true and no box; one that throws gives false and one box.
    EXPECT_TRUE(reportErrors(nullptr, [] {}));
    EXPECT_FALSE(reportErrors(nullptr, [] { throw std::runtime_error("no such module"); }));
    // A throw that is not a std::exception, such as an int, gets the fixed "Unknown error." text.
    EXPECT_FALSE(reportErrors(nullptr, [] { throw 42; }));
    EXPECT_EQ(boxes.texts, (QStringList{"ERROR - no such module", "ERROR - Unknown error."}));
    EXPECT_EQ(boxes.titles, (QStringList{"Error", "Error"}));
}

TEST_F(Window, TabBarMenuEnablesAndDisablesComponentsTab) {
    buildWindow();
    window->show();
    // The window must be exposed so the tab bar has real tab rectangles to click.
    ASSERT_TRUE(QTest::qWaitForWindowExposed(window.get()));
    QTabWidget* tabs = tabWidget();
    QTabBar* bar = tabs->tabBar();

    // A left click only switches tabs; a disabled tab does not take it.
    QTest::mouseClick(bar, Qt::LeftButton, Qt::NoModifier, bar->tabRect(1).center());
    EXPECT_EQ(tabs->currentIndex(), 0);

    MenuResult menu = rightClickTabBar(bar, bar->tabRect(0).center(), true);
    ASSERT_TRUE(menu.shown);
    EXPECT_EQ(menu.actionCount, 1);
    EXPECT_EQ(menu.text, "Enable/Disable Components (Advanced)");
    EXPECT_TRUE(menu.checkable);
    // The action is unchecked while the tab is disabled, and triggering it enables the tab.
    EXPECT_FALSE(menu.checked);
    EXPECT_TRUE(tabs->isTabEnabled(1));

    QTest::mouseClick(bar, Qt::LeftButton, Qt::NoModifier, bar->tabRect(1).center());
    EXPECT_EQ(tabs->currentIndex(), 1);
    EXPECT_TRUE(tabs->isTabEnabled(1));

    // Disabling the current tab moves Qt to the other one.
    menu = rightClickTabBar(bar, bar->tabRect(1).center(), true);
    ASSERT_TRUE(menu.shown);
    // Now checked, and triggering it disables the tab again.
    EXPECT_TRUE(menu.checked);
    EXPECT_FALSE(tabs->isTabEnabled(1));
    EXPECT_EQ(tabs->currentIndex(), 0);

    // Beside the tabs there is no menu: neither for a press the bar gets
    // outside its tabs nor on the tab widget's empty strip.
    const QPoint beside(bar->width() + 20, bar->height() / 2);
    // Guards the case: the point must really lie beside every tab, or the next check would test
    // nothing.
    ASSERT_LT(bar->tabAt(beside), 0);
    menu = rightClickTabBar(bar, beside, true);
    EXPECT_FALSE(menu.shown);
    // This press goes to the tab widget itself, in the strip to the right of the bar.
    menu = rightClickTabBar(tabs, QPoint(tabs->width() - 5, bar->height() / 2), true);
    EXPECT_FALSE(menu.shown);
    EXPECT_FALSE(tabs->isTabEnabled(1));
}

TEST(TabBarEventFilterTest, RightPressOnOtherObjectsIsNotConsumed) {
    QTabWidget tabs;
    TabBarEventFilter filter(&tabs);
    QWidget other;
    QMouseEvent press(QEvent::MouseButtonPress, QPointF(1, 1), Qt::RightButton, Qt::RightButton,
                      Qt::NoModifier);
    // Called directly: the filter returns false for an object other than the tab bar.
    EXPECT_FALSE(filter.eventFilter(&other, &press));
    EXPECT_FALSE(filter.eventFilter(tabs.tabBar(), &press));  // a bar without tabs
}

TEST(Program, EndsWithMinusOneWithoutInstallationVariable) {
    QProcess program;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.remove("ZRB");
    program.setProcessEnvironment(env);
    // ZR_APP_DIR names the folder holding the built Signeta program.
    program.start(QStringLiteral(ZR_APP_DIR "/Signeta"), QStringList());
    ASSERT_TRUE(program.waitForFinished(10000));
    EXPECT_EQ(program.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(program.exitCode(), 255);  // -1 as the system reports it
    // The message comes from qDebug, which writes to standard error by default.
    EXPECT_EQ(program.readAllStandardError().trimmed(), "ZRB environment not set");
}

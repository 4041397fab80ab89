/*
 * Tests the modules tab against the process-wide module and collector configuration: the table's
 * rows and columns, combo boxes writing straight into moduleConfig(), adding and removing
 * specialisations, the export file rows with a replaced save dialog, and the static lookups
 * moduleRow and selectText. Most cases build the window from kTwoModules and find widgets by
 * object name. Changes are checked by comparing the whole configuration to an expected copy.
 */
#include <gtest/gtest.h>

#include <QComboBox>
#include <QDir>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTableWidget>
#include <QTest>
#include <QToolButton>
#include <stdexcept>

#include "signeta/MainWindow.h"
#include "signeta/SaveFileDialog.h"
#include "signeta/TabModules.h"
#include "signeta_test_support.h"
#include "telemetry/collector_config.h"
#include "telemetry/module_config.h"

using namespace Signeta;
using namespace Signeta::Test;
using Telemetry::moduleConfig;

namespace {

// Two modules whose settings differ in every column, so each row's texts show which module it is
// bound to.
const char* const kTwoModules = R"({
    "global_logging": "On",
    "global_loglevel": "ERROR",
    "global_tracing": "Off",
    "module_config": {
        "Alpha": {"logging": "On", "loglevel": "DEBUG", "tracing": "On"},
        "Beta": {"logging": "Off", "loglevel": "WARN", "tracing": "Off"}
    }
})";

// The texts of a table row: name label, then the three combo boxes.
QStringList rowTexts(QTableWidget* table, int row) {
    QStringList texts{qobject_cast<QLabel*>(table->cellWidget(row, 0))->text()};
    for (int column = 1; column <= 3; ++column) {
        texts << qobject_cast<QComboBox*>(table->cellWidget(row, column))->currentText();
    }
    return texts;
}

// Null when the cell holds no combo box, as in column 0 (a label) and column 4 (a tool button).
QComboBox* comboAt(QTableWidget* table, int row, int column) {
    return qobject_cast<QComboBox*>(table->cellWidget(row, column));
}

// Returns -1 when no row's label shows the name; the removal checks rely on that.
int rowOf(QTableWidget* table, const QString& name) {
    for (int row = 0; row < table->rowCount(); ++row) {
        if (qobject_cast<QLabel*>(table->cellWidget(row, 0))->text() == name) {
            return row;
        }
    }
    return -1;
}

class ModulesTab : public ConfigurationCase {
protected:
    // Both lookups go by object name, so renaming moduleTable or specializationCombo breaks every
    // case here.
    void build(const std::map<std::string, std::string>& files) {
        buildWindow(files);
        table = window->findChild<QTableWidget*>("moduleTable");
        specialization = window->findChild<QComboBox*>("specializationCombo");
        ASSERT_NE(table, nullptr);
        ASSERT_NE(specialization, nullptr);
    }

    QTableWidget* table = nullptr;
    QComboBox* specialization = nullptr;
};

}  // namespace

TEST_F(ModulesTab, TableShowsDefaultThenModulesInDescendingOrder) {
    build({{"ZRTelemetryConf.json", kTwoModules}});

    // Worked order: DEFAULT first, then Beta, then Alpha, although moduleRow(0) is Alpha in name
    // order.
    ASSERT_EQ(table->rowCount(), 3);
    EXPECT_EQ(rowTexts(table, 0), QStringList({"DEFAULT", "On", "ERROR", "Off"}));
    EXPECT_EQ(rowTexts(table, 1), QStringList({"Beta", "Off", "WARN", "Off"}));
    EXPECT_EQ(rowTexts(table, 2), QStringList({"Alpha", "On", "DEBUG", "On"}));

    QStringList headers;
    for (int column = 0; column < table->columnCount(); ++column) {
        headers << table->horizontalHeaderItem(column)->text();
    }
    // The fifth column holds the info or remove buttons and has a blank header.
    EXPECT_EQ(headers, QStringList({"Module", "Logging", "Log Level", "Tracing", " "}));
    EXPECT_FALSE(table->verticalHeader()->isVisible());

    QStringList levels;
    // The log level entries run from DEBUG up to FATAL.
    for (int i = 0; i < comboAt(table, 1, 2)->count(); ++i) {
        levels << comboAt(table, 1, 2)->itemText(i);
    }
    EXPECT_EQ(levels, QStringList({"DEBUG", "INFO", "WARN", "ERROR", "FATAL"}));
    EXPECT_EQ(comboAt(table, 0, 1)->count(), 2);
    EXPECT_EQ(comboAt(table, 0, 1)->itemText(0), "On");
    EXPECT_EQ(comboAt(table, 0, 1)->itemText(1), "Off");

    // Column 4 differs by row: the DEFAULT row carries an information button, a module row a
    // remove button.
    auto* info = qobject_cast<QToolButton*>(table->cellWidget(0, 4));
    ASSERT_NE(info, nullptr);
    EXPECT_EQ(info->toolTip(),
              "Default or global values apply to all not explicitly listed and specialized "
              "modules below.");
    auto* remove = qobject_cast<QToolButton*>(table->cellWidget(1, 4));
    ASSERT_NE(remove, nullptr);
    EXPECT_EQ(remove->toolTip(), "Remove module.");
    // Bold marks the DEFAULT row's combo boxes.
    EXPECT_TRUE(comboAt(table, 0, 1)->font().bold());
    EXPECT_FALSE(comboAt(table, 1, 1)->font().bold());
}

TEST_F(ModulesTab, ChoosingAnEntryChangesOnlyItsBoundValue) {
    build({{"ZRTelemetryConf.json", kTwoModules}});
    // A copy taken before any choice; each step applies its one change to the copy and compares
    // whole configurations, so a choice that touched another value also fails.
    const Telemetry::ModuleConfig before = moduleConfig();

    choose(comboAt(table, rowOf(table, "Beta"), 1), "On");
    Telemetry::ModuleConfig expected = before;
    expected.modules["Beta"].logging = Telemetry::On;
    EXPECT_EQ(moduleConfig(), expected);

    choose(comboAt(table, rowOf(table, "Alpha"), 2), "FATAL");
    expected.modules["Alpha"].loglevel = Telemetry::FATAL;
    EXPECT_EQ(moduleConfig(), expected);

    choose(comboAt(table, rowOf(table, "Alpha"), 3), "Off");
    expected.modules["Alpha"].tracing = Telemetry::Off;
    EXPECT_EQ(moduleConfig(), expected);

    // Row 0 is bound to the three global values rather than to a module.
    choose(comboAt(table, 0, 1), "Off");
    choose(comboAt(table, 0, 2), "INFO");
    choose(comboAt(table, 0, 3), "On");
    expected.globalLogging = Telemetry::Off;
    expected.globalLogLevel = Telemetry::INFO;
    expected.globalTracing = Telemetry::On;
    EXPECT_EQ(moduleConfig(), expected);
}

TEST_F(ModulesTab, SpecializationsAreAddedBelowDefaultAndRemoved) {
    build({{"ZRTelemetryConf.json", kTwoModules}});

    QStringList offered;
    for (int i = 0; i < specialization->count(); ++i) {
        offered << specialization->itemText(i);
    }
    QStringList known;
    for (const std::string& name : Telemetry::knownModules()) {
        known << QString::fromStdString(name);
    }
    // The chooser offers exactly the known modules, in the order knownModules() returns them.
    EXPECT_EQ(offered, known);
    EXPECT_TRUE(specialization->isEditable());
    // Starts with no text, so only the placeholder shows.
    EXPECT_TRUE(specialization->currentText().isEmpty());
    EXPECT_EQ(specialization->lineEdit()->placeholderText(), "Type custom module or select...");

    // A typed name that is not offered, confirmed with Enter.
    QTest::keyClicks(specialization->lineEdit(), "libFoo");
    QTest::keyClick(specialization->lineEdit(), Qt::Key_Return);
    // Worked: DEFAULT, Beta and Alpha made three rows; libFoo becomes the fourth, at index 1.
    ASSERT_EQ(table->rowCount(), 4);
    EXPECT_EQ(rowTexts(table, 1), QStringList({"libFoo", "Off", "FATAL", "Off"}));
    ASSERT_EQ(moduleConfig().modules.count("libFoo"), 1u);
    // A new module gets ModuleSettings{}, which its row shows as Off, FATAL, Off.
    EXPECT_EQ(moduleConfig().modules.at("libFoo"), Telemetry::ModuleSettings{});

    // A chosen known module goes directly below DEFAULT.
    choose(specialization, "ZRCDriver");
    ASSERT_EQ(table->rowCount(), 5);
    EXPECT_EQ(rowTexts(table, 1).first(), "ZRCDriver");
    EXPECT_EQ(rowTexts(table, 2).first(), "libFoo");

    // An existing module is left alone, its settings included.
    choose(specialization, "ZRCDriver");
    emit specialization->textActivated("Alpha");
    // Neither choosing ZRCDriver again nor activating Alpha added a row.
    EXPECT_EQ(table->rowCount(), 5);
    EXPECT_EQ(moduleConfig().modules.at("Alpha").loglevel, Telemetry::DEBUG);

    // Remove libFoo after changing it; adding it again gives a fresh row.
    choose(comboAt(table, rowOf(table, "libFoo"), 1), "On");
    // Row positions shift after each addition, so every lookup goes by name.
    qobject_cast<QToolButton*>(table->cellWidget(rowOf(table, "libFoo"), 4))->click();
    EXPECT_EQ(rowOf(table, "libFoo"), -1);
    EXPECT_EQ(moduleConfig().modules.count("libFoo"), 0u);
    EXPECT_EQ(table->rowCount(), 4);
    emit specialization->textActivated("libFoo");
    // The re-added row shows defaults again, not the On chosen before removal.
    EXPECT_EQ(rowTexts(table, 1), QStringList({"libFoo", "Off", "FATAL", "Off"}));
    EXPECT_EQ(moduleConfig().modules.at("libFoo"), Telemetry::ModuleSettings{});

    // Removing a row whose module vanished from the configuration keeps going.
    moduleConfig().removeModule("Beta");
    qobject_cast<QToolButton*>(table->cellWidget(rowOf(table, "Beta"), 4))->click();
    EXPECT_EQ(rowOf(table, "Beta"), -1);
}

TEST_F(ModulesTab, ExportFileRowsShowAndChooseTheExportPaths) {
    build({});
    struct Row {
        const char* id;
        const char* caption;
        const char* filter;
    };
    const Row rows[] = {
        {"file/logs", "Select Log File", "Text Files (*.log);;All Files (*.*)"},
        {"file/traces", "Select Trace File", "Text Files (*.trace);;All Files (*.*)"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.id);
        // Each row's line edit and button are named after the component id plus "Edit" or
        // "Button".
        auto* edit = window->findChild<QLineEdit*>(QString(row.id) + "Edit");
        auto* button = window->findChild<QPushButton*>(QString(row.id) + "Button");
        ASSERT_NE(edit, nullptr);
        ASSERT_NE(button, nullptr);
        // Read-only, so the path is set through the button's dialog.
        EXPECT_TRUE(edit->isReadOnly());
        EXPECT_EQ(button->text(), "...");
        const auto& component =
            Telemetry::collectorComponents().at(Telemetry::findComponent(row.id));
        const QString initial = QString::fromStdString(component.exportPath.value());
        // The line edit starts with the component's current export path.
        EXPECT_EQ(edit->text(), initial);

        QString caption, start, filter, answer = "/chosen/place.out";
        // The replacement dialog records the arguments it was given and returns answer, which it
        // reads by reference, so later changes to answer take effect.
        setSaveFileDialog([&](QWidget*, const QString& c, const QString& s, const QString& f) {
            caption = c;
            start = s;
            filter = f;
            return answer;
        });
        button->click();
        EXPECT_EQ(caption, row.caption);
        EXPECT_EQ(filter, row.filter);
        // The dialog starts from the path currently shown.
        EXPECT_EQ(start, initial);
        EXPECT_EQ(edit->text(), "/chosen/place.out");
        EXPECT_EQ(Telemetry::collectorComponents()
                      .at(Telemetry::findComponent(row.id))
                      .exportPath.value(),
                  "/chosen/place.out");

        // Cancelling keeps the chosen path; the dialog starts from it.
        answer.clear();
        // An empty answer is what a cancelled dialog returns.
        button->click();
        EXPECT_EQ(start, "/chosen/place.out");
        EXPECT_EQ(edit->text(), "/chosen/place.out");
        EXPECT_EQ(Telemetry::collectorComponents()
                      .at(Telemetry::findComponent(row.id))
                      .exportPath.value(),
                  "/chosen/place.out");

        // Without a path the dialog starts in the home folder.
        Telemetry::setComponentPath(row.id, "");
        button->click();
        EXPECT_EQ(start, QDir::homePath());
    }
    // Restored so later cases in the same process get Qt's dialog again.
    setSaveFileDialog({});
}

using TabModulesLookup = ConfigurationCase;

TEST_F(TabModulesLookup, ModuleRowAndSelectTextReportWhatIsMissing) {
    // Only writes the file: moduleRow reads the configuration itself, with no window built.
    writeConfigFiles({{"ZRTelemetryConf.json", kTwoModules}});

    // Index 0 in name order is Alpha, though the table shows Beta first.
    const ModuleRow first = TabModules::moduleRow(0);
    EXPECT_EQ(first.name, "Alpha");
    EXPECT_EQ(first.logging, "On");
    EXPECT_EQ(first.logLevel, "DEBUG");
    EXPECT_EQ(first.tracing, "On");
    try {
        // With two modules the valid indexes are 0 and 1, so 2 is the first beyond the end.
        TabModules::moduleRow(2);
        ADD_FAILURE() << "no error";
    } catch (const std::out_of_range& e) {
        EXPECT_STREQ(e.what(), "Module with index=2 not found.");
    }

    QComboBox combo;
    combo.addItems({"On", "Off"});
    TabModules::selectText(&combo, "Off");
    EXPECT_EQ(combo.currentIndex(), 1);
    // Matching is exact and case-sensitive: a different case, a prefix and the empty text all
    // fail.
    for (const char* missing : {"on", "Of", ""}) {
        try {
            TabModules::selectText(&combo, missing);
            ADD_FAILURE() << "no error for " << missing;
        } catch (const std::out_of_range& e) {
            EXPECT_EQ(std::string(e.what()), std::string("Value \"") + missing + "\" not found.");
        }
    }
    // The failed lookups left the current item where it was.
    EXPECT_EQ(combo.currentIndex(), 1);
}

/*
 * Tab page that edits the module logging configuration: a specialization combo to add modules, a
 * table with a bold DEFAULT row for the global settings and one row per configured module, and two
 * rows choosing export file paths. Each table combo writes its choice straight into the shared
 * module configuration through a stored callback. Each remove button deletes both the
 * configuration entry and its table row. The build methods each append to the page's vertical
 * layout in call order, and buildTable must run before any specialization is added, since
 * addModuleRow fills the table it creates.
 */
#include "signeta/TabModules.h"

#include <QComboBox>
#include <QDir>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTableWidget>
#include <QToolButton>
#include <QVBoxLayout>
#include <functional>
#include <stdexcept>
#include <string>

#include "signeta/SaveFileDialog.h"
#include "signeta/error_box.h"
#include "telemetry/collector_config.h"
#include "telemetry/module_config.h"

namespace Signeta {

using Telemetry::LogLevel;
using Telemetry::OnOff;

namespace {

// Column order of the table; the header labels in buildTable follow it.
enum Column { NameColumn = 0, LoggingColumn, LevelColumn, TracingColumn, ButtonColumn };

QString onOffText(int value) {
    // Any value other than Telemetry::On shows as "Off".
    return value == Telemetry::On ? QStringLiteral("On") : QStringLiteral("Off");
}

OnOff onOffFromText(const QString& text) {
    // Likewise any text other than "On" is stored as Off.
    return text == QLatin1String("On") ? Telemetry::On : Telemetry::Off;
}

QString levelText(int level) {
    return QString::fromStdString(Telemetry::levelToString(level));
}

LogLevel levelFromText(const QString& text) {
    return Telemetry::levelFromString(text.toStdString());
}

const QStringList& onOffItems() {
    static const QStringList items{QStringLiteral("On"), QStringLiteral("Off")};
    return items;
}

// These texts must match levelToString's output exactly: selectText looks values up
// case-sensitively and throws std::out_of_range when one is missing.
const QStringList& levelItems() {
    static const QStringList items{QStringLiteral("DEBUG"), QStringLiteral("INFO"),
                                   QStringLiteral("WARN"), QStringLiteral("ERROR"),
                                   QStringLiteral("FATAL")};
    return items;
}

QLabel* nameLabel(const QString& text, QWidget* parent) {
    auto* label = new QLabel(text, parent);
    label->setContentsMargins(6, 0, 6, 0);
    return label;
}

// A combo box of the table that stores the chosen entry through `store`.
QComboBox* boundCombo(QTableWidget* table, const QStringList& items,
                      std::function<void(const QString&)> store) {
    auto* combo = new QComboBox(table);
    combo->addItems(items);
    combo->setSizePolicy(QSizePolicy::Maximum, QSizePolicy::Fixed);
    // The combo is also the connection's context, so the connection ends when the combo is
    // destroyed; exceptions from `store` go to reportErrors with the table as parent.
    QObject::connect(combo, &QComboBox::textActivated, combo,
                     [table, store = std::move(store)](const QString& text) {
                         reportErrors(table, [&] { store(text); });
                     });
    return combo;
}

QToolButton* rowButton(QTableWidget* table, const char* icon, const QString& toolTip) {
    auto* button = new QToolButton(table);
    button->setAutoRaise(true);
    button->setIcon(QIcon(QString::fromLatin1(icon)));
    button->setToolTip(toolTip);
    return button;
}

}  // namespace

// The layout is created on this page, so it becomes the page's layout and everything the build
// methods add stacks vertically.
TabModules::TabModules(QWidget* parent) : QWidget(parent), layout(new QVBoxLayout(this)) {}

void TabModules::buildSpecializationRow() {
    auto* row = new QHBoxLayout;
    layout->addLayout(row);
    row->addWidget(new QLabel(QStringLiteral("Specialization: "), this));

    auto* combo = new QComboBox(this);
    combo->setObjectName(QStringLiteral("specializationCombo"));
    combo->setMinimumWidth(200);
    // Known module names are offered, but the combo is editable so a typed name can be added too.
    for (const std::string& name : Telemetry::knownModules()) {
        combo->addItem(QString::fromStdString(name));
    }
    combo->setEditable(true);
    combo->setToolTip(
        QStringLiteral("Add a specialization for modules.\nThis allows to switch modules on/off to "
                       "reduce data collection impact."));
    combo->lineEdit()->setPlaceholderText(QStringLiteral("Type custom module or select..."));
    // Clearing the edit text leaves no name in the field, so the placeholder shows until the user
    // picks or types one.
    combo->setEditText(QString());
    combo->setSizeAdjustPolicy(QComboBox::AdjustToContents);
    row->addWidget(combo);
    row->addStretch();

    // The chosen or entered name goes to addSpecialization, which ignores a name already
    // configured.
    connect(combo, &QComboBox::textActivated, this,
            [this](const QString& name) { reportErrors(this, [&] { addSpecialization(name); }); });
}

void TabModules::buildTable() {
    // Load first: a malformed file then leaves no half-made table behind.
    Telemetry::moduleConfig();
    table = new QTableWidget(this);
    table->setObjectName(QStringLiteral("moduleTable"));
    table->setMinimumHeight(200);
    table->verticalHeader()->hide();
    table->setColumnCount(5);
    table->setHorizontalHeaderLabels({QStringLiteral("Module"), QStringLiteral("Logging"),
                                      QStringLiteral("Log Level"), QStringLiteral("Tracing"),
                                      QStringLiteral(" ")});
    QFont tableFont = table->font();
    tableFont.setPointSize(font().pointSize());
    table->setFont(tableFont);
    QFont headerFont = table->horizontalHeader()->font();
    headerFont.setBold(true);
    table->horizontalHeader()->setFont(headerFont);
    table->horizontalHeader()->setSectionResizeMode(QHeaderView::ResizeToContents);
    // Every column sizes to its contents except the module name, which takes the spare width.
    table->horizontalHeader()->setSectionResizeMode(NameColumn, QHeaderView::Stretch);

    // DEFAULT takes row 0, and addModuleRow always inserts at row 1, so loaded modules end up in
    // reverse order: modules a, b, c appear as DEFAULT, c, b, a.
    addDefaultRow();
    const auto count = static_cast<int>(Telemetry::moduleConfig().modules.size());
    for (int index = 0; index < count; ++index) {
        addModuleRow(moduleRow(index));
    }
    layout->addWidget(table);
}

void TabModules::addDefaultRow() {
    const int row = table->rowCount();
    table->insertRow(row);

    auto* label = nameLabel(QStringLiteral("DEFAULT"), table);
    // The DEFAULT row's combos write the global values, not a per-module entry.
    auto* logging = boundCombo(table, onOffItems(), [](const QString& text) {
        Telemetry::moduleConfig().globalLogging = onOffFromText(text);
    });
    auto* level = boundCombo(table, levelItems(), [](const QString& text) {
        Telemetry::moduleConfig().globalLogLevel = levelFromText(text);
    });
    auto* tracing = boundCombo(table, onOffItems(), [](const QString& text) {
        Telemetry::moduleConfig().globalTracing = onOffFromText(text);
    });
    for (QWidget* widget : std::initializer_list<QWidget*>{label, logging, level, tracing}) {
        QFont bold = widget->font();
        bold.setBold(true);
        widget->setFont(bold);
    }
    table->setCellWidget(row, NameColumn, label);
    table->setCellWidget(row, LoggingColumn, logging);
    table->setCellWidget(row, LevelColumn, level);
    table->setCellWidget(row, TracingColumn, tracing);
    // Row height comes from a combo's size hint so the cell widgets fit.
    table->setRowHeight(row, logging->sizeHint().height());
    table->setCellWidget(
        row, ButtonColumn,
        rowButton(table, ":/information.png",
                  QStringLiteral("Default or global values apply to all not explicitly listed and "
                                 "specialized modules below.")));

    // Selecting after creation writes nothing back, since setCurrentIndex does not emit
    // textActivated; a stored value with no matching entry makes selectText throw.
    const Telemetry::ModuleConfig& config = Telemetry::moduleConfig();
    selectText(logging, onOffText(config.globalLogging));
    selectText(level, levelText(config.globalLogLevel));
    selectText(tracing, onOffText(config.globalTracing));
}

void TabModules::addModuleRow(const ModuleRow& texts) {
    // Each new module row goes directly under DEFAULT, so the most recently added module is listed
    // first.
    constexpr int row = 1;
    table->insertRow(row);

    // Each lambda gets its own copy of the name, so a combo keeps writing to the same module key
    // for the life of its row.
    const std::string name = texts.name.toStdString();
    auto* logging = boundCombo(table, onOffItems(), [name](const QString& text) {
        Telemetry::moduleConfig().setModuleLogging(name, onOffFromText(text));
    });
    auto* level = boundCombo(table, levelItems(), [name](const QString& text) {
        Telemetry::moduleConfig().setModuleLogLevel(name, levelFromText(text));
    });
    auto* tracing = boundCombo(table, onOffItems(), [name](const QString& text) {
        Telemetry::moduleConfig().setModuleTracing(name, onOffFromText(text));
    });
    table->setCellWidget(row, NameColumn, nameLabel(texts.name, table));
    table->setCellWidget(row, LoggingColumn, logging);
    table->setCellWidget(row, LevelColumn, level);
    table->setCellWidget(row, TracingColumn, tracing);
    table->setRowHeight(row, logging->sizeHint().height());

    auto* remove = rowButton(table, ":/exit.png", QStringLiteral("Remove module."));
    // The button pointer is captured because rows shift as others are added or removed;
    // removeModule finds the current row by matching the button instead of trusting an index.
    connect(remove, &QToolButton::clicked, this, [this, name = texts.name, remove] {
        reportErrors(this, [&] { removeModule(name, remove); });
    });
    table->setCellWidget(row, ButtonColumn, remove);

    selectText(logging, texts.logging);
    selectText(level, texts.logLevel);
    selectText(tracing, texts.tracing);
}

void TabModules::addSpecialization(const QString& name) {
    Telemetry::ModuleConfig& config = Telemetry::moduleConfig();
    const std::string key = name.toStdString();
    // A name already configured is ignored: no second row and no change.
    if (config.modules.count(key) != 0) {
        return;
    }
    config.addModule(key);
    // The texts given here must be entries of the combo lists, or selectText throws.
    addModuleRow({name, QStringLiteral("Off"), QStringLiteral("FATAL"), QStringLiteral("Off")});
}

void TabModules::removeModule(const QString& name, QToolButton* button) {
    // Linear search over the rows; if the button is no longer in the table, nothing is removed.
    for (int row = 0; row < table->rowCount(); ++row) {
        if (table->cellWidget(row, ButtonColumn) == button) {
            Telemetry::moduleConfig().removeModule(name.toStdString());
            // The row is removed only after the configuration change, so a throw from removeModule
            // leaves the row in place.
            table->removeRow(row);
            return;
        }
    }
}

ModuleRow TabModules::moduleRow(int index) {
    // std::next walks the container, so the lookup is linear in the index and follows its
    // iteration order.
    const auto& modules = Telemetry::moduleConfig().modules;
    if (index < 0 || static_cast<std::size_t>(index) >= modules.size()) {
        // Example: index 3 with three modules throws "Module with index=3 not found.".
        throw std::out_of_range("Module with index=" + std::to_string(index) + " not found.");
    }
    const auto& [name, settings] = *std::next(modules.begin(), index);
    return {QString::fromStdString(name), onOffText(settings.logging), levelText(settings.loglevel),
            onOffText(settings.tracing)};
}

void TabModules::selectText(QComboBox* combo, const QString& text) {
    // The match is exact and case-sensitive, so "info" does not match "INFO" and throws.
    const int index = combo->findText(text, Qt::MatchExactly | Qt::MatchCaseSensitive);
    if (index < 0) {
        throw std::out_of_range("Value \"" + text.toStdString() + "\" not found.");
    }
    combo->setCurrentIndex(index);
}

void TabModules::buildExportFileRows() {
    auto* grid = new QGridLayout;
    layout->addLayout(grid);
    // The ids name the file exporter components whose paths these rows show and set.
    addExportFileRow(grid, 0, QStringLiteral("Log file: "), "file/logs",
                     QStringLiteral("Select Log File"),
                     QStringLiteral("Text Files (*.log);;All Files (*.*)"));
    addExportFileRow(grid, 1, QStringLiteral("Trace file: "), "file/traces",
                     QStringLiteral("Select Trace File"),
                     QStringLiteral("Text Files (*.trace);;All Files (*.*)"));
}

void TabModules::addExportFileRow(QGridLayout* grid, int row, const QString& label,
                                  const char* componentId, const QString& caption,
                                  const QString& filter) {
    const std::string id = componentId;
    // Reads the component's exportPath on each call, so the dialog starts from the latest stored
    // path; a component without one gives an empty string.
    auto currentPath = [id]() -> QString {
        const Telemetry::ComponentList& list = Telemetry::collectorComponents();
        const Telemetry::CollectorComponent& component = list.at(Telemetry::findComponent(id));
        return component.exportPath ? QString::fromStdString(*component.exportPath) : QString();
    };

    auto* edit = new QLineEdit(currentPath(), this);
    edit->setObjectName(QString::fromLatin1(componentId) + QStringLiteral("Edit"));
    // Read-only: the path changes only through the browse button, which also stores it in the
    // component list.
    edit->setReadOnly(true);
    auto* browse = new QPushButton(QStringLiteral("..."), this);
    browse->setObjectName(QString::fromLatin1(componentId) + QStringLiteral("Button"));
    grid->addWidget(new QLabel(label, this), row, 0);
    grid->addWidget(edit, row, 1);
    grid->addWidget(browse, row, 2);

    connect(browse, &QPushButton::clicked, this, [this, id, edit, caption, filter, currentPath] {
        reportErrors(this, [&] {
            QString start = currentPath();
            if (start.isEmpty()) {
                // With no stored path the dialog starts in the home directory.
                start = QDir::homePath();
            }
            const QString chosen = askSaveFileName(this, caption, start, filter);
            // A cancelled dialog returns an empty name, which leaves the stored path and the field
            // unchanged.
            if (chosen.isEmpty()) {
                return;
            }
            // The path is stored before the field is updated, so if storing throws the field keeps
            // showing the old path.
            Telemetry::setComponentPath(id, chosen.toStdString());
            edit->setText(chosen);
        });
    });
}

}  // namespace Signeta

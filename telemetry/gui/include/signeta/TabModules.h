#pragma once

#include <QString>
#include <QWidget>

class QComboBox;
class QGridLayout;
class QTableWidget;
class QToolButton;
class QVBoxLayout;

namespace Signeta {

// The texts of one module row, in the table's column order.
struct ModuleRow {
    QString name;
    QString logging;
    QString logLevel;
    QString tracing;
};

// The "Modules" tab: global and per-module logging and tracing, the
// specialisation chooser and the export files of the file exporters. Every
// change goes straight into the process-wide configuration.
class TabModules : public QWidget {
public:
    explicit TabModules(QWidget* parent);

    // The building steps, run by the main window in this order; their
    // exceptions (a malformed configuration) propagate to it.
    void buildSpecializationRow();
    void buildTable();
    void buildExportFileRows();

    // The texts of the module at `index` in name order; std::out_of_range
    // "Module with index=<index> not found." beyond the end.
    static ModuleRow moduleRow(int index);

    // Makes the item with exactly this text current; std::out_of_range
    // "Value "<text>" not found." when there is none.
    static void selectText(QComboBox* combo, const QString& text);

private:
    void addSpecialization(const QString& name);
    void addDefaultRow();
    void addModuleRow(const ModuleRow& row);
    void removeModule(const QString& name, QToolButton* button);
    void addExportFileRow(QGridLayout* grid, int row, const QString& label, const char* componentId,
                          const QString& caption, const QString& filter);

    QVBoxLayout* layout = nullptr;
    QTableWidget* table = nullptr;
};

}  // namespace Signeta

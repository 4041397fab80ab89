/*
 * Tab page with two groups, Logs and Traces, each holding a receiver row and an exporter row.
 * Every row is a combo box offering two collector component ids of one trait. The combo starts on
 * whichever id is active, and picking an entry makes it the only active component of that trait in
 * the shared collector component list.
 */
#include "signeta/TabComponents.h"

#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QLabel>
#include <QVBoxLayout>
#include <array>

#include "signeta/error_box.h"
#include "telemetry/collector_config.h"

namespace Signeta {
namespace {

struct Choice {
    const char* label;
    std::array<const char*, 2> ids;
    Telemetry::ComponentTrait trait;
};

// Only one component per trait is active: the chosen one.
void choose(Telemetry::ComponentTrait trait, const std::string& id) {
    // Every component of the trait is switched off, the chosen one included, before the chosen id
    // is switched on.
    Telemetry::ComponentList& list = Telemetry::collectorComponents();
    for (const Telemetry::CollectorComponent& component : list) {
        if (component.trait == trait) {
            Telemetry::setComponentActive(component.id, false);
        }
    }
    Telemetry::setComponentActive(id, true);
}

bool isActive(const char* id) {
    const Telemetry::CollectorComponent component =
        Telemetry::collectorComponents().at(Telemetry::findComponent(id));
    return component.active;
}

}  // namespace

TabComponents::TabComponents(QWidget* parent) : QWidget(parent) {
    // Touches the component list before any widget exists, so a failure to obtain it throws from
    // the constructor with nothing built yet.
    Telemetry::collectorComponents();
    auto* layout = new QVBoxLayout(this);

    const auto addGroup = [this, layout](const QString& title, const std::array<Choice, 2>& rows) {
        auto* group = new QGroupBox(title, this);
        auto* grid = new QGridLayout(group);
        for (int row = 0; row < 2; ++row) {
            const Choice& choice = rows[row];
            auto* combo = new QComboBox(this);
            // Names come from the first id, e.g. "otlpjsonfile/logsCombo", so each of the four
            // combos can be found by name.
            combo->setObjectName(QString::fromLatin1(choice.ids[0]) + QStringLiteral("Combo"));
            combo->addItem(QString::fromLatin1(choice.ids[0]));
            combo->addItem(QString::fromLatin1(choice.ids[1]));
            // If neither id is active, the combo keeps showing its first entry.
            if (isActive(choice.ids[0])) {
                combo->setCurrentIndex(0);
            } else if (isActive(choice.ids[1])) {
                combo->setCurrentIndex(1);
            }
            grid->addWidget(new QLabel(QString::fromLatin1(choice.label), group), row, 0);
            grid->addWidget(combo, row, 1);
            const Telemetry::ComponentTrait trait = choice.trait;
            // textActivated fires only on a user choice, not on the setCurrentIndex calls above,
            // so building the page changes no configuration.
            connect(combo, &QComboBox::textActivated, this, [this, trait](const QString& id) {
                reportErrors(this, [&] { choose(trait, id.toStdString()); });
            });
        }
        layout->addWidget(group);
    };

    addGroup(QStringLiteral("Logs"),
             {{{"Receiver: ", {"otlpjsonfile/logs", "zrlogs"}, Telemetry::LogsReceiver},
               {"Exporter: ", {"otlp/logs", "file/logs"}, Telemetry::LogsExporter}}});
    addGroup(QStringLiteral("Traces"),
             {{{"Receiver: ", {"otlpjsonfile/traces", "zrtraces"}, Telemetry::TracesReceiver},
               {"Exporter: ", {"otlp/traces", "file/traces"}, Telemetry::TracesExporter}}});
}

}  // namespace Signeta

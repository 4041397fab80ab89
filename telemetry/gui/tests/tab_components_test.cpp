/*
 * Tests the components tab. Its four combo boxes each choose between two collector components and
 * show the active one, and a choice changes the process-wide active flags. Cases compare all flags
 * before and after each choice, so any unintended change also fails.
 */
#include <gtest/gtest.h>

#include <QComboBox>
#include <QGroupBox>
#include <QLabel>

#include "signeta/MainWindow.h"
#include "signeta_test_support.h"
#include "telemetry/collector_config.h"

using namespace Signeta;
using namespace Signeta::Test;

namespace {

// Both logs exporters active, no traces receiver active.
const char* const kMixedPipelines = R"(exporters:
  file/logs:
    path: /var/tmp/logs.log
receivers:
  zrlogs:
service:
  pipelines:
    logs:
      exporters: [file/logs, otlp/logs]
      receivers: [zrlogs]
    traces:
      exporters: [file/traces]
      receivers: []
)";

// Snapshot of every component's active flag keyed by id, so whole maps can be compared at once.
std::map<std::string, bool> activeFlags() {
    std::map<std::string, bool> flags;
    for (const auto& component : Telemetry::collectorComponents()) {
        flags[component.id] = component.active;
    }
    return flags;
}

class ComponentsTab : public ConfigurationCase {
protected:
    // Each box is named after the first component it offers plus "Combo"; a missing box records a
    // failure and returns null.
    QComboBox* box(const char* firstId) {
        auto* combo = window->findChild<QComboBox*>(QString(firstId) + "Combo");
        EXPECT_NE(combo, nullptr) << firstId;
        return combo;
    }
};

}  // namespace

TEST_F(ComponentsTab, DefaultsShowTheActiveComponentOfEachChoice) {
    buildWindow();

    struct Expected {
        const char* firstId;
        const char* secondId;
        const char* shown;
    };
    // With the default configuration, the second entry of each pair is the active one.
    for (const Expected& e : {Expected{"otlpjsonfile/logs", "zrlogs", "zrlogs"},
                              Expected{"otlp/logs", "file/logs", "file/logs"},
                              Expected{"otlpjsonfile/traces", "zrtraces", "zrtraces"},
                              Expected{"otlp/traces", "file/traces", "file/traces"}}) {
        QComboBox* combo = box(e.firstId);
        ASSERT_NE(combo, nullptr);
        ASSERT_EQ(combo->count(), 2);
        EXPECT_EQ(combo->itemText(0), e.firstId);
        EXPECT_EQ(combo->itemText(1), e.secondId);
        EXPECT_EQ(combo->currentText(), e.shown);
    }

    QStringList groups;
    for (auto* group : window->findChildren<QGroupBox*>()) {
        groups << group->title();
        QStringList labels;
        for (auto* label : group->findChildren<QLabel*>()) {
            labels << label->text();
        }
        // Every group holds exactly one receiver label and one exporter label, in that order.
        EXPECT_EQ(labels, QStringList({"Receiver: ", "Exporter: "}));
    }
    EXPECT_EQ(groups, QStringList({"Logs", "Traces"}));
}

TEST_F(ComponentsTab, ChoosingMakesTheChosenComponentTheOnlyActiveOfItsTrait) {
    buildWindow({{"ZROTelColConf.yaml", kMixedPipelines}});

    // Both logs exporters active: the first one is shown.
    EXPECT_EQ(box("otlp/logs")->currentText(), "otlp/logs");
    // No traces receiver active: the first one is shown, nothing is switched.
    EXPECT_EQ(box("otlpjsonfile/traces")->currentText(), "otlpjsonfile/traces");
    // The starting flags, read after loading the mixed file; each step then changes only the ids
    // it lists.
    std::map<std::string, bool> expected = activeFlags();
    EXPECT_FALSE(expected.at("otlpjsonfile/traces"));
    EXPECT_FALSE(expected.at("zrtraces"));

    const struct {
        const char* box;
        const char* choice;
        std::map<std::string, bool> changes;
    } steps[] = {
        {"otlp/logs", "file/logs", {{"otlp/logs", false}}},
        {"otlpjsonfile/logs",
         "otlpjsonfile/logs",
         {{"zrlogs", false}, {"otlpjsonfile/logs", true}}},
        // Choosing the entry already shown activates it.
        {"otlpjsonfile/traces", "otlpjsonfile/traces", {{"otlpjsonfile/traces", true}}},
        {"otlp/traces", "otlp/traces", {{"file/traces", false}, {"otlp/traces", true}}},
    };
    // Worked example for the first step: both logs exporters start active, and choosing file/logs
    // in the otlp/logs box deactivates otlp/logs while file/logs stays active, so only otlp/logs
    // changes.
    for (const auto& step : steps) {
        choose(box(step.box), step.choice);
        for (const auto& [id, active] : step.changes) {
            expected[id] = active;
        }
        // The step's box and choice label a failure.
        EXPECT_EQ(activeFlags(), expected) << step.box << " -> " << step.choice;
    }
}

/*
 * Bottom row of the window, with one button that saves both configuration files and one that
 * starts or stops the collector as a child process. The collector's output goes to a text view
 * that appears when there is something to show. Checking the Start button saves and launches a
 * SubProcess, unchecking it destroys it, and a timer polls every 100 ms for new output and for the
 * child's end. `collector` owns the running process; every path that ends it also stops the timer
 * and restores the idle look.
 */
#include "signeta/TelemetryButtons.h"

#include <QDateTime>
#include <QFontDatabase>
#include <QHBoxLayout>
#include <QPushButton>
#include <QSignalBlocker>
#include <QTextEdit>
#include <QTimer>
#include <QVBoxLayout>
#include <stdexcept>

#include "signeta/error_box.h"
#include "signeta/output_view.h"
#include "telemetry/collector_config.h"
#include "telemetry/module_config.h"
#include "telemetry/paths.h"
#include "telemetry/subprocess.h"

namespace Signeta {
namespace {

constexpr int kButtonPointSize = 14;
constexpr int kPollIntervalMs = 100;
constexpr int kOutputLines = 10;

QString fromPath(const std::filesystem::path& path) {
    return QString::fromStdString(path.string());
}

void setPointSize(QWidget* widget, int pointSize) {
    QFont font = widget->font();
    font.setPointSize(pointSize);
    widget->setFont(font);
}

}  // namespace

TelemetryButtons::TelemetryButtons(QWidget* parent) : QWidget(parent) {
    auto* layout = new QVBoxLayout(this);
    auto* buttons = new QHBoxLayout;
    layout->addLayout(buttons);

    saveButton =
        new QPushButton(QIcon(QStringLiteral(":/save.png")), QStringLiteral(" Save"), this);
    saveButton->setObjectName(QStringLiteral("saveButton"));
    saveButton->setToolTip(QStringLiteral("modules configuration file: ") +
                           fromPath(Telemetry::moduleConfigPath()) +
                           QStringLiteral("\ncomponents configuration file: ") +
                           fromPath(Telemetry::collectorConfigPath()));
    setPointSize(saveButton, kButtonPointSize);
    connect(saveButton, &QPushButton::clicked, this,
            [this] { reportErrors(this, [this] { save(); }); });
    buttons->addWidget(saveButton);

    startButton = new QPushButton(this);
    startButton->setObjectName(QStringLiteral("startButton"));
    startButton->setToolTip(
        QStringLiteral("Please start/restart your application after starting the collector."));
    setPointSize(startButton, kButtonPointSize);
    startButton->setCheckable(true);
    // showIdle needs startButton to exist, so it runs right after the button is created.
    showIdle();
    buttons->addWidget(startButton);

    pollTimer = new QTimer(this);
    pollTimer->setObjectName(QStringLiteral("pollTimer"));

    outputView = new QTextEdit(this);
    outputView->setObjectName(QStringLiteral("outputView"));
    outputView->setLineWrapMode(QTextEdit::NoWrap);
    outputView->setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    outputView->setReadOnly(true);
    outputView->setAcceptRichText(false);
    outputView->setFont(QFontDatabase::systemFont(QFontDatabase::FixedFont));
    // Room for several collector lines: the window grows when the view appears.
    outputView->setMinimumHeight(outputView->fontMetrics().lineSpacing() * kOutputLines +
                                 2 * outputView->frameWidth());
    outputView->hide();
    layout->addWidget(outputView);

    // toggled fires on every change of the checked state, including setChecked calls from code;
    // the places that reset the button without wanting stop() block its signals first.
    connect(startButton, &QPushButton::toggled, this, [this](bool checked) {
        if (checked) {
            start();
        } else {
            stop();
        }
    });
    connect(pollTimer, &QTimer::timeout, this, [this] { poll(); });
}

TelemetryButtons::~TelemetryButtons() {
    // Stops polling and destroys the SubProcess, whose destructor ends the collector along with
    // this widget.
    pollTimer->stop();
    showIdle();
    collector.reset();
}

void TelemetryButtons::save() {
    // Each configuration is obtained before its save call; a throw from any step stops the rest,
    // and both callers run save inside reportErrors.
    Telemetry::moduleConfig();
    Telemetry::saveModuleConfig();
    Telemetry::collectorComponents();
    Telemetry::saveCollectorConfig();
}

void TelemetryButtons::start() {
    outputView->clear();

    std::vector<std::string> arguments;
    // Saving first means the collector reads the configuration currently shown; if saving or
    // building the paths throws, reportErrors returns false and nothing is launched.
    const bool prepared = reportErrors(this, [this, &arguments] {
        save();
        // Both paths are quoted so blanks in them stay inside one argument.
        arguments = {"\"" + Telemetry::collectorExecutablePath().string() + "\"", "--config",
                     "\"" + Telemetry::collectorConfigPath().string() + "\""};
    });
    if (!prepared) {
        // Nothing was started: back to idle without running Stop again.
        const QSignalBlocker blocker(startButton);
        startButton->setChecked(false);
        showIdle();
        return;
    }

    std::unique_ptr<Telemetry::SubProcess> started;
    try {
        started = std::make_unique<Telemetry::SubProcess>(arguments);
    } catch (const std::exception& e) {
        // The button stays checked with its idle look; the next click runs Stop.
        outputView->show();
        appendPlainParagraph(*outputView, QString::fromLocal8Bit(e.what()));
        return;
    }
    // Any previous collector is destroyed only once the new process has started; a failed start
    // leaves `collector` untouched.
    collector.reset();
    collector = std::move(started);
    pollTimer->start(kPollIntervalMs);
    showRunning();
}

void TelemetryButtons::stop() {
    pollTimer->stop();
    collector.reset();
    showIdle();
}

void TelemetryButtons::poll() {
    if (!collector) {
        return;
    }
    // Output is read before the status check, so lines written just before the child exits are
    // still shown.
    const std::string output = collector->readOutput();
    if (!output.empty()) {
        outputView->show();
        appendPlainParagraph(*outputView, QString::fromStdString(output));
        // New output also shows, raises and activates the top-level window.
        QWidget* top = window();
        top->show();
        top->raise();
        top->activateWindow();
    }

    // A collector without a process handle is handled like one that has ended.
    if (!collector->hasProcessHandle()) {
        endCollector();
        return;
    }
    const std::optional<std::uint32_t> code = collector->exitCode();
    // A missing exit code means the status query failed: the collector is dropped, the button is
    // reset without running stop(), and an error box is shown.
    if (!code) {
        pollTimer->stop();
        collector.reset();
        const QSignalBlocker blocker(startButton);
        startButton->setChecked(false);
        showIdle();
        showErrorBox(QStringLiteral("failed to get process status"), this);
        return;
    }
    // Any code other than kStillActive, 0 included, counts as an unexpected end, since a user stop
    // goes through stop() and never reaches here.
    if (*code != Telemetry::kStillActive) {
        endCollector();
    }
}

void TelemetryButtons::endCollector() {
    pollTimer->stop();
    collector.reset();
    showIdle();
    // This setChecked has no blocker, so toggled runs stop(), which finds no collector and only
    // repeats the idle steps.
    startButton->setChecked(false);
    // The message is stamped with ISO date and time in milliseconds and separated by tabs, in the
    // shape of a log line.
    const QString now = QDateTime::currentDateTime().toString(Qt::ISODateWithMs);
    appendPlainParagraph(
        *outputView,
        now + QStringLiteral("\terror\tzrotelcol\tZROtelCollector unexpectedly terminated."));
}

void TelemetryButtons::showIdle() {
    startButton->setText(QStringLiteral(" Start"));
    startButton->setIcon(QIcon(QStringLiteral(":/grabStart.png")));
}

void TelemetryButtons::showRunning() {
    startButton->setText(QStringLiteral(" Stop"));
    startButton->setIcon(QIcon(QStringLiteral(":/grabStop.png")));
}

}  // namespace Signeta

#pragma once

#include <QWidget>
#include <memory>

class QPushButton;
class QTextEdit;
class QTimer;

namespace Telemetry {
class SubProcess;
}

namespace Signeta {

// The bar below the tabs: Save writes both configuration files, Start/Stop
// runs the collector and shows what it writes.
class TelemetryButtons : public QWidget {
public:
    explicit TelemetryButtons(QWidget* parent);
    ~TelemetryButtons() override;

private:
    void save();
    void start();
    void stop();
    void poll();
    void endCollector();
    void showIdle();
    void showRunning();

    QPushButton* saveButton = nullptr;
    QPushButton* startButton = nullptr;
    std::unique_ptr<Telemetry::SubProcess> collector;
    QTimer* pollTimer = nullptr;
    QTextEdit* outputView = nullptr;
};

}  // namespace Signeta

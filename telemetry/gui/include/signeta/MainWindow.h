#pragma once

#include <QMainWindow>

namespace Signeta {

// The Signeta window: the "Modules" and "OTelCol Components" tabs above the
// Save and Start/Stop bar. Built entirely by the constructor; a failure while
// building shows the error box and leaves the window as far as it got.
class MainWindow : public QMainWindow {
public:
    MainWindow();
};

}  // namespace Signeta

// The application object the widgets and the models need.
#include <gtest/gtest.h>

#include <QApplication>

#include "zrb/ui/qml_registration.h"

int main(int argc, char** argv) {
    ::testing::InitGoogleTest(&argc, argv);
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM") && qEnvironmentVariableIsEmpty("DISPLAY")) {
        qputenv("QT_QPA_PLATFORM", "offscreen");
    }
    QApplication app(argc, argv);
    Zrb::UI::RegisterQmlTypes();
    return RUN_ALL_TESTS();
}

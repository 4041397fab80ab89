// The application object the items need, and the QML types they register.
#include <gtest/gtest.h>

#include <QGuiApplication>

#include "zrb/ui/qml_registration.h"

int main(int argc, char** argv) {
    ::testing::InitGoogleTest(&argc, argv);
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM") && qEnvironmentVariableIsEmpty("DISPLAY")) {
        qputenv("QT_QPA_PLATFORM", "offscreen");
    }
    QGuiApplication app(argc, argv);
    Zrb::UI::RegisterQmlTypes();
    return RUN_ALL_TESTS();
}

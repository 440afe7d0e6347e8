// GoogleTest inside a Qt application on the offscreen platform, so that the
// tests drive real widgets without a display.

#include <gtest/gtest.h>

#include "ui/Application.h"

int main(int argc, char** argv) {
    // Also when the test list is read at build time, outside CTest.
    if (!qEnvironmentVariableIsSet("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    // The program's own application object, with its error report.
    TApplication application(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}

// GoogleTest inside a Qt application on the offscreen platform, so that the
// tests drive real widgets without a display.

#include <gtest/gtest.h>

#include "FakePreviewServer.h"
#include "ui/Application.h"
#include "ui/PreviewServer.h"

int main(int argc, char** argv) {
    // The windows' previews start this program as their child, as the
    // window program starts itself.
    if (const std::optional<int> served = PreviewServerMain(argc, argv)) return *served;
    if (const std::optional<int> served = FakePreviewServerMain(argc, argv)) return *served;
    // Also when the test list is read at build time, outside CTest.
    if (!qEnvironmentVariableIsSet("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    // The program's own application object, with its error report.
    TApplication application(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}

// The window program: the main window, then the progress dialog (hidden),
// then the message loop until the main window closes. An optional FILE
// argument is opened once the window is up, as if it had been dropped.
// --help and --version answer before Qt is started, so that they need no
// display. Started with the preview argument, it is instead the child that
// draws the range dialog's previews.

#include <QTimer>

#include <cstdio>
#include <cstring>
#include <optional>

#include "platform/Console.h"
#include "ui/Application.h"
#include "ui/PreviewServer.h"
#include "ui/Settings.h"
#include "ui/frm_Main.h"
#include "ui/frm_Prog.h"

namespace {

constexpr const char* kHelp =
    "Usage: pdf-excisor [FILE]\n"
    "Open the window that writes a copy of a PDF file without a range of its pages.\n"
    "FILE is opened at start, as if it had been dropped on the window.\n"
    "\n"
    "  -h, --help     print this help and exit\n"
    "      --version  print the version and exit\n"
    "\n"
    "The same engine runs without a window as pdf-excisor-cli.\n";

// 0 or 1 when argv asks for the help or the version (the exit code), -1
// otherwise.
int AnswerWithoutWindow(int argc, char** argv) {
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--") == 0) break;
        if (std::strcmp(argv[i], "--help") == 0 || std::strcmp(argv[i], "-h") == 0)
            return std::fputs(kHelp, stdout) >= 0 && std::fflush(stdout) == 0 ? 0 : 1;
        if (std::strcmp(argv[i], "--version") == 0)
            return std::printf("pdf-excisor %s\n", PDFEX_VERSION) > 0 && std::fflush(stdout) == 0
                       ? 0
                       : 1;
    }
    return -1;
}

}  // namespace

int main(int argc, char** argv) {
    if (const int answered = AnswerWithoutWindow(argc, argv); answered >= 0) return answered;
    // The same program draws the range dialog's previews as a child process.
    if (const std::optional<int> served = PreviewServerMain(argc, argv)) return *served;
    // Taken before the window exists, so that logging out at any moment ends
    // the program through the window.
    const TStopRequests stopRequests;
    TApplication application(argc, argv);
    TfrmMain frmMain(DefaultSettingsFile());
    TfrmProg frmProg(frmMain);
    frmMain.AttachProgressDialog(frmProg);
    frmMain.WatchStopRequests(stopRequests);
    // The main window's closing ends the program, whatever other window is up.
    QObject::connect(&frmMain, &TfrmMain::Closed, &application, &QCoreApplication::quit,
                     Qt::QueuedConnection);
    frmMain.show();
    QTimer::singleShot(0, &frmMain,
                       [&frmMain] { frmMain.OpenStartupFile(QCoreApplication::arguments()); });
    return application.exec();
}

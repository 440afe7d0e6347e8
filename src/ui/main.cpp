// The window program: the main window, then the progress dialog (hidden),
// then the message loop until the main window closes. An optional FILE
// argument is opened once the window is up, as if it had been dropped.
// Started with the preview argument, it is instead the child that draws the
// range dialog's previews.

#include <QTimer>

#include "platform/Console.h"
#include "ui/Application.h"
#include "ui/PreviewServer.h"
#include "ui/Settings.h"
#include "ui/frm_Main.h"
#include "ui/frm_Prog.h"

int main(int argc, char** argv) {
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

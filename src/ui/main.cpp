// The window program: the main window, then the progress dialog (hidden),
// then the message loop until the main window closes. An optional FILE
// argument is opened once the window is up, as if it had been dropped.

#include <QTimer>

#include "ui/Application.h"
#include "ui/Settings.h"
#include "ui/frm_Main.h"
#include "ui/frm_Prog.h"

int main(int argc, char** argv) {
    TApplication application(argc, argv);
    TfrmMain frmMain(DefaultSettingsFile());
    TfrmProg frmProg(frmMain);
    frmMain.AttachProgressDialog(frmProg);
    // The main window's closing ends the program, whatever other window is up.
    QObject::connect(&frmMain, &TfrmMain::Closed, &application, &QCoreApplication::quit,
                     Qt::QueuedConnection);
    frmMain.show();
    QTimer::singleShot(0, &frmMain,
                       [&frmMain] { frmMain.OpenStartupFile(QCoreApplication::arguments()); });
    return application.exec();
}

// The window program: the main window, then the progress dialog (hidden),
// then the message loop until the main window closes. No arguments are read.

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
    return application.exec();
}

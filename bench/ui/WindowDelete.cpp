// One deletion run through the window, as a user does it: open the file,
// press the delete button, answer the range and save dialogs, and let the
// writer run under the progress dialog. Prints the seconds spent opening and
// writing, so that the script can set them beside the command line's run.
//
//   pdf-excisor-window-bench IN FIRST LAST OUT

#include <QApplication>
#include <QElapsedTimer>
#include <QLineEdit>
#include <QTemporaryDir>
#include <QTimer>
#include <cstdio>

#include "ui/Application.h"
#include "ui/PreviewServer.h"
#include "ui/frm_Main.h"
#include "ui/frm_Page.h"
#include "ui/frm_Prog.h"

namespace {

// Fills in the range dialog and presses OK as soon as it is up.
void AnswerRangeDialog(QTimer& poll, const QString& first, const QString& last) {
    poll.setInterval(0);
    QObject::connect(&poll, &QTimer::timeout, [&poll, first, last] {
        auto* page = qobject_cast<TfrmPage*>(QApplication::activeModalWidget());
        if (page == nullptr || !page->isVisible()) return;
        poll.stop();
        page->Edit1->setText(first);
        page->Edit2->setText(last);
        page->Button1Click();
    });
    poll.start();
}

}  // namespace

int main(int argc, char** argv) {
    // The range dialog's previews start this program as their child.
    if (const std::optional<int> served = PreviewServerMain(argc, argv)) return *served;
    TApplication application(argc, argv);
    const QStringList args = QCoreApplication::arguments();
    if (args.size() != 5) {
        std::fprintf(stderr, "usage: %s IN FIRST LAST OUT\n", argv[0]);
        return 2;
    }
    const QTemporaryDir settings;
    TfrmMain window(settings.filePath(QStringLiteral("bench.ini")));
    TfrmProg progress(window);
    window.AttachProgressDialog(progress);
    QString error;
    window.ErrorBox = [&error](QWidget*, const QString& text) { error = text; };
    QElapsedTimer clock;
    qint64 writeStart = 0;
    window.SaveDialog->Chooser = [&](const TFileDialog&) -> std::optional<QString> {
        writeStart = clock.nsecsElapsed();
        return args[4];
    };
    window.show();
    QCoreApplication::processEvents();

    clock.start();
    window.OpenDocument(args[1]);
    const qint64 opened = clock.nsecsElapsed();
    if (!window.SpeedButton3->isEnabled()) {
        std::fprintf(stderr, "the window did not take %s\n", qPrintable(args[1]));
        return 1;
    }
    QTimer poll;
    AnswerRangeDialog(poll, args[2], args[3]);
    window.SpeedButton3Click();
    const qint64 written = clock.nsecsElapsed() - writeStart;
    if (!error.isEmpty()) {
        std::fprintf(stderr, "%s\n", qPrintable(error));
        return 1;
    }
    std::printf("open %.3f write %.3f open+write %.3f\n", opened / 1e9, written / 1e9,
                (opened + written) / 1e9);
    return 0;
}

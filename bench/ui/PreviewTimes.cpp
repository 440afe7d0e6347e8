// How quickly the range dialog comes up and shows its previews on a large
// file, and how long the user-interface thread ever stalls meanwhile. Opens
// the file, presses the delete button, puts FIRST and LAST into the fields,
// waits for the previews, then moves the range by ten pages and waits
// again, and cancels.
//
//   pdf-excisor-preview-bench IN FIRST LAST

#include <QApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QLineEdit>
#include <QTemporaryDir>
#include <QTimer>
#include <cstdio>

#include "ui/Application.h"
#include "ui/PreviewFrame.h"
#include "ui/PreviewServer.h"
#include "ui/frm_Main.h"
#include "ui/frm_Page.h"
#include "ui/frm_Prog.h"

namespace {

bool PreviewsSettled(const TfrmPage& page) {
    for (const TPreviewFrame* frame :
         {page.PreviewBefore, page.PreviewFirst, page.PreviewLast, page.PreviewAfter}) {
        if (!frame->isHidden() && frame->State() == TPreviewFrame::TState::Waiting) return false;
        if (!frame->isHidden() && frame->State() == TPreviewFrame::TState::Empty) return false;
    }
    return true;
}

// Peak resident memory of this process in megabytes.
double PeakMegabytes() {
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly)) return 0;
    for (const QByteArray& line : status.readAll().split('\n')) {
        if (line.startsWith("VmHWM:"))
            return line.mid(6).trimmed().split(' ').value(0).toDouble() / 1024;
    }
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    // The range dialog's previews start this program as their child.
    if (const std::optional<int> served = PreviewServerMain(argc, argv)) return *served;
    TApplication application(argc, argv);
    const QStringList args = QCoreApplication::arguments();
    if (args.size() != 4) {
        std::fprintf(stderr, "usage: %s IN FIRST LAST\n", argv[0]);
        return 2;
    }
    const int first = args[2].toInt();
    const int last = args[3].toInt();
    const QTemporaryDir settings;
    TfrmMain window(settings.filePath(QStringLiteral("bench.ini")));
    TfrmProg progress(window);
    window.AttachProgressDialog(progress);
    window.show();
    window.OpenDocument(args[1]);
    if (!window.SpeedButton3->isEnabled()) {
        std::fprintf(stderr, "the window did not take %s\n", qPrintable(args[1]));
        return 1;
    }

    // The longest time between two turns of the event loop.
    QElapsedTimer sinceTick;
    qint64 longestStall = 0;
    QTimer ticks;
    ticks.setInterval(5);
    QObject::connect(&ticks, &QTimer::timeout, [&] {
        if (sinceTick.isValid()) longestStall = std::max(longestStall, sinceTick.elapsed());
        sinceTick.start();
    });

    QElapsedTimer clock;
    qint64 shown = -1, firstPreviews = -1, changedPreviews = -1, changedAt = -1;
    QTimer poll;
    poll.setInterval(1);
    QObject::connect(&poll, &QTimer::timeout, [&] {
        auto* page = qobject_cast<TfrmPage*>(QApplication::activeModalWidget());
        if (page == nullptr || !page->isVisible()) return;
        if (shown < 0) {
            shown = clock.elapsed();
            page->Edit1->setText(QString::number(first));
            page->Edit2->setText(QString::number(last));
        } else if (firstPreviews < 0 && page->PreviewFirst->Page() == first &&
                   PreviewsSettled(*page)) {
            firstPreviews = clock.elapsed();
            changedAt = clock.elapsed();
            page->Edit1->setText(QString::number(first + 10));
            page->Edit2->setText(QString::number(last + 10));
        } else if (firstPreviews >= 0 && page->PreviewFirst->Page() == first + 10 &&
                   PreviewsSettled(*page)) {
            changedPreviews = clock.elapsed() - changedAt;
            poll.stop();
            page->Button2Click();
        } else if (clock.elapsed() > 60000) {
            poll.stop();
            page->Button2Click();
        }
    });
    ticks.start();
    poll.start();
    clock.start();
    window.SpeedButton3Click();
    std::printf(
        "dialog shown %.3f s, previews %.3f s, after a change %.3f s (each with the "
        "150 ms typing pause), longest stall %lld ms, peak %.0f MB\n",
        shown / 1e3, firstPreviews / 1e3, changedPreviews / 1e3,
        static_cast<long long>(longestStall), PeakMegabytes());
    return changedPreviews >= 0 ? 0 : 1;
}

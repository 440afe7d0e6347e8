#pragma once
// Pictures of single pages of the open file for the range dialog, drawn in a
// child process (PreviewServer.h) so that the window never waits for them:
// the child loads the document, draws only the pages asked for, each at the
// size it is shown, and what was drawn is kept by page number and size. A
// child whose work is no longer wanted, or that takes too long, is killed,
// never waited for.

#include <QByteArray>
#include <QElapsedTimer>
#include <QImage>
#include <QObject>
#include <QSize>
#include <QString>
#include <QStringList>
#include <QTimer>
#include <cstdint>
#include <deque>
#include <memory>
#include <optional>
#include <unordered_map>
#include <vector>

#include "platform/FileIdentity.h"

class QProcess;

// How the child is started and how long it may take.
struct TPreviewProgram {
    // The program and its arguments; the file's name is added last.
    QString Program;
    QStringList Arguments;
    // Loading the document, and drawing one page, longer than this gives up.
    int LoadTimeoutMs = 20000;
    int PageTimeoutMs = 5000;
    // A page being drawn that is no longer wanted may finish for this long
    // before its child is killed: starting anew costs a load.
    int UnwantedGraceMs = 300;
};

// This program itself in its preview mode.
TPreviewProgram DefaultPreviewProgram();

struct TPreviewRequest {
    int Page = 0;
    QSize Box;
};

class TPagePreviews : public QObject {
    Q_OBJECT
  public:
    // Starts the child on `fileName` at once: loading a large document takes
    // a while. `expected` is the identity the file had when the window
    // opened it; a child that read another file makes SourceChanged.
    // `password` opens a protected file (empty: none is needed).
    TPagePreviews(QString fileName, TPreviewProgram program, std::optional<TFileIdentity> expected,
                  QString password = QString());
    // Kills the child, if any, without waiting for it.
    ~TPagePreviews() override;

    // The pages wanted now, most wanted first: replaces whatever still waits
    // from earlier requests. Pages already drawn at that size are not drawn
    // again.
    void Request(const std::vector<TPreviewRequest>& requests);
    // The drawn page: none while it waits, a null image when that page
    // cannot be drawn (also when drawing it took too long).
    std::optional<QImage> Find(const TPreviewRequest& request) const;
    // True once the document turned out not to load: no page will come.
    bool Unavailable() const { return DocumentFailed; }
    // The running child's process id; 0 while none runs.
    qint64 ProcessId() const;

  signals:
    // A page was drawn, or the document turned out not to load.
    void Changed();
    // The child read a file other than the one the window opened.
    void SourceChanged();

  private:
    using TKey = std::uint64_t;
    static TKey KeyOf(const TPreviewRequest& request);
    bool Wanted(TKey key) const;
    void Start();
    void Abandon();
    void SendNext();
    void ReadOutput();
    bool ReadReady();
    bool ReadPage();
    void TimedOut();
    void ChildEnded();
    void Store(const TPreviewRequest& request, const QImage& image);
    void Fail();

    const QString FileName;
    const TPreviewProgram Program;
    const std::optional<TFileIdentity> Expected;
    const QString Password;

    std::unique_ptr<QProcess, void (*)(QProcess*)> Child;
    QByteArray Output;  // read from the child, not yet understood
    bool Loaded = false;
    std::optional<TPreviewRequest> InFlight;
    QElapsedTimer InFlightSince;
    QTimer Deadline;
    std::deque<TPreviewRequest> Waiting;

    // Drawn pages, the oldest dropped first once they hold more than a
    // bound of memory.
    std::unordered_map<TKey, QImage> Drawn;
    std::deque<TKey> DrawnOrder;
    qsizetype DrawnBytes = 0;
    bool DocumentFailed = false;
};

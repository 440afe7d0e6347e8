/*
 * Keeps one child process that loads the document once and draws pages on request, talking over
 * its pipes in lines: an open line, a "ready" answer with the file's identity, then one "draw" per
 * page, each answered by a "page" line and, for a drawn page, its raw pixel rows. Request replaces
 * the Waiting queue, SendNext sends one draw at a time and marks it InFlight, and ReadOutput
 * parses Output with ReadReady until Loaded, then with ReadPage. One Deadline timer guards both
 * the load and each page. Store keeps results in Drawn, dropping the oldest beyond a byte bound.
 */
#include "ui/PagePreviews.h"

#include <QCoreApplication>
#include <QProcess>
#include <algorithm>
#include <cstring>

#include "ui/PreviewServer.h"

namespace {

// A few hundred previews at the sizes the dialog shows.
constexpr qsizetype kDrawnBytesLimit = 32 * 1024 * 1024;
// The child answers for boxes the window asked for, which are never larger.
constexpr int kLargestImage = 4096;

// Kills a child without waiting for it: it is reaped, and the object freed,
// once the system reports its end, at the latest with the application.
void AbandonProcess(QProcess* process) {
    if (process == nullptr) return;
    // Cuts every connection, so that nothing the dropped child still signals reaches the
    // TPagePreviews that let it go.
    QObject::disconnect(process, nullptr, nullptr, nullptr);
    // The unique_ptr gives the object up here; under the application it is still freed at the
    // latest when the application ends.
    process->setParent(QCoreApplication::instance());
    if (process->state() == QProcess::NotRunning) {
        process->deleteLater();
        return;
    }
    // The object is deleted only once the system reports the end that kill brings about.
    QObject::connect(process, &QProcess::finished, process, &QObject::deleteLater);
    process->kill();
}

// `count` words from index `from`, each read as an integer; none when the line is too short or any
// word is not a number. For example "ready 1 2 3 4" split on spaces, from 1, count 4, gives {1, 2,
// 3, 4}.
std::optional<std::vector<qint64>> Numbers(const QList<QByteArray>& words, qsizetype from,
                                           qsizetype count) {
    if (words.size() < from + count) return std::nullopt;
    std::vector<qint64> numbers;
    for (qsizetype i = from; i < from + count; ++i) {
        bool ok = false;
        numbers.push_back(words[i].toLongLong(&ok));
        if (!ok) return std::nullopt;
    }
    return numbers;
}

}  // namespace

// Start adds the file's name after these arguments, so the child sees the program, the server
// argument and the name.
TPreviewProgram DefaultPreviewProgram() {
    TPreviewProgram program;
    program.Program = QCoreApplication::applicationFilePath();
    program.Arguments = {QString::fromLatin1(kPreviewServerArgument)};
    return program;
}

// Child's deleter is AbandonProcess, so every reset and the destruction kill a running child
// without waiting.
TPagePreviews::TPagePreviews(QString fileName, TPreviewProgram program,
                             std::optional<TFileIdentity> expected, QString password)
    : FileName(std::move(fileName)),
      Program(std::move(program)),
      Expected(expected),
      Password(std::move(password)),
      Child(nullptr, AbandonProcess) {
    Deadline.setSingleShot(true);
    connect(&Deadline, &QTimer::timeout, this, &TPagePreviews::TimedOut);
    Start();
}

TPagePreviews::~TPagePreviews() = default;

qint64 TPagePreviews::ProcessId() const {
    return Child != nullptr ? Child->processId() : 0;
}

// Page in the upper 32 bits, width and height in 16 bits each: page 3 at 120 x 160 gives (3 << 32)
// | (120 << 16) | 160.
TPagePreviews::TKey TPagePreviews::KeyOf(const TPreviewRequest& request) {
    return (static_cast<TKey>(static_cast<std::uint32_t>(request.Page)) << 32) |
           (static_cast<TKey>(request.Box.width() & 0xFFFF) << 16) |
           static_cast<TKey>(request.Box.height() & 0xFFFF);
}

// The page in flight stays in Waiting, so this also tells whether it is still wanted.
bool TPagePreviews::Wanted(TKey key) const {
    return std::any_of(Waiting.begin(), Waiting.end(),
                       [key](const TPreviewRequest& r) { return KeyOf(r) == key; });
}

// Loaded, Output and the Deadline (at the load timeout) are reset for the new child; a child that
// fails to start goes through ChildEnded with Loaded false, and so to Fail.
void TPagePreviews::Start() {
    Child.reset(new QProcess);
    Child->setProgram(Program.Program);
    Child->setArguments(Program.Arguments + QStringList{FileName});
    Child->setProcessChannelMode(QProcess::ForwardedErrorChannel);
    connect(Child.get(), &QProcess::readyReadStandardOutput, this, &TPagePreviews::ReadOutput);
    connect(Child.get(), &QProcess::finished, this, &TPagePreviews::ChildEnded);
    connect(Child.get(), &QProcess::errorOccurred, this, [this](QProcess::ProcessError error) {
        if (error == QProcess::FailedToStart) ChildEnded();
    });
    Loaded = false;
    Output.clear();
    Deadline.start(Program.LoadTimeoutMs);
    Child->start(QIODevice::ReadWrite);
    // Through the pipe, where no other program can read it as it could the
    // arguments or the environment.
    Child->write(OpenLine(Password));
}

// Only the state of this child goes: Waiting, Drawn and DocumentFailed stay, so a later Start can
// carry on with them.
void TPagePreviews::Abandon() {
    Child.reset();
    Loaded = false;
    InFlight.reset();
    Deadline.stop();
    Output.clear();
}

void TPagePreviews::Request(const std::vector<TPreviewRequest>& requests) {
    Waiting.clear();
    for (const TPreviewRequest& request : requests) {
        const TKey key = KeyOf(request);
        if (Drawn.count(key) != 0) continue;
        Waiting.push_back(request);
    }
    // A load nobody waits for (the dialog closed, no range) may be one that
    // never ends: the next request loads afresh.
    if (Child != nullptr && !Loaded && Waiting.empty()) Abandon();
    // The page in flight was left out: it may finish within the grace. With a grace of 300 ms and
    // 120 ms spent, 180 ms are left, and a Deadline further off is brought forward to them;
    // TimedOut then kills the child and stores nothing, as the page is not wanted.
    if (InFlight && !Wanted(KeyOf(*InFlight))) {
        const qint64 left = Program.UnwantedGraceMs - InFlightSince.elapsed();
        if (left <= 0) {
            Abandon();
        } else if (Deadline.remainingTime() > left) {
            Deadline.start(static_cast<int>(left));
        }
    }
    if (Child == nullptr) {
        // A document that failed to load is not tried again.
        if (!Waiting.empty() && !DocumentFailed) Start();
        return;
    }
    SendNext();
}

// None both for a page not drawn yet and for one dropped from Drawn to save memory.
std::optional<QImage> TPagePreviews::Find(const TPreviewRequest& request) const {
    const auto found = Drawn.find(KeyOf(request));
    if (found == Drawn.end()) return std::nullopt;
    return found->second;
}

void TPagePreviews::SendNext() {
    // One draw at a time, and only once the document is loaded.
    if (Child == nullptr || !Loaded || InFlight) return;
    while (!Waiting.empty()) {
        const TPreviewRequest next = Waiting.front();
        if (Drawn.count(KeyOf(next)) != 0) {
            Waiting.pop_front();
            continue;
        }
        // Stays in Waiting while it is drawn: it is wanted until a request
        // leaves it out.
        InFlight = next;
        InFlightSince.start();
        Deadline.start(Program.PageTimeoutMs);
        Child->write(QStringLiteral("draw %1 %2 %3\n")
                         .arg(next.Page)
                         .arg(next.Box.width())
                         .arg(next.Box.height())
                         .toLatin1());
        return;
    }
    // Nothing left to draw: the Deadline has nothing to guard.
    Deadline.stop();
}

void TPagePreviews::ReadOutput() {
    if (Child == nullptr) return;
    Output += Child->readAllStandardOutput();
    // Each pass takes one whole answer; Child is checked again because a parse may abandon the
    // child, and Loaded may switch parsers between passes.
    while (Child != nullptr && (Loaded ? ReadPage() : ReadReady())) {
    }
}

// Expects "ready" and four numbers; "failed" or any other line means the document does not load
// here.
bool TPagePreviews::ReadReady() {
    const qsizetype end = Output.indexOf('\n');
    if (end < 0) return false;
    const QList<QByteArray> words = Output.left(end).split(' ');
    Output.remove(0, end + 1);
    const auto identity = Numbers(words, 1, 4);
    if (words.first() != "ready" || !identity) {
        Abandon();
        Fail();
        return false;
    }
    TFileIdentity read;
    read.Device = static_cast<std::uint64_t>((*identity)[0]);
    read.Inode = static_cast<std::uint64_t>((*identity)[1]);
    read.Size = (*identity)[2];
    read.ModifiedNs = (*identity)[3];
    // The child read a file other than the one the window opened.
    if (Expected && !(read == *Expected)) {
        Abandon();
        Fail();
        emit SourceChanged();
        return false;
    }
    // Returns true so that ReadOutput goes on with page answers already in Output.
    Loaded = true;
    Deadline.stop();
    SendNext();
    return true;
}

// The line is "page P W H none" or "page P W H image w h b", with b times h bytes after it. P, W
// and H must be those of the page in flight, and b may hold at most 64 bytes of padding beyond
// four bytes a pixel: w 100, h 150, b 400 asks for 60000 bytes after the line.
bool TPagePreviews::ReadPage() {
    const qsizetype end = Output.indexOf('\n');
    if (end < 0) return false;
    const QList<QByteArray> words = Output.left(end).split(' ');
    const auto head = Numbers(words, 1, 3);
    const bool none = words.size() == 5 && words[4] == "none";
    const auto size = none ? std::nullopt : Numbers(words, 5, 3);
    const bool understood = words.first() == "page" && head && InFlight &&
                            (*head)[0] == InFlight->Page && (*head)[1] == InFlight->Box.width() &&
                            (*head)[2] == InFlight->Box.height() &&
                            (none || (words.size() == 8 && words[4] == "image" && size));
    const qint64 width = size ? (*size)[0] : 0;
    const qint64 height = size ? (*size)[1] : 0;
    const qint64 bytesPerLine = size ? (*size)[2] : 0;
    if (!understood ||
        (!none && (width < 1 || height < 1 || width > kLargestImage || height > kLargestImage ||
                   bytesPerLine < width * 4 || bytesPerLine > width * 4 + 64))) {
        // Not the answer asked for: as if the child had died on it.
        ChildEnded();
        return false;
    }
    QImage image;
    if (!none) {
        const qint64 bytes = bytesPerLine * height;
        // Rows not all here yet: the line stays in Output and is read again once more arrives.
        if (Output.size() - (end + 1) < bytes) return false;
        image = QImage(static_cast<int>(width), static_cast<int>(height),
                       QImage::Format_ARGB32_Premultiplied);
        if (image.isNull()) return false;
        const char* row = Output.constData() + end + 1;
        // Each row copies its w * 4 bytes and skips the padding up to b.
        for (int y = 0; y < image.height(); ++y, row += bytesPerLine)
            std::memcpy(image.scanLine(y), row, static_cast<std::size_t>(width * 4));
        Output.remove(0, end + 1 + bytes);
    } else {
        Output.remove(0, end + 1);
    }
    // A copy, as Store takes a reference and InFlight is reset first.
    const TPreviewRequest drawn = *InFlight;
    InFlight.reset();
    Deadline.stop();
    Store(drawn, image);
    SendNext();
    return true;
}

void TPagePreviews::TimedOut() {
    if (Child == nullptr) return;
    // A load that takes too long fails the document.
    if (!Loaded) {
        Abandon();
        Fail();
        return;
    }
    if (!InFlight) return;
    const TPreviewRequest late = *InFlight;
    const bool wanted = Wanted(KeyOf(late));
    Abandon();
    // A page that takes this long is one that cannot be drawn here.
    if (wanted) Store(late, QImage());
    // The pages still waiting go to a new child, at the cost of another load.
    if (!Waiting.empty()) Start();
}

// Also reached from ReadPage on an answer not understood and from a child that failed to start.
void TPagePreviews::ChildEnded() {
    if (Child == nullptr) return;
    const bool wasLoaded = Loaded;
    const std::optional<TPreviewRequest> lost = InFlight;
    Abandon();
    if (!wasLoaded) {
        Fail();
        return;
    }
    // The page it died on is not tried again; the others are.
    if (lost) Store(*lost, QImage());
    if (!Waiting.empty()) Start();
}

// Every waiting request for this page and size is dropped; a key already stored keeps its image
// and emits nothing.
void TPagePreviews::Store(const TPreviewRequest& request, const QImage& image) {
    const TKey key = KeyOf(request);
    Waiting.erase(std::remove_if(Waiting.begin(), Waiting.end(),
                                 [key](const TPreviewRequest& r) { return KeyOf(r) == key; }),
                  Waiting.end());
    if (!Drawn.emplace(key, image).second) return;
    DrawnOrder.push_back(key);
    DrawnBytes += image.sizeInBytes();
    // The newest image always stays, even alone above the bound. At 400 x 560 an image takes
    // 896000 bytes, so 37 fit in 32 MiB and the 38th drops the oldest; a null image counts no
    // bytes.
    while (DrawnBytes > kDrawnBytesLimit && DrawnOrder.size() > 1) {
        const auto oldest = Drawn.find(DrawnOrder.front());
        DrawnBytes -= oldest->second.sizeInBytes();
        Drawn.erase(oldest);
        DrawnOrder.pop_front();
    }
    emit Changed();
}

// DocumentFailed stays set: Request never starts a child again.
void TPagePreviews::Fail() {
    Waiting.clear();
    DocumentFailed = true;
    emit Changed();
}

/*
 * The child side of the previews. RunPreviewServer reads one "open" line with an optional password
 * in hex, loads the file through a TPageRenderer and answers "ready" with the file's identity or
 * "failed". Then it answers each "draw P W H" line with a "page" line and, for a drawn page, the
 * image's raw rows. Any malformed input ends the process with 1. PreviewServerMain runs it when
 * the program is started with the server argument.
 */
#include "ui/PreviewServer.h"

#include <QFile>
#include <QPdfDocument>
#include <cstdio>
#include <sstream>
#include <string>

#include "platform/Console.h"
#include "platform/Files.h"

namespace {

// Larger requests are refused: the window never asks for them.
constexpr int kLargestBox = 4096;

class TQtPdfRenderer : public TPageRenderer {
  public:
    // Loading succeeds only without error and with at least one page.
    bool Load(const QString& fileName, const QString& password) override {
        Document = std::make_unique<QPdfDocument>(nullptr);
        if (!password.isEmpty()) Document->setPassword(password);
        return Document->load(fileName) == QPdfDocument::Error::None && Document->pageCount() > 0;
    }

    QImage Render(int page, QSize box) override {
        // Qt PDF may count the pages differently from the analyst of a
        // damaged file: a page it lacks is one it cannot draw.
        if (!Document || page < 1 || page > Document->pageCount()) return {};
        const QSizeF points = Document->pagePointSize(page - 1);
        if (points.isEmpty()) return {};
        // Fits the page into the box keeping its shape: 612 x 792 points into 120 x 160 gives 120
        // x 155.
        const QSize size = points.scaled(QSizeF(box), Qt::KeepAspectRatio).toSize();
        if (size.isEmpty()) return {};
        // Qt PDF counts pages from 0, the requests from 1.
        return Document->render(page - 1, size);
    }

  private:
    std::unique_ptr<QPdfDocument> Document;
};

void WriteLine(const std::string& line) {
    std::fwrite(line.data(), 1, line.size(), stdout);
    std::fputc('\n', stdout);
}

// The identity of the file the renderer read: the same before and after its
// load, or one that matches nothing.
std::string IdentityText(const std::optional<TFileIdentity>& before,
                         const std::optional<TFileIdentity>& after) {
    // Read before and after the load, so that a file changed meanwhile does not pass for the one
    // the window opened.
    if (!before || !after || !(*before == *after)) return "0 0 -1 0";
    std::ostringstream text;
    text << after->Device << ' ' << after->Inode << ' ' << after->Size << ' ' << after->ModifiedNs;
    return text.str();
}

void Answer(int page, QSize box, const QImage& drawn) {
    std::ostringstream head;
    head << "page " << page << ' ' << box.width() << ' ' << box.height();
    if (drawn.isNull()) {
        WriteLine(head.str() + " none");
    } else {
        // The reader copies rows of four bytes a pixel; bytesPerLine tells it the padding at each
        // row's end.
        const QImage image = drawn.convertToFormat(QImage::Format_ARGB32_Premultiplied);
        head << " image " << image.width() << ' ' << image.height() << ' ' << image.bytesPerLine();
        WriteLine(head.str());
        // Exactly bytesPerLine times height bytes follow the line, as the reader expects.
        std::fwrite(image.constBits(), 1, static_cast<std::size_t>(image.sizeInBytes()), stdout);
    }
    std::fflush(stdout);
}

}  // namespace

std::unique_ptr<TPageRenderer> MakeQtPdfRenderer() {
    return std::make_unique<TQtPdfRenderer>();
}

QByteArray OpenLine(const QString& password) {
    QByteArray line("open");
    // In hex the password has no space or newline, so it stays one word on one line: "ab" gives
    // "open 6162".
    if (!password.isEmpty()) line += ' ' + password.toUtf8().toHex();
    return line + '\n';
}

int RunPreviewServer(const QString& fileName, TPageRenderer& renderer) {
    EndWithParent();
    // A password is far shorter; a longer line is not the window's.
    char open[4096];
    if (std::fgets(open, sizeof open, stdin) == nullptr) return 1;
    const QList<QByteArray> words = QByteArray(open).trimmed().split(' ');
    // Only "open" or "open" with one word is accepted.
    if (words.first() != "open" || words.size() > 2) return 1;
    const QString password =
        words.size() == 2 ? QString::fromUtf8(QByteArray::fromHex(words[1])) : QString();

    const std::string path = QFile::encodeName(fileName).toStdString();
    const std::optional<TFileIdentity> before = FileIdentity(path);
    bool loaded = false;
    try {
        loaded = renderer.Load(fileName, password);
    } catch (...) {
        loaded = false;
    }
    // The identity is read once more after the load and compared with the one before.
    WriteLine(loaded ? "ready " + IdentityText(before, FileIdentity(path)) : "failed");
    std::fflush(stdout);
    if (!loaded) return 0;

    char line[128];
    while (std::fgets(line, sizeof line, stdin) != nullptr) {
        std::istringstream request(line);
        std::string word;
        int page = 0, width = 0, height = 0;
        // A line that is not a well-formed draw ends the server with 1 instead of answering it.
        if (!(request >> word >> page >> width >> height) || word != "draw") return 1;
        if (width < 1 || height < 1 || width > kLargestBox || height > kLargestBox) return 1;
        QImage image;
        try {
            image = renderer.Render(page, QSize(width, height));
        } catch (...) {
            image = QImage();  // out of memory: this page cannot be drawn
        }
        Answer(page, QSize(width, height), image);
    }
    return 0;
}

std::optional<int> PreviewServerMain(int argc, char** argv) {
    // Only the program, the server argument and the file's name.
    if (argc != 3 || std::string(argv[1]) != kPreviewServerArgument) return std::nullopt;
    const std::unique_ptr<TPageRenderer> renderer = MakeQtPdfRenderer();
    return RunPreviewServer(QFile::decodeName(argv[2]), *renderer);
}

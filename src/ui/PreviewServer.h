#pragma once
// The child process that draws page previews. A renderer can hang on a
// damaged or huge file, and a thread cannot be stopped: a process can be
// killed. The window starts the program itself with kPreviewServerArgument
// and the file's name; the child loads the document and then draws one page
// per request, until its input ends or it is killed.
//
// Lines on the child's standard input and output (numbers in decimal):
//   window: "open [PASSWORD]"                    first, before the load: the
//                                                password as hexadecimal
//                                                UTF-8, none when the file
//                                                needs none
//   child:  "ready DEVICE INODE SIZE MTIME_NS"   the document loaded; the
//                                                identity of the file it read
//           "failed"                             no page can be drawn
//   window: "draw PAGE WIDTH HEIGHT"             page counted from 1, the box
//   child:  "page PAGE WIDTH HEIGHT none"        that page cannot be drawn
//           "page PAGE WIDTH HEIGHT image W H BYTES_PER_LINE"
//              followed by H lines of raw ARGB32 premultiplied pixels

#include <QByteArray>
#include <QImage>
#include <QSize>
#include <QString>
#include <memory>
#include <optional>

inline constexpr char kPreviewServerArgument[] = "--preview-server";

// What draws the pages inside the child.
class TPageRenderer {
  public:
    virtual ~TPageRenderer() = default;
    // Opens the document with `password` (empty: none); false when none of
    // its pages can be drawn.
    virtual bool Load(const QString& fileName, const QString& password) = 0;
    // Page `page` (counted from 1) as large as fits into `box` with its
    // shape kept; a null image when that page cannot be drawn.
    virtual QImage Render(int page, QSize box) = 0;
};

// The window's first line to the child, with its end.
QByteArray OpenLine(const QString& password);

// Qt PDF's renderer.
std::unique_ptr<TPageRenderer> MakeQtPdfRenderer();

// The child's whole life on standard input and output: returns the exit
// code once the input ends.
int RunPreviewServer(const QString& fileName, TPageRenderer& renderer);

// The start of every program that shows the range dialog: when it was
// started as a preview child (argv[1] is kPreviewServerArgument, argv[2] the
// file), runs the child with Qt PDF and gives its exit code; none otherwise.
// Runs before any application object, so the child never opens a display.
std::optional<int> PreviewServerMain(int argc, char** argv);

#pragma once
// Helpers of the writer tests: running a deletion on a fixture, the expected
// cross-reference table of an expected body, and the independent checkers.

#include <sys/types.h>

#include <string>
#include <vector>

#include "PdfFixture.h"
#include "writer/Deletion.h"

// Loads `source`, writes `output` without pages first..last and returns the
// output's bytes.
std::string DeletePages(const std::string& source, const std::string& output, int first, int last,
                        const TDeletionOptions& options = {});

// The file a run writes after `body` (header through the information
// dictionary): the cross-reference table with the offsets of the objects
// 1..count found in `body`, and the trailer.
std::string ExpectedTail(const std::string& body, int count);

// A five-page source: catalog 1, page tree 2 with an inherited media box,
// pages 3..7 sharing font 8, contents 9..13 ("Page 1" .. "Page 5").
PdfFixture FivePages();
// Two pages whose first uses 300,000 small objects, written to `path`: a
// run is still transferring when a signal comes.
std::string LongSource(const std::string& path);
std::string FivePageContent(int page);

// Two pages whose file can be made unreadable in the middle of page 1's
// long drawing (object 4, its data at `DrawingDataOffset`) without the load
// noticing: resources padded to kilobytes (objects 6 and 7) keep the reads
// of the file's end away. Page 2 uses resources 6.
PdfFixture LongDrawingPages();
// Where the middle of the drawing of LongDrawingPages() lies, in `pdf`'s last build.
long DrawingMiddle(const PdfFixture& pdf);

// qpdf --check: its exit status (0 clean, 3 warnings, 2 errors) and output.
int QpdfCheck(const std::string& path, std::string* report = nullptr);
// pdftotext of one page.
std::string PageText(const std::string& path, int page);
// Runs the command line program with `args`; stderr is returned in `err`.
int RunCli(const std::string& args, std::string* err = nullptr);
// True when process `pid` holds open a file in `folder` other than
// `except`: an output being written, whether it has a name yet or not.
bool IsWritingInto(pid_t pid, const std::string& folder, const std::string& except);
// The names in a folder that begin with ".pdf-excisor-" (temporary files).
std::vector<std::string> TemporaryFiles(const std::string& folder);

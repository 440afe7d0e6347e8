#pragma once
// Builds small PDF files with correct byte offsets from a list of object
// bodies, so that a fixture reads as a few lines in its test:
//
//   PdfFixture pdf;
//   pdf.Object(1, "<</Type/Catalog/Pages 2 0 R>>")
//      .Object(2, "<</Type/Pages/Kids[3 0 R]/Count 1>>")
//      .Object(3, "<</Type/Page/Parent 2 0 R/MediaBox[0 0 612 792]>>");
//   const std::string path = pdf.WriteTo(TempPath("one.pdf"));
//
// Each section is one cross-reference table with its trailer; Update()
// starts a new section appended as an incremental update whose trailer
// names the previous one with /Prev.

#include <map>
#include <string>
#include <vector>

class PdfFixture {
  public:
    PdfFixture();

    PdfFixture& Version(std::string version);
    // Adds "n 0 obj\n<body>\nendobj\n" to the current section.
    PdfFixture& Object(int n, std::string body);
    // Adds object n written exactly as `text` (header and endobj included).
    PdfFixture& RawObject(int n, std::string text);
    // Marks n free in the current section's table (next free number 0).
    PdfFixture& Free(int n);
    // Replaces the trailer entries of the current section; the default is
    // "/Size <count> /Root 1 0 R" (/Prev is always added for updates).
    PdfFixture& Trailer(std::string entries);
    // Starts a new section (an incremental update).
    PdfFixture& Update();
    // End of line used after each 18-byte xref entry: "\r\n", " \n", "\n", "\r", " \r".
    PdfFixture& EntryLineEnd(std::string eol);
    // Writes one subsection per run of consecutive numbers (default) or a
    // single subsection from 0 to the highest number.
    PdfFixture& SingleSubsection(bool single);
    // Adds `delta` to the offset the table gives for object n.
    PdfFixture& ShiftOffset(int n, long delta);
    // Text placed after the header line (e.g. a binary comment "%\xE2\xE3\xCF\xD3\n").
    PdfFixture& AfterHeader(std::string text);
    // Replaces the number written after "startxref" (-1: the real offset).
    PdfFixture& StartXref(long offset);
    // Text after "%%EOF" (default "\n").
    PdfFixture& Tail(std::string text);

    std::string Build() const;
    // Writes Build() to path and returns path.
    std::string WriteTo(const std::string& path) const;

    // Offsets of the objects in the last Build() (number -> offset).
    const std::map<int, long>& Offsets() const { return offsets_; }

  private:
    struct Section {
        std::vector<std::pair<int, std::string>> objects;  // full text
        std::vector<int> freed;
        std::string trailer;
        bool trailerSet = false;
    };
    std::string version_ = "1.4";
    std::vector<Section> sections_;
    std::string eol_ = " \n";
    bool single_ = false;
    std::map<int, long> shifts_;
    std::string afterHeader_;
    long startXref_ = -1;
    std::string tail_ = "\n";
    mutable std::map<int, long> offsets_;
};

// A path for a test file in a fresh per-process temporary folder.
std::string TempPath(const std::string& name);
// Reads a whole file; empty when it cannot be read.
std::string ReadFileBytes(const std::string& path);
// Folder of the shared corpus of real files ("" when absent).
std::string CorpusDir();
// Path of the built pdf-excisor-cli.
std::string CliPath();
// Sets an environment variable for this process and the programs it starts;
// nullptr removes it (on Windows an empty value removes it too).
void SetEnvironment(const char* name, const char* value);
// What pdf-excisor-cli writes to standard error for `lines`: each line
// after "pdf-excisor-cli: ". The empty text stays empty.
std::string CliSaid(const std::string& lines);
// Runs a shell command; returns its exit status and fills `output` with stdout.
int RunCommand(const std::string& command, std::string* output = nullptr);

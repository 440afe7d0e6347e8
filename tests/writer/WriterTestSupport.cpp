/*
 * Helpers for the writer tests that build source files, run deletions through the library or the
 * command line program, and check the results with qpdf and pdftotext. The fixtures put a catalog
 * at 1 and a page tree at 2, with pages and their resources numbered after these. Checks read
 * output files back as bytes. The /proc helpers let a test see which files a running process holds
 * open in a folder, and which temporary files are left there.
 */
#include "WriterTestSupport.h"

#include <dirent.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include "analysis/PDFAnalyst.h"

std::string DeletePages(const std::string& source, const std::string& output, int first, int last,
                        const TDeletionOptions& options) {
    TPDFAnalyst analyst;
    // The load result is not checked, so a source that fails to load shows up as a failed deletion
    // or an unexpected output.
    analyst.LoadFromFile(source);
    RunDeletion(analyst, output, first, last, nullptr, nullptr, options);
    return ReadFileBytes(output);
}

// Builds the classic table and trailer expected right after `body` for objects 1..count, with
// /Info naming the last object. For count 2 it starts "xref\n0 3\n".
std::string ExpectedTail(const std::string& body, int count) {
    std::string tail = "xref\n0 " + std::to_string(count + 1) + "\n0000000000 65535 f \n";
    for (int n = 1; n <= count; ++n) {
        const std::string header = std::to_string(n) + " 0 obj\n";
        // rfind means a number defined twice gets the offset of its last definition. The leading
        // "\n" keeps a match inside another header, such as "11 0 obj" for 1, from counting.
        std::size_t at = body.rfind("\n" + header);
        at = at == std::string::npos ? std::string::npos : at + 1;
        EXPECT_NE(at, std::string::npos) << "object " << n << " is missing";
        char entry[32];
        std::snprintf(entry, sizeof entry, "%010zu 00000 n \n", at);
        tail += entry;
    }
    tail += "trailer\n<<\n/Size " + std::to_string(count + 1) + "\n/Info " + std::to_string(count) +
            " 0 R\n/Root 1 0 R\n>>\nstartxref\n" + std::to_string(body.size()) + "\n%%EOF\n";
    return tail;
}

std::string FivePageContent(int page) {
    // Pages 1 to 9 give texts of one length (37 bytes), which lets three pages share one /Length
    // holder.
    return "BT /F1 24 Tf 72 700 Td (Page " + std::to_string(page) + ") Tj ET";
}

PdfFixture FivePages() {
    PdfFixture pdf;
    pdf.Object(1, "<</Type/Catalog/Pages 2 0 R>>")
        .Object(2,
                "<</Type/Pages/Kids[3 0 R 4 0 R 5 0 R 6 0 R 7 0 R]/Count 5"
                "/MediaBox[0 0 612 792]>>");
    for (int i = 0; i < 5; ++i)
        pdf.Object(3 + i, "<</Type/Page/Parent 2 0 R/Resources<</Font<</F1 8 0 R>>>>/Contents " +
                              std::to_string(9 + i) + " 0 R>>");
    pdf.Object(8, "<</Type/Font/Subtype/Type1/BaseFont/Helvetica>>");
    for (int i = 0; i < 5; ++i) {
        const std::string content = FivePageContent(i + 1);
        pdf.Object(9 + i, "<</Length " + std::to_string(content.size()) + ">>\nstream\n" + content +
                              "\nendstream");
    }
    return pdf;
}

PdfFixture LongDrawingPages() {
    // The 18-byte lines stop at 40014 bytes, and the ProcSet arrays stop at 12006 bytes.
    std::string drawing;
    while (drawing.size() < 40000) drawing += "0 0 m 100 100 l S\n";
    std::string procSets;
    while (procSets.size() < 12000) procSets += "/PDF/Text";
    PdfFixture pdf;
    pdf.Object(1, "<</Type/Catalog/Pages 2 0 R>>")
        .Object(2, "<</Type/Pages/Kids[3 0 R 5 0 R]/Count 2>>")
        .Object(6, "<</ProcSet[" + procSets + "]>>")
        .Object(3, "<</Type/Page/Parent 2 0 R/MediaBox[0 0 612 792]/Contents 4 0 R>>")
        .Object(4, "<</Length " + std::to_string(drawing.size()) + ">>\nstream\n" + drawing +
                       "\nendstream")
        .Object(5, "<</Type/Page/Parent 2 0 R/MediaBox[0 0 612 792]/Resources 6 0 R>>")
        .Object(7, "<</ProcSet[" + procSets + "]>>");
    return pdf;
}

long DrawingMiddle(const PdfFixture& pdf) {
    // The stream dictionary is far shorter than 20000 bytes, so this offset falls inside object
    // 4's drawing data.
    return pdf.Offsets().at(4) + 20000;
}

int QpdfCheck(const std::string& path, std::string* report) {
    return RunCommand("qpdf --check '" + path + "' 2>&1", report);
}

std::string PageText(const std::string& path, int page) {
    std::string text;
    const std::string n = std::to_string(page);
    // Errors are discarded and the exit code is ignored, so a failure gives an empty text.
    RunCommand("pdftotext -q -f " + n + " -l " + n + " '" + path + "' - 2>/dev/null", &text);
    return text;
}

int RunCli(const std::string& args, std::string* err) {
    const std::string errPath = TempPath("cli-stderr.txt");
    // Never the terminal of whoever runs the tests: a protected file would
    // ask it for a password.
    const int code = RunCommand(CliPath() + " " + args + " </dev/null 2>" + errPath);
    if (err != nullptr) *err = ReadFileBytes(errPath);
    return code;
}

namespace {

std::vector<std::string> FolderNames(const std::string& folder) {
    std::vector<std::string> names;
    DIR* dir = ::opendir(folder.c_str());
    // A folder that cannot be opened reads as empty.
    if (dir == nullptr) return names;
    for (dirent* entry = ::readdir(dir); entry != nullptr; entry = ::readdir(dir)) {
        const std::string name = entry->d_name;
        if (name != "." && name != "..") names.push_back(name);
    }
    ::closedir(dir);
    return names;
}

}  // namespace

bool IsWritingInto(pid_t pid, const std::string& folder, const std::string& except) {
    const std::string fds = "/proc/" + std::to_string(pid) + "/fd";
    for (const std::string& fd : FolderNames(fds)) {
        char target[4096];
        // readlink does not add a terminator, so n is used as the length of the path.
        const ssize_t n = ::readlink((fds + "/" + fd).c_str(), target, sizeof target);
        if (n <= 0) continue;
        const std::string path(target, static_cast<std::size_t>(n));
        // Any descriptor open on a path under the folder counts, whether for reading or writing,
        // except the path given in `except`.
        if (path.rfind(folder + "/", 0) == 0 && path != except) return true;
    }
    return false;
}

std::vector<std::string> TemporaryFiles(const std::string& folder) {
    std::vector<std::string> found;
    for (const std::string& name : FolderNames(folder))
        if (name.rfind(".pdf-excisor-", 0) == 0) found.push_back(name);
    return found;
}

std::string LongSource(const std::string& path) {
    PdfFixture pdf;
    constexpr int kObjects = 300000;
    pdf.Object(1, "<</Type/Catalog/Pages 2 0 R>>")
        .Object(2, "<</Type/Pages/Kids[3 0 R 4 0 R]/Count 2>>")
        .Object(3, "<</Type/Page/Parent 2 0 R/Resources 5 0 R>>")
        .Object(4, "<</Type/Page/Parent 2 0 R>>");
    std::string array = "[";
    // All 300000 strings hang from object 5, the kept page's resources, so a deletion has to carry
    // every one of them across.
    for (int n = 6; n < 6 + kObjects; ++n) {
        array += std::to_string(n) + " 0 R ";
        pdf.Object(n, "(object " + std::to_string(n) + ")");
    }
    pdf.Object(5, array + "]");
    return pdf.WriteTo(path);
}

// The document information that `pdf-excisor-cli info` prints, compared with
// what poppler's pdfinfo reads from the same files: every character that
// CP932 can hold must agree.

#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "PdfFixture.h"
#include "platform/CodePage.h"

namespace {

// Maps each key the CLI prints to the key pdfinfo prints for the same Info entry.
// CompareWithPdfinfo walks only this map, so only these six fields are compared.
const std::map<std::string, std::string> kFields = {
    {"title", "Title"},       {"subject", "Subject"}, {"author", "Author"},
    {"keywords", "Keywords"}, {"creator", "Creator"}, {"producer", "Producer"}};

// Single quotes keep a path with spaces as one shell word.
std::string Quoted(const std::string& path) {
    return "'" + path + "'";
}

// Drops leading spaces and trailing spaces or carriage returns, so "  Acme \r" becomes "Acme". A
// line of only spaces gives the empty string.
std::string Trimmed(std::string text) {
    const auto first = text.find_first_not_of(' ');
    if (first == std::string::npos) return {};
    text.erase(0, first);
    text.erase(text.find_last_not_of(" \r") + 1);
    return text;
}

// "key: value" lines; with `pdfinfo` the value is padded after the colon.
std::map<std::string, std::string> KeyValues(const std::string& output) {
    std::map<std::string, std::string> values;
    std::size_t start = 0;
    while (start < output.size()) {
        // The last line may have no newline; it then runs to the end of the output.
        std::size_t end = output.find('\n', start);
        if (end == std::string::npos) end = output.size();
        const std::string line = output.substr(start, end - start);
        const std::size_t colon = line.find(':');
        // Splits at the first colon, so a value containing colons stays whole. emplace keeps the
        // first occurrence of a repeated key.
        if (colon != std::string::npos)
            values.emplace(line.substr(0, colon), Trimmed(line.substr(colon + 1)));
        start = end + 1;
    }
    return values;
}

bool HavePdfinfo() {
    return RunCommand("pdfinfo -v >/dev/null 2>&1") == 0;
}

// Checks one file; returns false when the CLI refuses it.
bool CompareWithPdfinfo(const std::string& path) {
    std::string ours;
    // Input from /dev/null keeps the CLI from waiting on stdin. A nonzero exit counts as a
    // refusal, not as a test failure.
    if (RunCommand(Quoted(CliPath()) + " info " + Quoted(path) + " </dev/null 2>/dev/null",
                   &ours) != 0)
        return false;
    std::string theirs;
    // pdfinfo's exit status is ignored; a field it does not print compares as empty.
    RunCommand("pdfinfo -enc UTF-8 " + Quoted(path) + " 2>/dev/null", &theirs);
    const auto ourValues = KeyValues(ours);
    const auto theirValues = KeyValues(theirs);
    for (const auto& [ourKey, theirKey] : kFields) {
        const auto mine = ourValues.find(ourKey);
        const auto other = theirValues.find(theirKey);
        const std::string expected =
            other == theirValues.end() ? "" : LocalToUtf8(Utf8ToLocal(other->second));
        EXPECT_EQ(mine == ourValues.end() ? "" : mine->second, expected) << path << ": " << ourKey;
    }
    return true;
}

TEST(InfoAgainstPdfinfo, CorpusFilesAgree) {
    if (!HavePdfinfo()) GTEST_SKIP() << "pdfinfo is not installed";
    const std::string corpus = CorpusDir();
    if (corpus.empty()) GTEST_SKIP() << "no corpus";
    int compared = 0;
    // Files the CLI refuses are skipped, and the test only requires that at least one file was
    // compared.
    for (const auto& entry : std::filesystem::directory_iterator(corpus + "/pdf"))
        if (entry.path().extension() == ".pdf" && CompareWithPdfinfo(entry.path().string()))
            ++compared;
    EXPECT_GT(compared, 0);
}

TEST(InfoAgainstPdfinfo, EncodedAndReferencedValuesAgree) {
    if (!HavePdfinfo()) GTEST_SKIP() << "pdfinfo is not installed";
    PdfFixture pdf;
    // The Info dictionary mixes literal strings with escaped and nested parentheses, octal
    // escapes, and a backslash-newline continuation. It also holds hex strings, one with
    // whitespace inside, and a value stored in a separate object.
    pdf.Object(1, "<</Type/Catalog/Pages 2 0 R>>")
        .Object(2, "<</Type/Pages/Kids[3 0 R]/Count 1>>")
        .Object(3, "<</Type/Page/Parent 2 0 R/MediaBox[0 0 612 792]>>")
        .Object(4,
                "<< /Title (Report \\(final\\) (draft)) /Author <FEFF65E5672C8A9E00200041>\n"
                "/Subject 5 0 R /Keywords (\\376\\377\\000a\\000,\\000 \\060\\102) "
                "/Creator <4142 43> /Producer (line\\\njoined) >>")
        .Object(5, "(referenced)")
        .Trailer("/Size 6 /Root 1 0 R /Info 4 0 R");
    ASSERT_TRUE(CompareWithPdfinfo(pdf.WriteTo(TempPath("encoded.pdf"))));
}

}  // namespace

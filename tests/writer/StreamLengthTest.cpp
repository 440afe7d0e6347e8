// A stream's /Length, right, wrong, missing or given by reference, on a
// page's contents, on the object stream and on the cross-reference stream,
// and the filter chains those two streams are written with: whatever the
// source says, deleting a page writes a file qpdf accepts and every kept
// page keeps its text.

#include <gtest/gtest.h>

#include <fstream>
#include <functional>
#include <string>

#include "ModernPdf.h"
#include "WriterTestSupport.h"
#include "analysis/PDFAnalyst.h"

namespace {

enum class Length { Exact, TooShort, TooLong, Missing, RightByReference, WrongByReference };
enum class Stream { Content, ObjectStream, XrefStream };

// Objects holding a stream's length: the right number and a wrong one.
constexpr int kRightHolder = 10;
constexpr int kWrongHolder = 11;
constexpr const char* kWrongLength = "3";

// The text written after /Length for a stream of `size` bytes; "" leaves
// the key out.
std::string LengthValue(Length kind, std::size_t size) {
    switch (kind) {
        case Length::Exact:
            return std::to_string(size);
        case Length::TooShort:
            return std::to_string(size - 3);
        case Length::TooLong:
            return std::to_string(size + 5);
        case Length::Missing:
            return "";
        case Length::RightByReference:
            return std::to_string(kRightHolder) + " 0 R";
        case Length::WrongByReference:
            return std::to_string(kWrongHolder) + " 0 R";
    }
    return "";
}

// A cross-reference stream's /Length must be direct (it is read before
// any reference can be resolved): the by-reference cases write the numbers
// the holders would hold.
std::string XrefLengthValue(Length kind, std::size_t size) {
    switch (kind) {
        case Length::RightByReference:
            return std::to_string(size);
        case Length::WrongByReference:
            return kWrongLength;
        default:
            return LengthValue(kind, size);
    }
}

// Three pages drawing "Page 1".."Page 3" with a font: catalog, tree, pages
// and font packed, the contents 7..9 standing with their /Length as
// `content` gives it. The three contents are of one size, so one holder
// serves them all.
ModernPdf ThreePages(Length content = Length::Exact) {
    ModernPdf pdf;
    pdf.Object(1, "<</Type/Catalog/Pages 2 0 R>>", true)
        .Object(2, "<</Type/Pages/Kids[3 0 R 4 0 R 5 0 R]/Count 3/MediaBox[0 0 612 792]>>", true)
        .Object(6, "<</Type/Font/Subtype/Type1/BaseFont/Helvetica>>", true);
    for (int page = 1; page <= 3; ++page) {
        pdf.Object(2 + page,
                   "<</Type/Page/Parent 2 0 R/Resources<</Font<</F1 6 0 R>>>>/Contents " +
                       std::to_string(6 + page) + " 0 R>>",
                   true);
        const std::string data = FivePageContent(page);
        const std::string length = LengthValue(content, data.size());
        pdf.Object(6 + page, "<<" + (length.empty() ? "" : "/Length " + length) + ">>\nstream\n" +
                                 data + "\nendstream");
    }
    pdf.Object(kRightHolder, std::to_string(FivePageContent(1).size()))
        .Object(kWrongHolder, kWrongLength);
    return pdf;
}

// The text pdftotext finds on each page of the well-formed source.
const std::string& SourceText(int page) {
    static const std::string path = ThreePages().WriteTo(TempPath("lengths-reference.pdf"));
    static const std::string texts[3] = {PageText(path, 1), PageText(path, 2), PageText(path, 3)};
    return texts[page - 1];
}

// Loads `source`, deletes its second page with the command line program and
// checks the output: qpdf finds nothing wrong, two pages remain and they
// read as the source's first and third.
void ExpectSecondPageDeleted(const std::string& source, const std::string& name) {
    TPDFAnalyst analyst;
    ASSERT_NO_THROW(analyst.LoadFromFile(source));
    ASSERT_EQ(analyst.PageCount(), 3);
    const std::string output = TempPath(name + "-out.pdf");
    std::string err;
    ASSERT_EQ(RunCli("delete '" + source + "' 2 -o '" + output + "' --force", &err), 0) << err;
    EXPECT_EQ(err, "");
    std::string report;
    EXPECT_EQ(QpdfCheck(output, &report), 0) << report;
    std::string pages;
    RunCommand("qpdf --show-npages '" + output + "' 2>&1", &pages);
    EXPECT_EQ(pages, "2\n");
    ASSERT_NE(SourceText(1).find("Page 1"), std::string::npos);
    ASSERT_NE(SourceText(3).find("Page 3"), std::string::npos);
    EXPECT_EQ(PageText(output, 1), SourceText(1));
    EXPECT_EQ(PageText(output, 2), SourceText(3));
}

TEST(StreamLength, DeletionKeepsEveryPageWhateverTheLength) {
    struct Kind {
        const char* name;
        Length length;
    };
    const Kind kinds[] = {
        {"exact", Length::Exact},
        {"too-short", Length::TooShort},
        {"too-long", Length::TooLong},
        {"missing", Length::Missing},
        {"right-by-reference", Length::RightByReference},
        {"wrong-by-reference", Length::WrongByReference},
    };
    struct Where {
        const char* name;
        Stream stream;
    };
    const Where wheres[] = {
        {"content", Stream::Content},
        {"object-stream", Stream::ObjectStream},
        {"xref-stream", Stream::XrefStream},
    };
    for (const Where& where : wheres) {
        for (const Kind& kind : kinds) {
            const std::string name = std::string(where.name) + "-" + kind.name;
            SCOPED_TRACE(name);
            ModernPdf pdf =
                ThreePages(where.stream == Stream::Content ? kind.length : Length::Exact);
            if (where.stream == Stream::ObjectStream) {
                // The holders stand outside the object stream, so its size is
                // the same whatever they hold.
                std::size_t size = 0;
                pdf.Lengths([&size](std::size_t n, bool objectStream) {
                       if (objectStream) size = n;
                       return std::to_string(n);
                   })
                    .Build();
                pdf.Object(kRightHolder, std::to_string(size));
            }
            const Stream stream = where.stream;
            const Length length = kind.length;
            pdf.Lengths([stream, length](std::size_t n, bool objectStream) {
                if (objectStream && stream == Stream::ObjectStream) return LengthValue(length, n);
                if (!objectStream && stream == Stream::XrefStream)
                    return XrefLengthValue(length, n);
                return std::to_string(n);
            });
            const std::string source = pdf.WriteTo(TempPath(name + ".pdf"));
            ExpectSecondPageDeleted(source, name);
        }
    }
}

TEST(StreamLength, DeletionReadsEveryFilterChain) {
    struct Case {
        const char* name;
        ModernPdf pdf;
    };
    const Case cases[] = {
        {"hex-then-flate",
         ThreePages().Encoding("/Filter[/ASCIIHexDecode/FlateDecode]",
                               [](const std::string& d) { return AsciiHex(Deflated(d)); })},
        {"a85-then-flate",
         ThreePages().Encoding("/Filter[/ASCII85Decode/FlateDecode]",
                               [](const std::string& d) { return Ascii85(Deflated(d)); })},
        {"hex-alone", ThreePages().Encoding("/Filter/ASCIIHexDecode", AsciiHex)},
        {"tiff-predictor", ThreePages().TiffPredictor(true)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ExpectSecondPageDeleted(c.pdf.WriteTo(TempPath(std::string(c.name) + "-chain.pdf")),
                                std::string(c.name) + "-chain");
    }
}

// A stream without /Length that the end of the file cuts into is written
// with the data there is and the length of that data.
TEST(StreamLength, CutOffStreamWithoutLengthGetsTheLengthOfItsData) {
    std::string whole = FivePages().Build();
    const std::size_t lastStream = whole.rfind("13 0 obj");
    const std::string length = "/Length " + std::to_string(FivePageContent(5).size());
    whole.erase(whole.find(length, lastStream), length.size());
    const std::size_t lastData = whole.find("stream\n", lastStream) + 7;
    const std::string source = TempPath("cut-without-length.pdf");
    std::ofstream(source, std::ios::binary) << whole.substr(0, lastData + 12);
    const std::string output = TempPath("cut-without-length-out.pdf");
    std::string err;
    ASSERT_EQ(RunCli("delete '" + source + "' 1 -o '" + output + "' --force", &err), 0) << err;
    std::string report;
    EXPECT_EQ(QpdfCheck(output, &report), 0) << report;
    const std::string written = ReadFileBytes(output);
    EXPECT_NE(written.find("<</Length 12>>\nstream\n" + FivePageContent(5).substr(0, 12) +
                           "\nendstream\nendobj"),
              std::string::npos)
        << written;
    for (int page = 1; page <= 3; ++page)
        EXPECT_NE(PageText(output, page).find("Page " + std::to_string(page + 1)),
                  std::string::npos);
}

}  // namespace

/*
 * Tests how TPDFAnalyst loads documents built with PdfFixture, either written to temporary files
 * or handed over as memory streams. The tests cover which inputs are refused and with which
 * message, which cross-reference tables are read as written and which are rebuilt, and how
 * updates, free entries, sparse numbers and looping /Prev chains are read. They also cover how
 * single objects are measured, copied into memory and resolved as integers. Most cases start from
 * OnePage, alter a few bytes of its built output, and then check the analyst's counts, ids, page
 * list and media box. TBadSectorStream checks that bytes which cannot be read end the load rather
 * than start a rebuild.
 */
#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>

#include "BadSectorStream.h"
#include "LoadError.h"
#include "PdfFixture.h"
#include "analysis/PDFAnalyst.h"
#include "platform/Errors.h"

namespace {

// A minimal valid document: catalog 1, page tree 2, one page 3.
PdfFixture OnePage() {
    PdfFixture pdf;
    pdf.Object(1, "<</Type/Catalog/Pages 2 0 R>>")
        .Object(2, "<</Type/Pages/Kids[3 0 R]/Count 1>>")
        .Object(3, "<</Type/Page/Parent 2 0 R/MediaBox[0 0 612 792]>>");
    return pdf;
}

TEST(LoadFromFile, LoadsAMinimalDocument) {
    TPDFAnalyst analyst;
    analyst.LoadFromFile(OnePage().WriteTo(TempPath("one.pdf")));
    // Object count 4 covers entries 0 to 3, where entry 0 is the free head. InfoID is -1 because
    // the trailer has no /Info.
    EXPECT_EQ(analyst.Version(), "1.4");
    EXPECT_EQ(analyst.ObjectCount(), 4);
    EXPECT_EQ(analyst.PageCount(), 1);
    EXPECT_EQ(analyst.RootID(), 1);
    EXPECT_EQ(analyst.FirstPagesID(), 2);
    EXPECT_EQ(analyst.InfoID(), -1);
    EXPECT_FALSE(analyst.Encrypted());
    EXPECT_FALSE(analyst.Failed());
    EXPECT_TRUE(analyst.IsFreeObject(0));
    EXPECT_EQ(analyst.XrefOffsets().size(), 1u);
}

// What is still refused, with its message, in the order the checks run.
TEST(LoadFromFile, RefusesWithTheMessageOfTheFirstFailingCheck) {
    // good.substr(9) drops the nine bytes of "%PDF-1.4\n", so "short-version" is the same document
    // with the header "%PDF-1\n".
    const std::string good = OnePage().Build();
    struct Case {
        const char* name;
        std::string bytes;
        const char* message;
    };
    const Case cases[] = {
        {"four-bytes", "%PDF", "このファイルは壊れています"},
        {"no-header", "Hello, world: not a document at all",
         "このファイルはPDFファイルではありません。"},
        {"short-version", "%PDF-1\n" + good.substr(9), "このファイルはPDFファイルではありません。"},
        {"vxyz", OnePage().Version("x.y").Build(), "このファイルは未対応の形式です。"},
        {"v30", OnePage().Version("3.0").Build(), "このファイルは未対応の形式です。"},
        {"nothing-to-rebuild", "%PDF-1.4\nno objects here\n",
         "RootIDが正確に取得できませんでした。"},
        {"no-pages", PdfFixture().Object(1, "<</Type/Catalog>>").Build(),
         "FirstPagesIDが正確に取得できませんでした。"},
        {"root-outside-table", OnePage().Trailer("/Root 99 0 R").Build(),
         "オブジェクトIDが不正です。"},
        {"pages-outside-table", PdfFixture().Object(1, "<</Pages 77 0 R>>").Build(),
         "オブジェクトIDが不正です。"},
    };
    // LoadError gives the load's message, or an empty string when the document loads (see the
    // end-marker test).
    for (const Case& c : cases) EXPECT_EQ(LoadError(c.bytes, c.name), c.message) << c.name;
}

// Versions up to 2.x and tables whose meaning is plain are read as they are;
// tables that cannot be trusted are rebuilt from the objects in the file.
TEST(LoadFromFile, ReadsNewerVersionsAndRebuildsWhatItCannotTrust) {
    const std::string good = OnePage().Build();
    // Both positions are searched from the end, so the edits below land in the last table and
    // trailer and not in earlier bytes.
    const auto xref = good.rfind("xref\n0 ");
    const auto startxref = good.rfind("startxref\n");
    auto replaced = [&](const std::string& from, const std::string& to, std::size_t at) {
        std::string bytes = good;
        // When `from` is absent, find gives npos and std::string::replace throws out_of_range. A
        // pattern that no longer matches fails the test instead of passing silently.
        bytes.replace(bytes.find(from, at), from.size(), to);
        return bytes;
    };
    struct Case {
        const char* name;
        std::string bytes;
        bool repaired;
    };
    const Case cases[] = {
        {"v15", OnePage().Version("1.5").Build(), false},
        {"v20", OnePage().Version("2.0").Build(), false},
        {"bom-before-header", "\xEF\xBB\xBF" + good, false},
        {"nul-after-eof", good + std::string(4, '\0'), false},
        {"cut-inside-eof", good.substr(0, good.size() - 3), false},
        {"glued-offset", replaced("startxref\n", "startxref", startxref), false},
        {"offset-near-the-table", OnePage().StartXref(9).Build(), true},
        {"entries-with-bare-lf", OnePage().EntryLineEnd("\n").Build(), false},
        {"entries-with-extra-blanks", OnePage().EntryLineEnd("  \r\n").Build(), false},
        {"subsection-header-spaces", replaced("xref\n0 4", "xref\n0   4 ", xref), false},
        {"negative-xref-offset",
         replaced("startxref\n" + std::to_string(xref), "startxref\n-5", startxref), true},
        {"misspelt-startxref", replaced("startxref", "startxerf", startxref), true},
        {"no-root", OnePage().Trailer("/Size 4").Build(), true},
        {"bad-root", OnePage().Trailer("/Size 4 /Root x").Build(), true},
        {"bad-prev", OnePage().Trailer("/Root 1 0 R /Prev abc").Build(), true},
        {"negative-prev", OnePage().Trailer("/Root 1 0 R /Prev -7").Build(), true},
        {"shifted-root", OnePage().ShiftOffset(1, 3).Build(), true},
        {"shifted-pages", OnePage().ShiftOffset(2, -3).Build(), true},
        {"neg-first", replaced("xref\n0 4", "xref\n-1 4", xref), true},
        {"nan-first", replaced("xref\n0 4", "xref\nx 4", xref), true},
        {"neg-count", replaced("xref\n0 4", "xref\n0 -4", xref), true},
        {"huge-count", replaced("xref\n0 4", "xref\n0 2000000000", xref), true},
        {"many-entries", replaced("xref\n0 4", "xref\n0 4000000", xref), true},
        {"bad-entry", replaced("0000000000 65535 f", "00000000x0 65535 f", xref), true},
        {"bad-trailer", replaced("trailer\n<<", "trailer\n[[", xref), true},
        {"table-cut-off", good.substr(0, xref + 30), true},
        {"no-table-at-all", good.substr(0, xref), true},
    };
    // Every case, repaired or not, must load without throwing and still find catalog 1, page 3 and
    // that page's box.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string path = TempPath(std::string(c.name) + ".pdf");
        std::ofstream(path, std::ios::binary) << c.bytes;
        TPDFAnalyst analyst;
        ASSERT_NO_THROW(analyst.LoadFromFile(path));
        EXPECT_EQ(analyst.Repaired(), c.repaired);
        EXPECT_EQ(analyst.RootID(), 1);
        TStringList pages;
        analyst.GetPageList(&pages);
        EXPECT_EQ(pages, TStringList{"3"});
        std::string box;
        analyst.GetMediaBox(3, box);
        EXPECT_EQ(box, "[0 0 612 792]");
    }
}

// In a rebuild the last definition of a number wins and the last trailer
// with /Root gives the catalog and the document information.
TEST(LoadFromFile, RebuildTakesTheLastDefinitionsAndTrailer) {
    // Object 4 claims 99 bytes and carries a fake "3 0 obj" inside its data. The update redefines
    // object 3 later, and ShiftOffset on object 2 makes the table untrusted. The rebuild must
    // therefore take the later object 3, with box [0 0 2 2], and /Info 5 from the newest trailer.
    PdfFixture pdf;
    pdf.Object(1, "<</Type/Catalog/Pages 2 0 R>>")
        .Object(2, "<</Type/Pages/Kids[3 0 R]/Count 1>>")
        .Object(3, "<</Type/Page/Parent 2 0 R/MediaBox[0 0 1 1]/Contents 4 0 R>>")
        .Object(4, "<</Length 99>>stream\n3 0 obj endstream inside? no\nendstream")
        .Update()
        .Object(3, "<</Type/Page/Parent 2 0 R/MediaBox[0 0 2 2]>>")
        .Object(5, "<</Title(new)>>")
        .Trailer("/Size 6 /Root 1 0 R /Info 5 0 R")
        .ShiftOffset(2, 1);
    TPDFAnalyst analyst;
    analyst.LoadFromFile(pdf.WriteTo(TempPath("rebuild-update.pdf")));
    EXPECT_TRUE(analyst.Repaired());
    EXPECT_EQ(analyst.InfoID(), 5);
    std::string box;
    analyst.GetMediaBox(3, box);
    EXPECT_EQ(box, "[0 0 2 2]");
}

TEST(Fail, ClearsTheAnalystBeforeRaising) {
    // Version 3.0 is refused, as in the refusal cases, so the load raises.
    const std::string path = OnePage().Version("3.0").WriteTo(TempPath("fail.pdf"));
    TPDFAnalyst analyst;
    int notified = 0;
    // The hook adds 1 if the stream still exists when it is called and 100 otherwise. A total of 1
    // proves that it ran once, before the reset.
    analyst.OnError = [&](TPDFAnalyst& a) { notified += a.Stream() != nullptr ? 1 : 100; };
    EXPECT_THROW(analyst.LoadFromFile(path), Exception);
    EXPECT_EQ(notified, 1);  // called before the reset
    EXPECT_TRUE(analyst.Failed());
    EXPECT_EQ(analyst.Stream(), nullptr);
    EXPECT_EQ(analyst.ObjectCount(), -1);
    EXPECT_TRUE(analyst.Version().empty());
    // A failed analyst can load again.
    analyst.LoadFromFile(OnePage().WriteTo(TempPath("again.pdf")));
    EXPECT_FALSE(analyst.Failed());
    EXPECT_EQ(analyst.PageCount(), 1);
}

TEST(LoadFromFile, FindsTheEndMarkerAndStartOffset) {
    const std::string good = OnePage().Build();
    const auto at = good.rfind("startxref\n");
    // at + 10 skips "startxref\n", so `offset` is the digits of the start offset alone.
    const std::string offset = good.substr(at + 10, good.find('\n', at + 10) - at - 10);
    const std::string body = good.substr(0, at);
    // The variants use a space instead of a line end after startxref, blanks after %%EOF, and no
    // line end after %%EOF. Each must load with an empty message.
    const std::string variants[] = {
        body + "startxref " + offset + "\n%%EOF\r\n",
        body + "startxref\n" + offset + "\n%%EOF     ",
        body + "startxref\n" + offset + "\n%%EOF",
    };
    int i = 0;
    for (const std::string& bytes : variants)
        EXPECT_EQ(LoadError(bytes, "eof" + std::to_string(i++)), "") << bytes.substr(at);
}

TEST(LoadFromFile, ReadsEveryEntryLineEnd) {
    // The endings include a lone CR and a blank before CR or LF. Object 3 must still be located
    // and measured as non-empty.
    for (const char* eol : {"\r\n", " \n", "\n", "\r", " \r"}) {
        TPDFAnalyst analyst;
        analyst.LoadFromFile(OnePage().EntryLineEnd(eol).WriteTo(TempPath("eol.pdf")));
        EXPECT_EQ(analyst.PageCount(), 1);
        EXPECT_EQ(analyst.GetObjectSize(3) > 0, true);
    }
}

TEST(ReadXrefSection, ReadsSubsectionsUpdatesAndTheNewestDefinition) {
    PdfFixture pdf = OnePage();
    // The first section defines 7 and 9 and points /Info at 9. The update redefines 1 and 7, frees
    // 9, and has no /Info.
    pdf.Object(7, "(old seven)").Object(9, "(nine)").Trailer("/Size 10 /Root 3 0 R /Info 9 0 R");
    pdf.Update()
        .Object(1, "<</Type/Catalog/Pages 2 0 R>>")
        .Object(7, "(new seven)")
        .Free(9)
        .Trailer("/Size 10 /Root 1 0 R");
    TPDFAnalyst analyst;
    analyst.LoadFromFile(pdf.WriteTo(TempPath("update.pdf")));
    const std::string bytes = pdf.Build();
    EXPECT_EQ(analyst.RootID(), 1);  // the newest trailer wins
    EXPECT_EQ(analyst.InfoID(), 9);  // only the older trailer has /Info
    EXPECT_EQ(analyst.ObjectCount(), 10);
    // The newest definition of 7 gives the offset.
    EXPECT_EQ(analyst.Offset(7), bytes.find("7 0 obj\n(new"));
    EXPECT_TRUE(analyst.IsFreeObject(9));
    EXPECT_EQ(analyst.Table().At(9).Value, 0);  // the free entry's next free number
    // Object 5 is never defined by either section, so it has no offset and no data.
    EXPECT_EQ(analyst.Offset(5), -1);
    EXPECT_FALSE(analyst.HasObjectData(5));
    // XrefOffsets lists the newest section first, so the older one has the smaller offset.
    ASSERT_EQ(analyst.XrefOffsets().size(), 2u);
    EXPECT_LT(std::stoll(analyst.XrefOffsets()[1]), std::stoll(analyst.XrefOffsets()[0]));
}

TEST(ReadXrefSection, SparseSubsectionsLeaveGapsUndefined) {
    PdfFixture pdf;
    // Only 3 and 4 are defined, so the table spans 0 to 4 and numbers 1 and 2 are gaps.
    pdf.Object(3, "<</Type/Catalog/Pages 4 0 R>>")
        .Object(4, "<</Type/Pages/Kids[]/Count 0>>")
        .Trailer("/Root 3 0 R");
    TPDFAnalyst analyst;
    analyst.LoadFromFile(pdf.WriteTo(TempPath("sparse.pdf")));
    EXPECT_EQ(analyst.ObjectCount(), 5);
    EXPECT_EQ(analyst.Offset(1), -1);
    EXPECT_EQ(analyst.Offset(2), -1);
    EXPECT_EQ(analyst.PageCount(), 0);
    // A number no section defined is missing, never read from offset -1.
    EXPECT_THROW(analyst.GetObjectStream(1), Exception);
    EXPECT_EQ(analyst.GetObjectSize(1), 0);
}

TEST(ReadXrefSection, APrevChainThatLoopsEndsAtTheSectionAlreadyRead) {
    PdfFixture pdf = OnePage();
    // The ten zeros are a placeholder of the same width as a formatted offset. Overwriting it
    // later leaves every other offset in the file valid.
    pdf.Trailer("/Size 4 /Root 1 0 R /Prev 0000000000");
    pdf.Update().Object(1, "<</Type/Catalog/Pages 2 0 R>>");
    std::string bytes = pdf.Build();
    // The older section's /Prev names the newest section again.
    char newest[16];
    // rfind("\nxref\n") + 1 is the offset of the newest section's "xref" keyword.
    std::snprintf(newest, sizeof newest, "%010zu", (bytes.rfind("\nxref\n") + 1));
    // " >>" limits the match to the placeholder in the trailer, not the free entry "0000000000
    // 65535 f".
    bytes.replace(bytes.find("0000000000 >>"), 10, newest);
    const std::string path = TempPath("prev-loop.pdf");
    std::ofstream(path, std::ios::binary) << bytes;
    TPDFAnalyst analyst;
    analyst.LoadFromFile(path);
    // Reading stops when it reaches a section it has already read, so there are two sections and
    // no endless loop.
    EXPECT_EQ(analyst.XrefOffsets().size(), 2u);
    EXPECT_EQ(analyst.PageCount(), 1);
}

TEST(LoadFromFile, FlagsEncryptedFilesAndLoadsThemCompletely) {
    TPDFAnalyst analyst;
    // /Encrypt names object 5, which this document never defines. The file is still flagged
    // encrypted and its pages still counted.
    analyst.LoadFromFile(
        OnePage().Trailer("/Root 1 0 R /Encrypt 5 0 R /ID[<01><02>]").WriteTo(TempPath("enc.pdf")));
    EXPECT_TRUE(analyst.Encrypted());
    EXPECT_EQ(analyst.PageCount(), 1);
}

TEST(LoadFromFile, HoldsASharedLockWhileOpen) {
    const std::string path = OnePage().WriteTo(TempPath("locked.pdf"));
    {
        TPDFAnalyst analyst;
        analyst.LoadFromFile(path);
        // While the analyst holds the file, opening it for creation fails, but a second reader can
        // still load it.
        EXPECT_THROW(TFileStream(path, TFileStream::Mode::Create), EFCreateError);
        TPDFAnalyst reader;  // others may still read
        reader.LoadFromFile(path);
    }
    // Both analysts are gone, so creation must now succeed. An exception here would fail the test.
    TFileStream writer(path, TFileStream::Mode::Create);
}

// ---- Object access ---------------------------------------------------------

class ObjectAccess : public ::testing::Test {
  protected:
    void SetUp() override {
        pdf_ = OnePage();
        // Object 4 takes its length by reference to 5 (1234) and has CR LF after "stream". Object
        // 6 has a direct length. Object 10 is an integer written as 017 after a comment. Object 11
        // has a negative length, and 12 is free.
        pdf_.Object(4, "<</Length 5 0 R>>stream\r\n" + std::string(1234, 'x') + "\nendstream")
            .Object(5, "1234")
            .Object(6, "<</Length 3>>stream\nabc\nendstream")
            .Object(7, "42")
            .Object(8, "[3 0 R 4 0 R 99 0 R]")
            .Object(9, "<</A 1>>")
            .Object(10, "% a comment\n017 -5")
            .Object(11, "<</Length -20>>stream\nabc\nendstream")
            .Free(12)
            .Trailer("/Size 13 /Root 1 0 R");
        analyst_.LoadFromFile(pdf_.WriteTo(TempPath("objects.pdf")));
        bytes_ = pdf_.Build();
    }
    std::int64_t SizeOf(int n) {
        const std::string header = std::to_string(n) + " 0 obj\n";
        const auto start = bytes_.find(header);
        // The size runs from the "n 0 obj" header through the six bytes of "endobj".
        return static_cast<std::int64_t>(bytes_.find("endobj", start) + 6 - start);
    }
    PdfFixture pdf_;
    TPDFAnalyst analyst_;
    std::string bytes_;
};

TEST_F(ObjectAccess, TestsNumbersAgainstTheTable) {
    // Size 13 makes 0 to 12 valid and 13 the first invalid number.
    EXPECT_TRUE(analyst_.IsValidNumber(0));
    EXPECT_TRUE(analyst_.IsValidNumber(12));
    EXPECT_FALSE(analyst_.IsValidNumber(-1));
    EXPECT_FALSE(analyst_.IsValidNumber(13));
    EXPECT_TRUE(analyst_.IsValidNumberText("12"));
    EXPECT_FALSE(analyst_.IsValidNumberText("x"));
    EXPECT_FALSE(analyst_.IsValidNumberText("13"));
    try {
        analyst_.GetObjectStream(25);
        FAIL();
    } catch (const Exception& error) {
        EXPECT_STREQ(error.what(), "Indexの指定が不正です。(25)");
    }
    TPDFAnalyst empty;
    // An analyst that has loaded nothing is refused with a different message. The inner handler
    // checks it and rethrows so that EXPECT_THROW still sees the exception.
    EXPECT_THROW(
        {
            try {
                empty.CheckIndex(0);
            } catch (const Exception& error) {
                EXPECT_STREQ(error.what(), "ストリームが不正です。");
                throw;
            }
        },
        Exception);
}

TEST_F(ObjectAccess, MeasuresObjectsSkippingStreamDataByLength) {
    // Measuring must leave the loaded stream's position where it was.
    const std::int64_t before = analyst_.Stream()->Position();
    EXPECT_EQ(analyst_.GetObjectSize(4), SizeOf(4));    // indirect length, CR LF after "stream"
    EXPECT_EQ(analyst_.GetObjectSize(6), SizeOf(6));    // direct length, lone LF
    // With a negative length, no data is skipped, and the object still runs to its endobj.
    EXPECT_EQ(analyst_.GetObjectSize(11), SizeOf(11));  // a negative length skips nothing
    EXPECT_EQ(analyst_.GetObjectSize(12), 0);
    EXPECT_EQ(analyst_.Stream()->Position(), before);
}

TEST_F(ObjectAccess, CopiesObjectsIntoMemoryWithATrailingLineFeed) {
    auto stream = analyst_.GetObjectStream(9);
    // The copy is a fresh memory stream positioned at its start, ending with a line feed after
    // "endobj".
    EXPECT_EQ(stream->Position(), 0);
    EXPECT_EQ(stream->Text(), "9 0 obj\n<</A 1>>\nendobj\n");
    try {
        analyst_.GetObjectStream(12);
        FAIL();
    } catch (const Exception& error) {
        EXPECT_STREQ(error.what(), "オブジェクトの取得に失敗しました。");
    }
    // Entry 0 is free, like 12, so copying it fails as well.
    EXPECT_THROW(analyst_.GetObjectStream(0), Exception);
    EXPECT_TRUE(analyst_.ReadObjectBytes(12, 10).empty());
}

// An integer given directly or by reference; a reference to anything but an
// integer object (object 9 is a dictionary) gives 0.
TEST_F(ObjectAccess, ResolvesIntegerValues) {
    struct Case {
        const char* text;
        std::int32_t value;
    };
    // "612 /Type" is a plain integer. "-3 1 R" is not taken as a reference. Leading zeros, line
    // breaks and comments inside a reference still resolve it. References to a free entry, an
    // out-of-table number or a dictionary give 0.
    const Case cases[] = {{"7 0 R", 42},   {"612 /Type /Page", 612}, {"/Name", 0},   {"99 0 R", 0},
                          {"5 0 R", 1234}, {"10 0 R", 17},           {"12 0 R", 0},  {"9 0 R", 0},
                          {"7", 7},        {"-3 1 R", -3},           {"07 0 R", 42}, {"7 00 R", 42},
                          {"7\n0\nR", 42}, {"7 0 %c\nR", 42}};
    for (const Case& c : cases) {
        // The trailing space ends the last token. The position must come back to 0 after each
        // read.
        TMemoryStream stream(std::string(c.text) + " ");
        stream.SetPosition(0);
        EXPECT_EQ(analyst_.ReadIntegerValue(stream), c.value) << c.text;
        EXPECT_EQ(stream.Position(), 0) << c.text;
    }
}

}  // namespace

namespace {

TEST(LoadFromStream, LoadsFromAMemoryStreamItOwns) {
    TPDFAnalyst analyst;
    // The analyst takes ownership of this stream. Lending it a stream it does not own is refused
    // with EInvalidOperation.
    analyst.LoadFromStream(std::make_unique<TMemoryStream>(OnePage().Build()));
    EXPECT_EQ(analyst.PageCount(), 1);
    TStringList pages;
    analyst.GetPageList(&pages);
    EXPECT_EQ(pages, TStringList{"3"});
    TMemoryStream foreign(OnePage().Build());
    EXPECT_THROW(analyst.LoadFromStream(foreign), EInvalidOperation);
}

// Two pages, each drawn by a stream longer than a few read windows.
PdfFixture TwoDrawnPages() {
    std::string drawing;
    while (drawing.size() < 12000) drawing += "0 0 m 100 100 l S\n";
    const std::string stream =
        "<</Length " + std::to_string(drawing.size()) + ">>\nstream\n" + drawing + "\nendstream";
    PdfFixture pdf;
    pdf.Object(1, "<</Type/Catalog/Pages 2 0 R>>")
        .Object(2, "<</Type/Pages/Kids[3 0 R 5 0 R]/Count 2>>")
        .Object(3, "<</Type/Page/Parent 2 0 R/MediaBox[0 0 612 792]/Contents 4 0 R>>")
        .Object(4, stream)
        .Object(5, "<</Type/Page/Parent 2 0 R/MediaBox[0 0 612 792]/Contents 6 0 R>>")
        .Object(6, stream);
    return pdf;
}

// Bytes the system fails to read are no damage: the load ends with the read
// message and never rebuilds; bytes it does not need leave it untouched.
TEST(LoadFromStream, EndsWithTheReadFailureInsteadOfRebuilding) {
    PdfFixture pdf = TwoDrawnPages();
    const std::string bytes = pdf.Build();
    const long size = static_cast<long>(bytes.size());
    const long page2 = pdf.Offsets().at(5);
    // This offset lies 6000 bytes into object 4's drawing data, well past its header.
    const long drawing1 = pdf.Offsets().at(4) + 6000;
    struct Case {
        const char* name;
        long from, to;
        bool loads;
    };
    const Case cases[] = {
        {"table", size - 30, size, false},
        {"header", 0, 1, false},
        {"object-after-a-long-stream", page2, page2 + 1, false},
        {"inside-a-drawing", drawing1, drawing1 + 1, true},
    };
    for (const Case& c : cases) {
        TPDFAnalyst analyst;
        std::string message;
        try {
            analyst.LoadFromStream(std::make_unique<TBadSectorStream>(bytes, c.from, c.to));
        } catch (const EReadFailure& error) {
            message = error.what();
        }
        EXPECT_EQ(message, c.loads ? "" : ReadFailureMessage()) << c.name;
        EXPECT_FALSE(analyst.Repaired()) << c.name;
        if (c.loads) {
            EXPECT_EQ(analyst.PageCount(), 2) << c.name;
        }
    }

    // A table that needs rebuilding anyway: the rebuild meets the bad bytes
    // and stops there, with nothing pieced together from what came before.
    pdf.ShiftOffset(5, 3);
    const std::string shifted = pdf.Build();
    TPDFAnalyst analyst;
    EXPECT_THROW(
        analyst.LoadFromStream(std::make_unique<TBadSectorStream>(shifted, page2, page2 + 1)),
        EReadFailure);
}

}  // namespace

namespace {

TEST(LoadFromStream, ReloadingTheOwnStreamStartsAfresh) {
    TPDFAnalyst analyst;
    analyst.LoadFromFile(OnePage().WriteTo(TempPath("reload.pdf")));
    // Reloading from the analyst's own stream is allowed, unlike a foreign one, and replaces the
    // earlier state rather than adding to it.
    analyst.LoadFromStream(*analyst.Stream());
    EXPECT_EQ(analyst.ObjectCount(), 4);
    EXPECT_TRUE(analyst.IsFreeObject(0));
    EXPECT_FALSE(analyst.IsFreeObject(1));
    EXPECT_EQ(analyst.XrefOffsets().size(), 1u);
}

}  // namespace

namespace {

// A small file may number an object far beyond its size: the number is held
// sparsely, not refused and not given a table of its own size.
TEST(LoadFromFile, ReadsSparseNumbersInASmallFile) {
    PdfFixture pdf;
    pdf.Object(1, "<</Type/Catalog/Pages 2 0 R>>")
        .Object(2, "<</Type/Pages/Kids[70000 0 R 5000000 0 R]/Count 2>>")
        .Object(70000, "<</Type/Page/Parent 2 0 R/MediaBox[0 0 1 1]>>")
        .Object(5000000, "<</Type/Page/Parent 2 0 R/MediaBox[0 0 2 2]>>");
    TPDFAnalyst analyst;
    analyst.LoadFromFile(pdf.WriteTo(TempPath("sparse-numbers.pdf")));
    EXPECT_FALSE(analyst.Repaired());
    // The count follows the highest number, 5000000, while at most 100000 entries are held
    // densely.
    EXPECT_EQ(analyst.ObjectCount(), 5000001);
    EXPECT_LE(analyst.DenseObjectCount(), 100000u);
    TStringList pages;
    analyst.GetPageList(&pages);
    EXPECT_EQ(pages, (TStringList{"70000", "5000000"}));
    std::string box;
    analyst.GetMediaBox(5000000, box);
    EXPECT_EQ(box, "[0 0 2 2]");
}

}  // namespace

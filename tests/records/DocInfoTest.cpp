/*
 * Tests how TPDFDocInfo fills its nine fields from a PDF's information dictionary, and how its
 * setters and Assign treat dates. Each case builds a small file with PdfFixture through
 * InfoDocument, loads it with TPDFAnalyst, calls LoadFromAnalyst and compares every field at once
 * through Fields and ExpectFields, so a case names only the fields it expects to be set. The
 * dictionary cases run as a parameterized suite named after their rows. The last tests call the
 * date helpers directly, and ReadDateText on memory streams.
 */
#include <gtest/gtest.h>

#include <chrono>
#include <fstream>
#include <string>
#include <vector>

#include "PdfFixture.h"
#include "analysis/PDFAnalyst.h"
#include "platform/DateTime.h"
#include "platform/Errors.h"
#include "platform/Streams.h"
#include "records/PDFInfo.h"

namespace {

using namespace std::string_literals;

// Fourteen date digits plus the seven-character offset +09'00' make 21 characters; this is how a
// full date reads back once its "D:" prefix is dropped.
const std::string kDate21 = "20240131235959+09'00'";

// A one-page document whose trailer names object 4 as its information
// dictionary; `extra` adds objects from 5 on.
std::string InfoDocument(const std::string& infoBody, const std::vector<std::string>& extra = {},
                         const std::string& name = "info.pdf") {
    PdfFixture pdf;
    pdf.Object(1, "<</Type/Catalog/Pages 2 0 R>>")
        .Object(2, "<</Type/Pages/Kids[3 0 R]/Count 1>>")
        .Object(3, "<</Type/Page/Parent 2 0 R/MediaBox[0 0 612 792]>>")
        .Object(4, infoBody);
    // Extra objects take the numbers 5, 6 and so on, and /Size ends one past the last: 6 with one
    // extra object, 5 with none.
    int number = 5;
    for (const std::string& body : extra) pdf.Object(number++, body);
    pdf.Trailer("/Size " + std::to_string(number) + " /Root 1 0 R /Info 4 0 R");
    return pdf.WriteTo(TempPath(name));
}

// Every member has a default, so a designated initializer such as {.title = "T"} expects the other
// texts empty and Trapped false.
struct Fields {
    std::string title{};
    std::string subject{};
    std::string author{};
    std::string keywords{};
    std::string creator{};
    std::string producer{};
    std::string creationDate{};
    std::string modDate{};
    bool trapped = false;
};

Fields FieldsOf(const TPDFDocInfo& info) {
    return {info.Title(),    info.Subject(),      info.Author(),  info.Keywords(), info.Creator(),
            info.Producer(), info.CreationDate(), info.ModDate(), info.Trapped()};
}

void ExpectFields(const Fields& actual, const Fields& expected) {
    EXPECT_EQ(actual.title, expected.title);
    EXPECT_EQ(actual.subject, expected.subject);
    EXPECT_EQ(actual.author, expected.author);
    EXPECT_EQ(actual.keywords, expected.keywords);
    EXPECT_EQ(actual.creator, expected.creator);
    EXPECT_EQ(actual.producer, expected.producer);
    EXPECT_EQ(actual.creationDate, expected.creationDate);
    EXPECT_EQ(actual.modDate, expected.modDate);
    EXPECT_EQ(actual.trapped, expected.trapped);
}

// allowLocalText goes to LoadFromAnalyst unchanged, and the analyst lives only for this call.
Fields LoadedFields(const std::string& path, bool allowLocalText = true) {
    TPDFAnalyst analyst;
    analyst.LoadFromFile(path);
    TPDFDocInfo info;
    info.LoadFromAnalyst(&analyst, allowLocalText);
    return FieldsOf(info);
}

// ---- Reading the dictionary ---------------------------------------------------

struct LoadCase {
    const char* name;
    std::string infoBody;
    std::vector<std::string> extra;
    Fields expected;
};

std::ostream& operator<<(std::ostream& out, const LoadCase& c) {
    return out << c.name;
}

// The rows of kLoadCases feed this fixture, and the lambda in the instantiation names each run
// after its row.
class LoadFromAnalystTest : public testing::TestWithParam<LoadCase> {};

TEST_P(LoadFromAnalystTest, ReadsTheFields) {
    const LoadCase& c = GetParam();
    ExpectFields(LoadedFields(InfoDocument(c.infoBody, c.extra, c.name + ".pdf"s)), c.expected);
}

// Rows pin the parser's rules. Hex strings with the FEFF mark become local text, and plain hex is
// taken byte by byte. Dates shorter than fourteen digits are refused. Trapped counts only as the
// name True, in either case, and the last duplicate key wins. Comments, balanced parentheses and
// nested dictionaries or arrays never leak keys. An indirect string is followed and unescaped, but
// a reference to anything else, beyond the table or to the dictionary itself gives empty. Null,
// name and number values never take a later string.
const LoadCase kLoadCases[] = {
    {"AllFields",
     "<< /Title (T) /Subject (S) /Author (A) /Keywords (K) /Creator (C) /Producer (P)\n"
     "/CreationDate (D:20240131235959+09'00') /ModDate (D:20240201000000Z) /Trapped /True >>",
     {},
     {"T", "S", "A", "K", "C", "P", kDate21, "20240201000000Z", true}},
    {"CompactSyntax",
     "<</Title(T)/Author<FEFF30423044>/Producer<414243>/CreationDate(D:20240131235959+09'00')>>",
     {},
     {"T", "", "\x82\xA0\x82\xA2", "", "", "ABC", kDate21, "", false}},
    {"ShortDateRefused", "<< /ModDate (D:20240131) >>", {}, {}},
    {"TrappedLowerCaseName", "<< /Trapped /true >>", {}, {.trapped = true}},
    {"TrappedBooleanIgnored", "<< /Trapped true >>", {}, {}},
    {"TrappedUnknown", "<< /Trapped /True /Trapped /Unknown >>", {}, {}},
    {"LastOfTwiceWins", "<< /Title (first) /Title (second) >>", {}, {.title = "second"}},
    {"CommentsAndOtherKeys",
     "<< /Foo 12 % a comment with (Title) in it\n/Bar [1 2 (x)] /Title (T) >>",
     {},
     {.title = "T"}},
    {"BalancedParentheses",
     "<< /Title (Report (draft)) /Author (A) >>",
     {},
     {.title = "Report (draft)", .author = "A"}},
    {"OtherStringWithParenthesesSkipped",
     "<< /Foo (a(b)c /Title (no)) /Title (yes) >>",
     {},
     {.title = "yes"}},
    {"NestedEntriesIgnored",
     "<< /Extra << /Title (inner) /Author (inner) >> /List [ /Author (x) ] /Title (outer) >>",
     {},
     {.title = "outer"}},
    {"TitleByReference",
     "<< /Title 5 0 R /Author (A) >>",
     {"(Referenced \\(1\\))"},
     {.title = "Referenced (1)", .author = "A"}},
    {"UnicodeTitleByReference", "<< /Title 5 0 R >>", {"<FEFF3042>"}, {.title = "\x82\xA0"}},
    {"DateByReference",
     "<< /CreationDate 5 0 R /Author (A) >>",
     {"(D:20240131235959+09'00')"},
     {.author = "A", .creationDate = kDate21}},
    {"ReferenceToNonStringGivesEmpty", "<< /Title 5 0 R /Author (A) >>", {"42"}, {.author = "A"}},
    {"ReferenceToDictionaryGivesEmpty",
     "<< /Title 5 0 R /Author (A) >>",
     {"<< /X (no) >>"},
     {.author = "A"}},
    {"ReferenceOutsideTableGivesEmpty", "<< /Title 99 0 R /Author (A) >>", {}, {.author = "A"}},
    {"SelfReferenceGivesEmpty", "<< /Title 4 0 R /Author (A) >>", {}, {.author = "A"}},
    {"NameValueNeverTakesNextString", "<< /Title /Author (A) >>", {}, {}},
    {"NullValue",
     "<< /Title null /Author (A) /ModDate null /Creator (C) >>",
     {},
     {.author = "A", .creator = "C"}},
    {"DateNumberNeverTakesNextString",
     "<< /CreationDate 2024 /Title (20240131235959) >>",
     {},
     {.title = "20240131235959"}},
    {"UnicodeDate",
     "<< /ModDate <FEFF0044003A00320030003200340030003100330031003200330035003900350039005A> >>",
     {},
     {.modDate = "20240131235959Z"}},
    {"TabAfterKey", "<< /Title\t(T) >>", {}, {.title = "T"}},
    {"MissingClosingBrackets", "<< /Title (T) /Author (A)", {}, {.title = "T", .author = "A"}},
};
// gtest accepts only alphanumeric test names, so each row's name is a plain identifier.
INSTANTIATE_TEST_SUITE_P(Dictionaries, LoadFromAnalystTest, testing::ValuesIn(kLoadCases),
                         [](const auto& info) { return std::string(info.param.name); });

// With local text refused, a plain string's non-ASCII byte becomes "?", while a UTF-16 string is
// converted either way.
TEST(LoadFromAnalyst, AllowLocalTextFalseFiltersPlainStrings) {
    const std::string path =
        InfoDocument("<< /Title (caf\xE9) /Author <FEFF3042> >>", {}, "ascii.pdf");
    ExpectFields(LoadedFields(path, false), {.title = "caf?", .author = "\x82\xA0"});
    ExpectFields(LoadedFields(path, true), {.title = "caf\xE9", .author = "\x82\xA0"});
}

// Without /Info in the trailer, loading sets nothing, so the record keeps the values set before,
// Trapped included.
TEST(LoadFromAnalyst, WithoutInfoTheRecordKeepsItsValues) {
    PdfFixture pdf;
    pdf.Object(1, "<</Type/Catalog/Pages 2 0 R>>")
        .Object(2, "<</Type/Pages/Kids[3 0 R]/Count 1>>")
        .Object(3, "<</Type/Page/Parent 2 0 R/MediaBox[0 0 612 792]>>");
    TPDFAnalyst analyst;
    analyst.LoadFromFile(pdf.WriteTo(TempPath("noinfo.pdf")));
    TPDFDocInfo info;
    info.LoadFromAnalyst(&analyst, true);
    ExpectFields(FieldsOf(info), {});

    info.SetValues("T", "S", "A", "K", "C", "P", kDate21, kDate21, true);
    info.LoadFromAnalyst(&analyst, true);
    ExpectFields(FieldsOf(info), {"T", "S", "A", "K", "C", "P", kDate21, kDate21, true});
}

// The /Encrypt entry makes the analyst report Encrypted, and the info object is then not read, so
// "secret" never reaches the record.
TEST(LoadFromAnalyst, EncryptedFileIsNotRead) {
    PdfFixture pdf;
    pdf.Object(1, "<</Type/Catalog/Pages 2 0 R>>")
        .Object(2, "<</Type/Pages/Kids[3 0 R]/Count 1>>")
        .Object(3, "<</Type/Page/Parent 2 0 R/MediaBox[0 0 612 792]>>")
        .Object(4, "<< /Title (secret) >>")
        .Object(5, "<< /Filter /Standard /V 1 /R 2 >>")
        .Trailer("/Size 6 /Root 1 0 R /Info 4 0 R /Encrypt 5 0 R");
    TPDFAnalyst analyst;
    analyst.LoadFromFile(pdf.WriteTo(TempPath("encrypted.pdf")));
    ASSERT_TRUE(analyst.Encrypted());
    TPDFDocInfo info;
    info.LoadFromAnalyst(&analyst, true);
    ExpectFields(FieldsOf(info), {});
}

// Object 4 is free, so /Info points at nothing readable, and the title set before stays.
TEST(LoadFromAnalyst, UnreadableInfoObjectLeavesTheRecordUnchanged) {
    PdfFixture pdf;
    pdf.Object(1, "<</Type/Catalog/Pages 2 0 R>>")
        .Object(2, "<</Type/Pages/Kids[3 0 R]/Count 1>>")
        .Object(3, "<</Type/Page/Parent 2 0 R/MediaBox[0 0 612 792]>>")
        .Free(4)
        .Trailer("/Size 5 /Root 1 0 R /Info 4 0 R");
    TPDFAnalyst analyst;
    analyst.LoadFromFile(pdf.WriteTo(TempPath("freeinfo.pdf")));
    TPDFDocInfo info;
    info.SetValues("T", "", "", "", "", "", "", "", false);
    info.LoadFromAnalyst(&analyst, true);
    EXPECT_EQ(info.Title(), "T");
}

// Once the dictionary is read, text fields and Trapped that are absent from it are reset, but
// absent dates keep their old values.
TEST(LoadFromAnalyst, TextsNotReadAreClearedButDatesNotReadAreKept) {
    const std::string path = InfoDocument("<< /Title (new) >>", {}, "partial.pdf");
    TPDFAnalyst analyst;
    analyst.LoadFromFile(path);
    TPDFDocInfo info;
    info.SetValues("T", "S", "A", "K", "C", "P", kDate21, kDate21, true);
    info.LoadFromAnalyst(&analyst, true);
    ExpectFields(FieldsOf(info), {.title = "new", .creationDate = kDate21, .modDate = kDate21});
}

// Both failures raise with a Japanese message and leave the record as it was: first a null
// analyst, then one whose LoadFromFile failed on a file with a header and nothing else.
TEST(LoadFromAnalyst, RaisesWithoutAnalystOrAfterAFailedAnalysis) {
    TPDFDocInfo info;
    info.SetValues("T", "", "", "", "", "", "", "", false);
    try {
        info.LoadFromAnalyst(nullptr, true);
        ADD_FAILURE() << "no error for a missing analyst";
    } catch (const Exception& e) {
        EXPECT_STREQ(e.what(), "nilは代入できません。");
    }

    const std::string path = TempPath("broken.pdf");
    std::ofstream(path, std::ios::binary) << "%PDF-1.4\nnothing else\n";
    TPDFAnalyst analyst;
    EXPECT_ANY_THROW(analyst.LoadFromFile(path));
    ASSERT_TRUE(analyst.Failed());
    try {
        info.LoadFromAnalyst(&analyst, true);
        ADD_FAILURE() << "no error for a failed analysis";
    } catch (const Exception& e) {
        EXPECT_STREQ(e.what(), "このPDFファイルは破損しているか対応できない形式です。");
    }
    EXPECT_EQ(info.Title(), "T");
}

// ---- Setters, Assign, dates -----------------------------------------------------

TEST(DateSetters, StoreLongValuesNowForDashAndKeepOtherwise) {
    // Dates shorter than fourteen characters are ignored, so CreationDate keeps its earlier value
    // and ModDate stays empty. "-" stores the current moment as a 21-character date. Any text of
    // fourteen or more characters is stored without a check that it is digits.
    TPDFDocInfo info;
    info.SetCreationDate("20240131235959");
    EXPECT_EQ(info.CreationDate(), "20240131235959");
    for (const char* shortValue : {"", "2024", "2024013123595"}) {
        info.SetCreationDate(shortValue);
        info.SetModDate(shortValue);
        EXPECT_EQ(info.CreationDate(), "20240131235959") << shortValue;
        EXPECT_EQ(info.ModDate(), "") << shortValue;
    }
    info.SetModDate("-");
    EXPECT_EQ(info.ModDate().size(), 21u);
    EXPECT_EQ(info.ModDate().substr(14), "+09'00'");
    info.SetModDate("anything of 14+ characters");
    EXPECT_EQ(info.ModDate(), "anything of 14+ characters");
}

// The text ends in +09'00', and its digits must equal the formatted clock at an offset of 540
// minutes (nine hours), read just before or just after the call, so a second turning over during
// the call still passes.
TEST(DateSetters, NowDateTextIsTheMomentAtUtcPlusNine) {
    using std::chrono::system_clock;
    const auto before = system_clock::now();
    const std::string now = NowDateText();
    const auto after = system_clock::now();
    ASSERT_EQ(now.size(), 21u);
    EXPECT_EQ(now.substr(14), "+09'00'");
    const std::string digits = now.substr(0, 14);
    EXPECT_TRUE(digits == FormatDateDigits(DateTimeAtOffset(before, 540)) ||
                digits == FormatDateDigits(DateTimeAtOffset(after, 540)))
        << digits;
}

// Offsets are in minutes. The epoch at +540 is 09:00 on 1 January 1970, and at -1 it is 23:59 on
// 31 December 1969. 23:59:59 on 28 February 2000 plus 60 minutes lands on the leap day, 29
// February.
TEST(DateTimeAtOffset, GivesTheCalendarOfTheShiftedClock) {
    const auto epoch = std::chrono::system_clock::time_point{};
    EXPECT_EQ(FormatDateDigits(DateTimeAtOffset(epoch, 540)), "19700101090000");
    EXPECT_EQ(FormatDateDigits(DateTimeAtOffset(epoch, -1)), "19691231235900");
    const auto leapDay = epoch + std::chrono::seconds(951782399);  // 2000-02-28 23:59:59 UTC
    EXPECT_EQ(FormatDateDigits(DateTimeAtOffset(leapDay, 60)), "20000229005959");
}

// Assign copies through the setters. The source's empty CreationDate is refused, so the target
// keeps 20000101000000, while the source's empty Title does replace "T".
TEST(Assign, CopiesThroughTheDateRules) {
    TPDFDocInfo source;
    source.SetValues("", "S", "A", "K", "C", "P", "", kDate21, true);
    TPDFDocInfo target;
    target.SetValues("T", "", "", "", "", "", "20000101000000", "", false);
    target.Assign(source);
    ExpectFields(FieldsOf(target), {"", "S", "A", "K", "C", "P", "20000101000000", kDate21, true});
}

// An object of another TPersistent class is ignored without an error, leaving every field as it
// was set.
TEST(Assign, IgnoresAnotherClass) {
    class TOther : public TPersistent {};
    TPDFDocInfo target;
    target.SetValues("T", "", "", "", "", "", kDate21, "", true);
    EXPECT_NO_THROW(target.Assign(TOther()));
    ExpectFields(FieldsOf(target), {.title = "T", .creationDate = kDate21, .trapped = true});
}

// Each case gives the stream data, the date expected and the part that must remain unread after
// the call.
struct DateTextCase {
    const char* name;
    std::string data;
    std::string expected;
    std::string rest;
};

TEST(ReadDateText, KeepsDateCharactersUpToTheClosingParenthesis) {
    // ReadDateText skips the leading space, drops the D: prefix, keeps only date characters and
    // stops just past the closing parenthesis, which is why the rest starts with " /X". In the
    // RawMark row only the digits survive, so the mark bytes and zero bytes are dropped. Data with
    // no closing parenthesis raises EReadError.
    const DateTextCase cases[] = {
        {"Full", " (D:20240131235959+09'00') /X", kDate21, " /X"},
        {"Utc", "(D:20240131235959Z)", "20240131235959Z", ""},
        {"RawMark", "(\xFE\xFF\x00"s + "2\x00"s + "0)", "20", ""},
        {"Minus", "(D:19991231-05'30')", "19991231-05'30'", ""},
    };
    for (const DateTextCase& c : cases) {
        TMemoryStream stream(c.data);
        EXPECT_EQ(ReadDateText(stream), c.expected) << c.name;
        EXPECT_EQ(c.data.substr(static_cast<std::size_t>(stream.Position())), c.rest) << c.name;
    }
    TMemoryStream unterminated("(D:2024");
    EXPECT_THROW(ReadDateText(unterminated), EReadError);
}

}  // namespace

#include <gtest/gtest.h>

#include "analysis/PDFAnalyst.h"
#include "platform/Errors.h"

namespace {

std::vector<std::string> Tokens(std::string_view text) {
    TMemoryStream stream(text);
    std::vector<std::string> tokens;
    try {
        for (;;) tokens.push_back(ReadToken(stream));
    } catch (const EReadError&) {
    }
    return tokens;
}

std::string Rest(TStream& stream) {
    std::string rest(static_cast<std::size_t>(stream.Size() - stream.Position()), '\0');
    stream.ReadBuffer(rest.data(), rest.size());
    return rest;
}

TEST(ReadToken, SplitsAtWhitespaceAndDelimiters) {
    const std::vector<std::string> expected = {"12",     "0",      "obj", "<", "<", "/Type",
                                               "/Pages", "/Kids",  "[",   "3", "0", "R",
                                               "]",      "/Count", "1",   ">", ">"};
    EXPECT_EQ(Tokens("12 0 obj<</Type/Pages/Kids[3 0 R]/Count 1>>\n"), expected);
    EXPECT_EQ(Tokens("/Type/Page /Pages "), (std::vector<std::string>{"/Type", "/Page", "/Pages"}));
    EXPECT_EQ(Tokens("<4142> "), (std::vector<std::string>{"<", "4142", ">"}));
    EXPECT_EQ(Tokens("-3.5 0000000017%x\r\n"),
              (std::vector<std::string>{"-3.5", "0000000017", "%", "x"}));
    // Tab, form feed and NUL are white space like LF, CR and space.
    EXPECT_EQ(Tokens(std::string("1\t0 R\f\0/Page\t/Kids ", 20)),
              (std::vector<std::string>{"1", "0", "R", "/Page", "/Kids"}));
    // Braces are delimiters, as for the object parser and the content scanner.
    EXPECT_EQ(Tokens("//a{b} "), (std::vector<std::string>{"/", "/a", "{", "b", "}"}));
}

TEST(ReadToken, LosesATokenThatRunsToTheEndOfTheData) {
    TMemoryStream stream("  endobj");
    EXPECT_THROW(ReadToken(stream), EReadError);
    TMemoryStream blank(" \r\n");
    EXPECT_THROW(ReadToken(blank), EReadError);
}

TEST(ReadToken, LeavesWhitespaceAndEndingDelimiterInTheStream) {
    TMemoryStream stream("abc def/x");
    EXPECT_EQ(ReadToken(stream), "abc");
    EXPECT_EQ(stream.Position(), 3);
    EXPECT_EQ(ReadToken(stream), "def");
    EXPECT_EQ(stream.Position(), 7);
    EXPECT_THROW(SkipLine(stream), EReadError);  // no line end before the end of the data
}

TEST(SkipLine, StopsAfterTheFirstLineEnd) {
    TMemoryStream stream("comment\r\nnext");
    SkipLine(stream);
    EXPECT_EQ(Rest(stream), "\nnext");
}

TEST(SkipString, EndsAtTheParenthesisThatBalancesTheString) {
    struct Case {
        const char* body;
        const char* rest;
    };
    const Case cases[] = {
        {"a (b) c)x", "x"},  {"a \\(b c)x", "x"},
        {"\\0\\))x", "x"},    // octal escape, then an escaped ")"
        {"a\\\r\nb)x", "x"},  // line continuation with CR LF
        {"\\12)x", "x"},      // an octal escape cut short by ")" ends the string
        {"\\1a)x", "x"},      // a non-digit ends the escape and is read again
        {"\\999)x", "x"},     // 8 and 9 count as digits
        {"\\\\)x", "x"},     {"\\()x", "x"},
    };
    for (const Case& c : cases) {
        TMemoryStream stream(c.body);
        SkipString(stream);
        EXPECT_EQ(Rest(stream), c.rest) << c.body;
    }
    TMemoryStream open("never closed \\");
    SkipString(open);
    EXPECT_EQ(open.Position(), open.Size());
}

TEST(SkipObjectHeader, StandsOnTheBodyAndSkipsOneComment) {
    TMemoryStream plain("7 0 obj<</A 1>>");
    SkipObjectHeader(plain);
    EXPECT_EQ(Rest(plain), "<</A 1>>");
    TMemoryStream commented("7 0 obj % note\n[1]");
    SkipObjectHeader(commented);
    EXPECT_EQ(ReadToken(commented), "[");
}

TEST(ParseBox, ReadsFourRoundedNumbers) {
    struct Case {
        std::string text;
        TPDFBox box;
    };
    const Case cases[] = {
        {" [0 0 612 792]", {0, 0, 612, 792}},
        {"[0 0 612 792]", {0, 0, 612, 792}},
        {"[0 0 595.5 841.5]", {0, 0, 596, 842}},  // halves go to the even neighbour
        {"[2.5 -0.5 3.5 1e2]", {2, 0, 4, 100}},
        {"[0 0 612]", {0, 0, 612, 0}},
        {"", {0, 0, 0, 0}},
        {"[0\t0\t612\t792]", {0, 0, 612, 792}},
        {"[0 0 .5 1]", {0, 0, 0, 1}},
        {std::string("[1 2\0 3 4]", 10), {1, 2, 0, 0}},
        {"[0 0 1e300 1]", {0, 0, 0, 0}},
        {"[-10 -20 4294967297 5]", {-10, -20, 1, 5}},  // low 32 bits
    };
    for (const Case& c : cases) {
        TPDFBox box{9, 9, 9, 9};
        ParseBox(c.text, box);
        EXPECT_EQ(box.Left, c.box.Left) << c.text;
        EXPECT_EQ(box.Bottom, c.box.Bottom) << c.text;
        EXPECT_EQ(box.Right, c.box.Right) << c.text;
        EXPECT_EQ(box.Top, c.box.Top) << c.text;
    }
}

TEST(TryTokenToInt, AcceptsSigned32BitDecimalsOnly) {
    struct Case {
        const char* text;
        bool ok;
        std::int32_t value;
    };
    const Case cases[] = {{"17", true, 17},
                          {"0000000017", true, 17},
                          {"-5", true, -5},
                          {"+5", true, 5},
                          {"2147483647", true, INT32_MAX},
                          {"-2147483648", true, INT32_MIN},
                          {"2147483648", false, 0},
                          {"12abc", false, 0},
                          {"", false, 0},
                          {"-", false, 0},
                          {"$1F", false, 0},
                          {"1.0", false, 0},
                          {" 1", false, 0}};
    for (const Case& c : cases) {
        std::int32_t value = 0;
        EXPECT_EQ(TryTokenToInt(c.text, value), c.ok) << c.text;
        if (c.ok) {
            EXPECT_EQ(value, c.value) << c.text;
        }
    }
}

// Where stream data ends: the declared length when "endstream" follows it
// after at most one line end, else up to the next "endstream" (its line end
// not counted) when that lies before the next object, else the declared
// length held to the data there is.
TEST(StreamDataLength, OneRuleForWhereDataEnds) {
    struct Case {
        const char* name;
        std::string afterData;  // the 10 data bytes "0123456789" come first
        std::int64_t declared;
        std::int64_t limit;  // offset from the data's start; -1 none
        std::int64_t expected;
    };
    const Case cases[] = {
        {"right, LF", "\nendstream", 10, -1, 10},
        {"right, CR LF", "\r\nendstream", 10, -1, 10},
        {"right, CR", "\rendstream", 10, -1, 10},
        {"right, no line end", "endstream", 10, -1, 10},
        {"too short", "\nendstream", 4, -1, 10},
        {"too short, CR LF recovered", "\r\nendstream", 4, -1, 10},
        {"too long", "\nendstream\nendobj\n", 14, -1, 10},
        {"blanks before the line end are data", " \nendstream", 10, -1, 11},
        {"two line ends, the first is data", "\n\nendstream", 10, -1, 11},
        {"negative", "\nendstream", -3, -1, 10},
        {"endstream in the next object", "\nendobj\n9 0 obj\nendstream", 4, 12, 4},
        {"no endstream", "\nendobj\n", 4, -1, 4},
        {"no endstream, too long", "\nendobj", 400, -1, 17},
    };
    for (const Case& c : cases) {
        const std::string head = "stream\n";
        TMemoryStream stream(head + "0123456789" + c.afterData);
        const auto dataStart = static_cast<std::int64_t>(head.size());
        stream.SetPosition(3);
        const std::int64_t limit = c.limit < 0 ? -1 : dataStart + c.limit;
        EXPECT_EQ(StreamDataLength(stream, dataStart, c.declared, limit), c.expected) << c.name;
        EXPECT_EQ(stream.Position(), 3) << c.name;
    }
}

}  // namespace

// The parsed-value model: top-level keys only, references by shape, source
// bytes kept, and the stream filters the writer reads content through.

#include "analysis/PDFModel.h"

#include <gtest/gtest.h>

#include "ModernPdf.h"

#include "analysis/Limits.h"
#include "analysis/StreamFilters.h"

namespace {

TPdfValue Parse(std::string_view text, TPdfParser::TStep* step = nullptr) {
    TPdfParser parser(text);
    TPdfValue value;
    const TPdfParser::TStep result = parser.Next(value);
    if (step != nullptr) *step = result;
    return value;
}

TEST(PdfModel, DictionaryKeysAreOnlyItsOwn) {
    const std::string text =
        "<</Annots[<</Contents (a note)/Parent 9 0 R>>]/Contents 5 0 R\t/Parent\f7 0 R"
        "/Sub<</Contents 6 0 R>>>>";
    const TPdfValue page = Parse(text);
    ASSERT_TRUE(page.IsDictionary());
    std::vector<std::string> keys;
    for (const TPdfValue& item : page.Items) keys.push_back(item.Key);
    EXPECT_EQ(keys, (std::vector<std::string>{"/Annots", "/Contents", "/Parent", "/Sub"}));
    ASSERT_NE(page.Find("/Contents"), nullptr);
    EXPECT_TRUE(page.Find("/Contents")->IsReference());
    EXPECT_EQ(page.Find("/Contents")->Number, 5);
    EXPECT_EQ(page.Find("/Parent")->Number, 7);
    EXPECT_EQ(page.Find("/Resources"), nullptr);
    // Every value remembers its source bytes.
    const TPdfValue& annots = *page.Find("/Annots");
    EXPECT_EQ(text.substr(annots.Start, annots.End - annots.Start),
              "[<</Contents (a note)/Parent 9 0 R>>]");
}

TEST(PdfModel, ValuesOfEveryKind) {
    struct Case {
        const char* text;
        TPdfKind kind;
        const char* source;  // Text of an atom, name or string
    };
    const Case cases[] = {
        {"null", TPdfKind::Null, ""},
        {"true", TPdfKind::Atom, "true"},
        {"-12.5", TPdfKind::Atom, "-12.5"},
        {"/A#20B", TPdfKind::Name, "/A#20B"},
        {"(a (nested) \\) string)", TPdfKind::String, "(a (nested) \\) string)"},
        {"<48 49>", TPdfKind::String, "<48 49>"},
        {"12 0 R", TPdfKind::Reference, ""},
        {"12 0 obj", TPdfKind::Atom, "12"},
        {"07 0 R", TPdfKind::Reference, ""},  // leading zeros are allowed
        {"0 0 R", TPdfKind::Atom, "0"},       // object 0 is never one
        {"[1 -1 R]", TPdfKind::Array, ""},
    };
    for (const Case& c : cases) {
        const TPdfValue value = Parse(c.text);
        EXPECT_EQ(value.Kind, c.kind) << c.text;
        EXPECT_EQ(value.Text, c.source) << c.text;
    }
    EXPECT_TRUE(Parse("/A#20B").IsName("/A B"));
    EXPECT_EQ(Parse("[1 -1 R]").Items.size(), 3u);
    EXPECT_EQ(Parse("[1 2 R]").Items.size(), 1u);
    EXPECT_EQ(DecodeStringBytes("(a\\(b\\051\\\nc\\n)"), "a(b)c\n");
    EXPECT_EQ(DecodeStringBytes("<4849 5>"), "HIP");
    EXPECT_EQ(DecodeStringBytes(EncodeLiteralString("a(b)\\c\r")), "a(b)\\c\r");
}

TEST(PdfModel, KeywordsEndsAndCutOffs) {
    TPdfParser::TStep step;
    const TPdfValue keyword = Parse("endobj", &step);
    EXPECT_EQ(step, TPdfParser::TStep::Keyword);
    EXPECT_EQ(keyword.Text, "endobj");
    Parse("  % only a comment\n", &step);
    EXPECT_EQ(step, TPdfParser::TStep::End);

    // A dictionary that runs into "endobj" ends there; one cut off by the
    // end of the text says so.
    TPdfParser broken("<</A 1 endobj");
    TPdfValue value;
    EXPECT_EQ(broken.Next(value), TPdfParser::TStep::Value);
    EXPECT_FALSE(broken.Truncated());
    EXPECT_NE(value.Find("/A"), nullptr);
    TPdfParser cut("<</A [1 2");
    cut.Next(value);
    EXPECT_TRUE(cut.Truncated());

    // Deep nesting is passed over, not followed.
    const std::string nested = std::string(100000, '[') + std::string(100000, ']');
    TPdfParser deep(nested);
    EXPECT_EQ(deep.Next(value), TPdfParser::TStep::Value);
    EXPECT_TRUE(deep.TooDeep());
}

TEST(PdfModel, ObjectHeader) {
    TPdfParser parser("12 0 obj\n<</A 1>>\nendobj");
    EXPECT_TRUE(parser.SkipObjectHeader());
    TPdfValue value;
    EXPECT_EQ(parser.Next(value), TPdfParser::TStep::Value);
    EXPECT_TRUE(value.IsDictionary());
    TPdfParser plain("<</A 1>>");
    EXPECT_FALSE(plain.SkipObjectHeader());
    EXPECT_EQ(plain.Position(), 0u);
}

TStreamFilter Filter(std::string name) {
    return TStreamFilter{std::move(name), TPdfValue{}};
}

TEST(StreamFilters, DecodesContentThroughEachFilter) {
    const std::string text = "BT /F1 12 Tf (Hello) Tj ET";
    EXPECT_EQ(DecodeStreamData(Deflated(text), {Filter("/FlateDecode")}, 1 << 20), text);
    EXPECT_EQ(DecodeStreamData("42 54 2f>", {Filter("/AHx")}, 1 << 20), "BT/");
    EXPECT_EQ(DecodeStreamData("87cU RDZ~>", {Filter("/ASCII85Decode")}, 1 << 20), "Hello");
    EXPECT_EQ(DecodeStreamData(std::string("\x02"
                                           "abc\xfe"
                                           "d\x80",
                                           7),
                               {Filter("/RL")}, 1 << 20),
              "abcddd");
    // "-----A---B" in LZW with early change, as the PDF reference shows it.
    EXPECT_EQ(DecodeStreamData(std::string("\x80\x0b\x60\x50\x22\x0c\x0c\x85\x01", 9),
                               {Filter("/LZWDecode")}, 1 << 20),
              "-----A---B");
    // Chains run in order.
    EXPECT_EQ(DecodeStreamData("87cURDZ~>", {Filter("/A85"), Filter("/AHx")}, 1 << 20),
              std::nullopt);  // "Hello" is no hexadecimal text
}

TEST(StreamFilters, UnknownFiltersDamageAndLimitsGiveNothing) {
    EXPECT_EQ(DecodeStreamData("x", {Filter("/JBIG2Decode")}, 1 << 20), std::nullopt);
    EXPECT_EQ(DecodeStreamData("not zlib", {Filter("/Fl")}, 1 << 20), std::nullopt);
    EXPECT_EQ(DecodeStreamData(Deflated(std::string(5000, 'x')), {Filter("/Fl")}, 4999),
              std::nullopt);
    // zlib data cut before its end: what the rest held is unknown.
    const std::string whole = Deflated("BT /F1 12 Tf (text) Tj ET");
    EXPECT_EQ(DecodeStreamData(whole.substr(0, whole.size() - 4), {Filter("/Fl")}, 1 << 20),
              std::nullopt);
    EXPECT_EQ(DecodeStreamData("plain", {}, 1 << 20), "plain");
}

}  // namespace

namespace {

// The bounds can be tightened for a scope, so that a small input reaches
// them; they come back when the scope ends.
TEST(ReadLimits, TightenForAScopeOnly) {
    const std::string nested = "[[[[[1]]]]]";
    auto tooDeep = [&] {
        TPdfParser parser(nested);
        TPdfValue value;
        parser.Next(value);
        return parser.TooDeep();
    };
    {
        TReadLimits tight;
        tight.MaxDepth = 3;
        const TScopedReadLimits scope(tight);
        EXPECT_TRUE(tooDeep());
        EXPECT_EQ(InflateLimit(10), static_cast<std::size_t>(64 * 10 + 4 * 1024 * 1024));
    }
    EXPECT_FALSE(tooDeep());
}

}  // namespace

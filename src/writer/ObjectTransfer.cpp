// Which source objects the kept pages need, their output numbers, and the
// copy of each one with its references rewritten. Objects copied whole are
// handled as token sequences, a reference recognised by its shape "n g R";
// objects whose value was changed are written from their parsed value. A
// reference to an object that is not written becomes null.

#include <algorithm>
#include <array>
#include <charconv>
#include <limits>
#include <string_view>
#include <utility>
#include <vector>

#include "analysis/PDFAnalyst.h"
#include "platform/Errors.h"
#include "platform/Lists.h"
#include "platform/Streams.h"
#include "records/PDFTypes.h"
#include "writer/ExcisorRun.h"

using namespace std::string_view_literals;

namespace {

// Stretches at least this long (stream data) are copied from file to file
// in the kernel; shorter ones go through a small buffer.
constexpr std::int64_t kBlockCopyThreshold = 64 * 1024;

constexpr std::string_view kEndStream = "endstream";
// How much may follow the value of an object cut off by the end of the file
// for the value to be written as a whole one.
constexpr std::int64_t kCutOffWindow = 1024 * 1024;
// Appended to a page value so that its scan and copy end like an object's.
constexpr std::string_view kValueEnd = "\nendobj\n";

// A string as written when it is complete, else its bytes written afresh:
// a string cut short would take in what follows it.
std::string WholeString(const std::string& text) {
    TPdfParser parser(text);
    TPdfValue value;
    if (parser.Next(value) == TPdfParser::TStep::Value && !parser.Truncated() &&
        parser.Position() == text.size())
        return text;
    return EncodeLiteralString(DecodeStringBytes(text));
}

bool IsRegularByte(int byte) {
    return byte >= 0 && !IsPdfBreak(byte);
}

// Where a token scan stands among the containers around it: whether the
// next token is a dictionary's own key. A token that is no name where a key
// belongs is passed over, as the parser does.
class TKeyTracker {
  public:
    bool AtKey() const { return Inside(TFrame::Key); }
    void KeyDone() { Frames_.back() = TFrame::Value; }
    void ValueDone() {
        if (!Frames_.empty() && Frames_.back() == TFrame::Value) Frames_.back() = TFrame::Key;
    }
    // Any token but a key or a reference's number.
    void Step(TStream& stream, const std::string& token) {
        if (IsDictionaryOpen(stream, token)) {
            Frames_.push_back(TFrame::Key);
        } else if (token == "<"sv) {
            // A hexadecimal string: a value of its own.
            for (int byte = stream.ReadByte(); byte >= 0 && byte != '>'; byte = stream.ReadByte()) {
            }
            ValueDone();
        } else if (token == "["sv) {
            Frames_.push_back(TFrame::Array);
        } else if ((token == "]"sv && Inside(TFrame::Array)) ||
                   (token == ">"sv && !Frames_.empty() && !Inside(TFrame::Array) &&
                    IsDictionaryClose(stream))) {
            Frames_.pop_back();
            ValueDone();
        } else if (token != ">"sv && token != "]"sv) {
            ValueDone();
        }
    }

  private:
    enum class TFrame : std::uint8_t { Array, Key, Value };
    bool Inside(TFrame frame) const { return !Frames_.empty() && Frames_.back() == frame; }
    // Reads the second ">" of a dictionary's end.
    static bool IsDictionaryClose(TStream& stream) {
        const int byte = stream.ReadByte();
        if (byte == '>') return true;
        if (byte >= 0) stream.StepBack();
        return false;
    }
    std::vector<TFrame> Frames_;
};

void AppendValueEnd(TMemoryStream& value) {
    value.SetPosition(value.Size());
    value.WriteText(kValueEnd);
    value.SetPosition(0);
}

// True when the two bytes at `at` are a dictionary's ">>"; the position is kept.
bool DictionaryEndsAt(TStream& stream, std::int64_t at) {
    if (at < 0) return false;
    const TPositionGuard guard(stream);
    stream.SetPosition(at);
    return stream.ReadByte() == '>' && stream.ReadByte() == '>';
}

}  // namespace

// ---- Collection ------------------------------------------------------------

void TExcisorRun::CollectPagePlan(const TPagePlan& plan) {
    Candidates.assign(plan.BoxReferences.begin(), plan.BoxReferences.end());
    if (!plan.Resources.empty()) {
        if (const auto pruned = PrunedResources(plan))
            CollectValue(*pruned, Candidates);
        else
            Candidates.insert(Candidates.end(), plan.ResourceReferences.begin(),
                              plan.ResourceReferences.end());
    }
    Candidates.insert(Candidates.end(), plan.ContentReferences.begin(),
                      plan.ContentReferences.end());
    for (const TPageEntry& entry : plan.Others) CollectValue(entry.Value, Candidates);
    CollectCandidates(Candidates);
}

void TExcisorRun::CollectCatalogEntries() {
    Candidates.clear();
    for (const auto& entry : CatalogEntries) CollectValue(entry.second, Candidates);
    CollectCandidates(Candidates);
}

// The references of a parsed value in order, depth first; as in the token
// scan, a reference right after /Parent is not followed.
void TExcisorRun::CollectValue(const TPdfValue& value, std::vector<std::int32_t>& candidates) {
    if (value.IsReference()) {
        if (Analyst.IsValidNumber(value.Number)) candidates.push_back(value.Number);
        return;
    }
    for (std::size_t i = 0; i < value.Items.size(); ++i) {
        if (value.IsDictionary() && value.Items[i].IsReference() &&
            NameEquals(value.Keys[i], "/Parent"))
            continue;
        CollectValue(value.Items[i], candidates);
    }
}

// Appends each candidate that is new and, before the next candidate, all
// that it reaches: depth-first pre-order, as a recursion would, with an
// explicit stack so that long reference chains cannot exhaust the call
// stack. A number met again is skipped: it was appended and scanned already,
// and every object it refers to was appended then.
void TExcisorRun::CollectCandidates(std::vector<std::int32_t>& candidates) {
    RemoveKnown(candidates);
    Pending.assign(candidates.rbegin(), candidates.rend());
    std::vector<std::int32_t> found;
    while (!Pending.empty()) {
        const std::int32_t n = Pending.back();
        Pending.pop_back();
        if (Known[n]) continue;
        TransferTable.push_back(n);
        Known[n] = 1;
        found.clear();
        CollectObject(n, found);
        RemoveKnown(found);
        Pending.insert(Pending.end(), found.rbegin(), found.rend());
    }
}

// Scans source object n for references. An object whose entry is free or
// that no section defined has no bytes in the file: it is written as null
// and nothing is collected through it.
void TExcisorRun::CollectObject(std::int32_t n, std::vector<std::int32_t>& found) {
    if (const auto edited = Edited.find(n); edited != Edited.end())
        return CollectValue(edited->second.Value, found);
    // An object read already is not read again.
    if (const TObjectRef parsed = Analyst.CachedParsedObject(n); parsed && parsed->Found)
        return CollectValue(parsed->Value, found);
    const TObjectBytes at = Analyst.LocateObject(n);
    if (!at) return;
    const TCutOff cutOff = CutOffOf(at);
    if (cutOff == TCutOff::Unreadable) return;
    const TPositionGuard guard(*at.Stream);
    at.Stream->SetPosition(at.Start);
    ScanText(*at.Stream, found, cutOff != TCutOff::None);
}

// Numbers compared as integers: every candidate is the canonical decimal
// text of a valid object number, so this equals comparing the texts.
// Deleted pages, page-tree nodes and what was left out are never followed.
void TExcisorRun::RemoveKnown(std::vector<std::int32_t>& candidates) const {
    std::erase_if(candidates, [this](std::int32_t n) { return Known.Get(n) != 0 || Blocked(n); });
}

bool TExcisorRun::Blocked(std::int32_t n) const {
    const TRole role = Roles.Get(n);
    return role != TRole::None && role != TRole::KeptPage;
}

// Keeps the first occurrence of each number, order unchanged. The kept pages
// stay as they are: a page object that the source page tree lists twice is
// written as two page objects, and references to it name the first.
void TExcisorRun::RemoveDuplicates() {
    TNumberMap<std::uint8_t> seen(Analyst.DenseObjectCount(), 0);
    std::size_t kept = 0;
    for (std::size_t i = 0; i < TransferTable.size(); ++i) {
        const std::int32_t n = TransferTable[i];
        const bool page = i < KeptCount;
        if (!page && seen[n]) continue;
        seen[n] = 1;
        TransferTable[kept++] = n;
    }
    TransferTable.resize(kept);
}

// The source object at table index i becomes output object i + NumberBase;
// a number listed twice maps to its first index.
void TExcisorRun::NumberTransferTable() {
    OutputNumbers.Reset(Analyst.DenseObjectCount(), -1);
    for (std::size_t i = 0; i < TransferTable.size(); ++i) {
        std::int32_t& number = OutputNumbers[TransferTable[i]];
        if (number == -1) number = static_cast<std::int32_t>(i) + Writer.NumberBase;
    }
}

// The output number of source object n; -1 when it is not written.
std::int32_t TExcisorRun::MapObjectNumber(std::int32_t n) const {
    return Analyst.IsValidNumber(n) ? OutputNumbers.Get(n) : -1;
}

// ---- The shared token rules -----------------------------------------------

// The two tokens after a number, comments between them passed over. The
// end of the data met after a comment makes no reference: the copy then
// meets that end itself, as the comment's reader.
TExcisorRun::TReferenceTest TExcisorRun::ReadReferenceTail(TStream& stream) {
    auto readTail = [&stream](std::string& token) {
        ReadToken(stream, token);
        if (token != "%"sv) return true;
        try {
            SkipLine(stream);
            ReadTokenSkippingComments(stream, token);
        } catch (const EReadError&) {
            return false;
        }
        return true;
    };
    if (!readTail(Token2)) return TReferenceTest::NoReference;
    if (Token2 == "endobj"sv) return TReferenceTest::EndOfText;
    if (!readTail(Token3)) return TReferenceTest::NoReference;
    if (Token3 == "endobj"sv) return TReferenceTest::EndOfText;
    return IsReferenceGenerationToken(Token2) && Token3 == "R"sv ? TReferenceTest::Reference
                                                                 : TReferenceTest::NoReference;
}

// Appends the object numbers of the valid references up to "endobj", except
// one that is the value of a dictionary's own /Parent key (as in the parsed
// path; a /Parent name inside an array is no key). A read error inside a
// reference test ends the scan quietly; elsewhere only when `quiet`.
void TExcisorRun::ScanText(TStream& stream, std::vector<std::int32_t>& candidates, bool quiet) {
    std::int32_t length = 0;
    TKeyTracker keys;
    bool afterParent = false;
    try {
        for (;;) {
            ReadToken(stream, Token);
            if (Token == "%"sv) {
                SkipLine(stream);  // a comment is no token for the /Parent rule
                continue;
            }
            const bool parentBefore = std::exchange(afterParent, false);
            if (IsReferenceNumberToken(Token)) {
                keys.ValueDone();
                const std::int64_t afterNumber = stream.Position();
                TReferenceTest test;
                try {
                    test = ReadReferenceTail(stream);
                } catch (const EReadError&) {
                    return;
                }
                if (test == TReferenceTest::EndOfText) return;
                const std::int32_t n = TokenToIntDef(Token, -1);
                if (test == TReferenceTest::Reference && Analyst.IsValidNumber(n) &&
                    !parentBefore) {
                    candidates.push_back(n);
                    continue;
                }
                if (test != TReferenceTest::Reference) stream.SetPosition(afterNumber);
                continue;
            }
            if (Token[0] == '/' && keys.AtKey()) {
                afterParent = NameEquals(Token, "/Parent");
                keys.KeyDone();
            } else {
                keys.Step(stream, Token);
            }
            if (!Analyst.StepOverToken(stream, Token, length) && Token == "endobj"sv) return;
        }
    } catch (const EReadError&) {
        if (!quiet) throw;
    }
}

// Writes the text at the stream's position to Output with every valid
// reference renumbered and every comment removed. Bytes go out in stretches:
// `pending` is the first byte not yet written, `mark` the end of the
// previous step; a stretch is written only where something is dropped or
// replaced, and at the end.
void TExcisorRun::CopyText(TStream& stream, TCopyEnd end) {
    std::int64_t pending = stream.Position();
    std::int64_t mark = pending;
    bool lastRegular = false;  // the last byte kept is part of a regular token
    std::int32_t length = 0;
    auto finish = [&] {
        CopyThrough(stream, pending, end == TCopyEnd::AtLastMark ? mark : stream.Position());
    };
    bool afterStream = false;
    std::int64_t afterClose = -1;  // just after the last ">" read
    for (;;) {
        try {
            ReadToken(stream, Token);
        } catch (const EReadError&) {
            if (!CopyingCutOff) throw;
            // The file ends inside this object: what was read whole is
            // written, and what it left open is closed.
            CopyThrough(stream, pending, mark);
            Output.WriteText(afterStream ? "\nendstream\nendobj" : "\nendobj");
            return;
        }
        afterStream = Token == "stream"sv;
        if (CopyingCutOff && Token == "endstream"sv) {
            // No "endobj" follows in this file: the object ends here.
            CopyThrough(stream, pending, stream.Position());
            Output.WriteText("\nendobj");
            return;
        }
        if (Token == "%"sv) {
            CopyThrough(stream, pending, mark);
            SkipLine(stream);
            pending = mark = stream.Position();
            // Dropping the comment with the white space around it must not
            // join two tokens into one.
            const int next = stream.ReadByte();
            if (next >= 0) stream.StepBack();
            if (lastRegular && IsRegularByte(next)) Output.WriteText(" ");
            continue;
        }
        if (IsReferenceNumberToken(Token)) {
            const std::int64_t afterNumber = stream.Position();
            const std::int64_t numberStart = afterNumber - static_cast<std::int64_t>(Token.size());
            TReferenceTest test;
            try {
                test = ReadReferenceTail(stream);
            } catch (const EReadError&) {
                CopyThrough(stream, pending, mark);
                return;
            }
            if (test == TReferenceTest::EndOfText) return finish();
            if (test == TReferenceTest::Reference) {
                CopyThrough(stream, pending, numberStart);
                WriteReference(MapObjectNumber(TokenToIntDef(Token, -1)));
                pending = mark = stream.Position();
            } else {
                stream.SetPosition(afterNumber);
                mark = afterNumber;
            }
            lastRegular = true;
            continue;
        }
        // Only a stream's /Length is checked against where its data really
        // ends, and only once per object copied.
        if (Token == "/Length"sv && CheckLength) {
            CheckLength = false;
            RealLength = MismatchedStreamLength(stream, Analyst.ReadIntegerValue(stream));
        }
        if (Token == "/Length"sv && RealLength >= 0) {
            length = static_cast<std::int32_t>(RealLength);
            CopyThrough(stream, pending, stream.Position());
            WriteRealLength(stream);
            pending = mark = stream.Position();
            lastRegular = true;
            continue;
        }
        if (Token == ">"sv) afterClose = stream.Position();
        // A stream whose dictionary has no /Length is given its real one:
        // without it the output is not a valid file.
        if (Token == "stream"sv && CheckLength) {
            CheckLength = false;
            const std::int64_t close = afterClose - 2;
            if (close >= pending && DictionaryEndsAt(stream, close)) {
                const std::int64_t keyword = stream.Position();
                // Data the end of the file cut into runs to that end.
                const std::int64_t dataStart = Analyst.SkipStreamData(
                    stream, CopyingCutOff ? std::numeric_limits<std::int32_t>::max() : length);
                length = static_cast<std::int32_t>(stream.Position() - dataStart);
                stream.SetPosition(keyword);
                CopyThrough(stream, pending, close);
                Output.WriteText("/Length ");
                WriteNumberLine(length, "");
                pending = close;
            }
        }
        if (!Analyst.StepOverToken(stream, Token, length) && Token == "endobj"sv) return finish();
        mark = stream.Position();
        lastRegular = Token != "("sv && IsRegularByte(static_cast<unsigned char>(Token.back()));
    }
}

// Writes the source bytes from..to unchanged; the stream's position is kept.
void TExcisorRun::CopyThrough(TStream& stream, std::int64_t from, std::int64_t to) {
    if (to <= from) return;
    const std::int64_t position = stream.Position();
    const std::int64_t count = to - from;
    stream.SetPosition(from);
    if (count >= kBlockCopyThreshold) {
        Output.CopyFrom(stream, count);
    } else {
        CopyBuffer.resize(static_cast<std::size_t>(count));
        stream.ReadBuffer(CopyBuffer.data(), CopyBuffer.size());
        Output.Write(CopyBuffer.data(), CopyBuffer.size());
    }
    stream.SetPosition(position);
}

// A reference to output object n; null for an object that is not written.
void TExcisorRun::WriteReference(std::int32_t n) {
    if (n < 0) return Output.WriteText("null");
    std::array<char, 24> text{};
    char* end = std::to_chars(text.data(), text.data() + text.size(), n).ptr;
    for (const char c : std::string_view(" 0 R")) *end++ = c;
    Output.Write(text.data(), static_cast<std::size_t>(end - text.data()));
}

// ---- Copies ----------------------------------------------------------------

void TExcisorRun::CopyRenumbered(TMemoryStream& value) {
    AppendValueEnd(value);
    CopyText(value, TCopyEnd::AtLastMark);
}

void TExcisorRun::CopyRaw(std::string_view raw) {
    TMemoryStream value(raw);
    CopyRenumbered(value);
}

// A value's source text with its references renumbered. Without comments
// this is the copy rule's result, made from the references the parse found;
// a text with a "%" in it goes through the copy rule itself.
void TExcisorRun::CopyRaw(std::string_view raw, const std::vector<TReferenceSpan>& spans) {
    if (raw.find('%') != std::string_view::npos) return CopyRaw(raw);
    std::size_t at = 0;
    for (const TReferenceSpan& span : spans) {
        Output.WriteText(raw.substr(at, span.Start - at));
        WriteReference(MapObjectNumber(span.Number));
        at = span.End;
    }
    Output.WriteText(raw.substr(at));
}

void TExcisorRun::FindReferenceSpans(const TPdfValue& value, std::uint32_t base,
                                     std::vector<TReferenceSpan>& spans) {
    if (value.IsReference()) {
        spans.push_back(TReferenceSpan{value.Start - base, value.End - base, value.Number});
        return;
    }
    for (const TPdfValue& item : value.Items) FindReferenceSpans(item, base, spans);
}

void TExcisorRun::TransferObject(std::int32_t n) {
    if (const auto edited = Edited.find(n); edited != Edited.end())
        return TransferEdited(edited->second);
    const TObjectBytes at = Analyst.LocateObject(n);
    const TCutOff cutOff = at ? CutOffOf(at) : TCutOff::Unreadable;
    TStream& source = at ? *at.Stream : Source;
    const TPositionGuard guard(source);
    if (at) source.SetPosition(at.Start);
    Table.RecordOffset(Table.Count, Output);
    if (at) SkipObjectHeader(source);
    WriteNumberLine(Table.Count + 1, " 0 obj\n");
    RealLength = -1;
    CheckLength = true;
    CopyingCutOff = cutOff != TCutOff::None;
    if (cutOff != TCutOff::Unreadable)
        CopyText(source, TCopyEnd::ThroughEndobj);
    else
        Output.WriteText("null\nendobj");
    CopyingCutOff = false;
    CheckLength = false;
    Output.WriteText("\n");
    ++Table.Count;
    Table.Grow();
}

// An object that starts after the file's last "endobj" was cut off by the
// end of the file. Its value is written when it is whole, and a stream's
// dictionary with the data there is; anything less is written as null.
TExcisorRun::TCutOff TExcisorRun::CutOffOf(const TObjectBytes& at) {
    if (at.Stream != &Source) return TCutOff::None;
    if (!LastEndobj) LastEndobj = FindLastText(Source, "endobj", 0, Source.Size());
    if (at.Start < *LastEndobj) return TCutOff::None;
    const TParsedObject object = ParseAt(Source, at.Start);
    if (!object.Found) return TCutOff::Unreadable;
    if (object.HasStream) return TCutOff::Stream;
    // A whole value counts only when nothing but white space follows it.
    const std::int64_t valueEnd = at.Start + static_cast<std::int64_t>(object.Text.size());
    const std::int64_t rest = Source.Size() - valueEnd;
    if (rest > kCutOffWindow) return TCutOff::Unreadable;
    const TPositionGuard guard(Source);
    std::string text(static_cast<std::size_t>(rest), '\0');
    Source.SetPosition(valueEnd);
    Source.ReadBuffer(text.data(), text.size());
    std::string_view token;
    return TPdfTokenizer(text).Next(token) == TPdfToken::End ? TCutOff::Value : TCutOff::Unreadable;
}

// The length of the stream data that follows, in the object being read,
// when `declared` (its /Length) does not say where the data ends (a damaged
// file), else -1. The stream's position is kept.
std::int64_t TExcisorRun::MismatchedStreamLength(TStream& stream, std::int32_t declared) {
    const TPositionGuard guard(stream);
    std::string token;  // its own, so that the copy's current token stays
    try {
        for (;;) {
            ReadTokenSkippingComments(stream, token);
            if (token == "endobj"sv || token == "endstream"sv) return -1;
            if (token != "stream"sv) {
                SkipValue(stream, token);
                continue;
            }
            const std::int64_t dataStart = Analyst.SkipStreamData(stream, declared);
            const std::int64_t real = stream.Position() - dataStart;
            return real == declared || real < 0 ? -1 : real;
        }
    } catch (const EReadError&) {
        return -1;
    }
}

// At a /Length key whose value is wrong: the value (a number or a
// reference) is replaced by the real length.
void TExcisorRun::WriteRealLength(TStream& stream) {
    const std::int64_t afterNumber = [&] {
        ReadToken(stream, Token);
        return stream.Position();
    }();
    try {
        ReadToken(stream, Token2);
        ReadToken(stream, Token3);
        if (!(IsReferenceNumberToken(Token) && IsReferenceGenerationToken(Token2) &&
              Token3 == "R"sv))
            stream.SetPosition(afterNumber);
    } catch (const EReadError&) {
        stream.SetPosition(afterNumber);
    }
    Output.WriteText(" ");
    WriteNumberLine(RealLength, "");
    RealLength = -1;
}

// A changed object: its value, and for a stream the source data after it.
void TExcisorRun::TransferEdited(const TEditedObject& edited) {
    Table.RecordOffset(Table.Count, Output);
    WriteNumberLine(Table.Count + 1, " 0 obj\n");
    WriteValue(edited.Value);
    if (edited.HasStream) {
        Output.WriteText("\nstream\n");
        CopyThrough(Source, edited.DataStart, edited.DataStart + edited.DataLength);
        Output.WriteText("\nendstream");
    }
    Output.WriteText("\nendobj\n");
    ++Table.Count;
    Table.Grow();
}

// A parsed value with every reference renumbered; atoms, names and strings
// as they were written.
void TExcisorRun::AppendValue(std::string& out, const TPdfValue& value) const {
    switch (value.Kind) {
        case TPdfKind::Null:
            out += "null";
            return;
        case TPdfKind::Reference: {
            const std::int32_t n = MapObjectNumber(value.Number);
            out += n < 0 ? std::string("null") : std::to_string(n) + " 0 R";
            return;
        }
        case TPdfKind::Array:
            out.push_back('[');
            for (std::size_t i = 0; i < value.Items.size(); ++i) {
                if (i > 0) out.push_back(' ');
                AppendValue(out, value.Items[i]);
            }
            out.push_back(']');
            return;
        case TPdfKind::Dictionary:
            out += "<<";
            for (std::size_t i = 0; i < value.Items.size(); ++i) {
                out += value.Keys[i];
                out.push_back(' ');
                AppendValue(out, value.Items[i]);
            }
            out += ">>";
            return;
        case TPdfKind::String:
            out += WholeString(value.Text);
            return;
        default:
            out += value.Text;
    }
}

void TExcisorRun::WriteValue(const TPdfValue& value) {
    std::string text;
    AppendValue(text, value);
    Output.WriteText(text);
}

void TExcisorRun::WriteNumberLine(std::int64_t value, std::string_view tail) {
    std::array<char, 24> text{};
    const char* end = std::to_chars(text.data(), text.data() + text.size(), value).ptr;
    Output.Write(text.data(), static_cast<std::size_t>(end - text.data()));
    Output.WriteText(tail);
}

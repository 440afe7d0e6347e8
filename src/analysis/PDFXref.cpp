// The cross-reference sections of a file: classic tables and cross-reference
// streams, along the /Prev chain, with the hybrid files' /XRefStm.

#include "analysis/PDFXref.h"

#include <algorithm>
#include <cstring>
#include <unordered_set>

#include "analysis/Flate.h"
#include "analysis/Limits.h"
#include "analysis/StreamFilters.h"

namespace {

// The largest object number a conforming file may use.
constexpr std::int64_t kMaxObjectCount = 8388608;
// A table entry takes at least this many bytes ("nnnnnnnnnn ggggg n" and a line end).
constexpr std::int64_t kMinEntrySize = 19;
// Where "startxref" is looked for: the file's last bytes.
constexpr std::int64_t kTailLength = 4096;
// How far before "startxref" a table is looked for when its offset is wrong.
constexpr std::int64_t kTableSearchLength = 16 * 1024 * 1024;

[[noreturn]] void Damaged() {
    throw ETableDamaged();
}

std::int32_t ReadInteger(TStream& stream) {
    std::string token;
    ReadTokenSkippingComments(stream, token);
    std::int32_t value = 0;
    if (!TryTokenToInt(token, value)) Damaged();
    return value;
}

}  // namespace

class TXrefReader {
  public:
    TXrefReader(TPDFAnalyst& analyst, TStream& stream) : A(analyst), S(stream) {}

    void ReadChain() {
        std::int64_t offset = StartOffset();
        std::unordered_set<std::int64_t> visited;
        while (offset != -1) {
            // A chain that comes back to a section read already is damaged:
            // the sections it should have named are missing.
            if (!visited.insert(offset).second) Damaged();
            A.XrefOffsets_.push_back(std::to_string(offset - A.HeaderOffset_));
            offset = ReadSection(offset);
            if (++Section == 0xffff) Damaged();
        }
    }

  private:
    // The offset "startxref" gives, counted from the header. When it does
    // not lead to a section, the last table before "startxref" is taken.
    std::int64_t StartOffset() {
        const std::int64_t size = S.Size();
        const std::int64_t keyword = FindLastText(S, "startxref", size - kTailLength, size);
        if (keyword < 0) Damaged();
        S.SetPosition(keyword + 9);
        const std::int64_t offset = static_cast<std::int64_t>(ReadInteger(S)) + A.HeaderOffset_;
        if (IsSectionStart(offset)) return offset;
        for (std::int64_t end = keyword; end > 0;) {
            const std::int64_t table = FindLastText(S, "xref", keyword - kTableSearchLength, end);
            if (table < 0) break;
            if (table == 0 || IsLineEnd(ByteAt(table - 1))) return SearchedTable(table, keyword);
            end = table;
        }
        Damaged();
    }

    // A table found by searching is the newest only when no object follows
    // it: otherwise it belongs to an older revision, and the file's own
    // objects must decide.
    std::int64_t SearchedTable(std::int64_t table, std::int64_t keyword) {
        if (FindText(S, "endobj", table, keyword) >= 0) Damaged();
        A.Repaired_ = true;
        return table;
    }

    static bool IsLineEnd(int byte) { return byte == '\n' || byte == '\r'; }

    int ByteAt(std::int64_t position) {
        S.SetPosition(position);
        return S.ReadByte();
    }

    bool IsSectionStart(std::int64_t offset) {
        if (offset < 0 || offset >= S.Size()) return false;
        try {
            S.SetPosition(offset);
            std::string token;
            ReadToken(S, token);
            if (token == "xref") return true;
            if (!ObjectHeaderAt(offset)) return false;
            const TParsedObject section = ParseAt(S, offset);
            const TPdfValue* type = section.Value.Find("/Type");
            return type != nullptr && type->IsName("/XRef");
        } catch (const EReadError&) {
            return false;
        }
    }

    // True when "n g obj" stands at `offset`.
    bool ObjectHeaderAt(std::int64_t offset) {
        S.SetPosition(offset);
        std::string token;
        std::int32_t number = 0;
        for (int i = 0; i < 2; ++i) {
            ReadToken(S, token);
            if (!TryTokenToInt(token, number)) return false;
        }
        ReadToken(S, token);
        return token == "obj";
    }

    // An integer value; the section is damaged when it is anything else.
    static std::int64_t IntegerOf(const TPdfValue& value) {
        const auto integer = value.Integer();
        if (!integer) Damaged();
        return *integer;
    }

    static std::vector<std::int64_t> IntegersOf(const TPdfValue& value) {
        if (!value.IsArray() || value.Items.size() > 1024) Damaged();
        std::vector<std::int64_t> values;
        for (const TPdfValue& item : value.Items) values.push_back(IntegerOf(item));
        return values;
    }

    // One section; returns the offset of the previous one, or -1.
    std::int64_t ReadSection(std::int64_t offset) {
        if (offset < 0 || offset >= S.Size()) Damaged();
        S.SetPosition(offset);
        std::string token;
        ReadToken(S, token);
        if (token == "xref") return ReadClassicSection();
        S.SetPosition(offset);
        return ReadStreamSection(offset);
    }

    std::int64_t ReadClassicSection() {
        std::string token;
        for (;;) {
            ReadTokenSkippingComments(S, token);
            if (token == "trailer") break;
            std::int32_t first = -1, count = -1;
            if (!TryTokenToInt(token, first) || first < 0) Damaged();
            count = ReadInteger(S);
            if (count < 0 || first + static_cast<std::int64_t>(count) > kMaxObjectCount) Damaged();
            // Sections of a real file never share bytes, so the whole chain
            // holds no more entries than the file has room for.
            EntriesRead += count;
            if (count > (S.Size() - S.Position()) / kMinEntrySize + 1 ||
                EntriesRead > S.Size() / kMinEntrySize + 1)
                Damaged();
            A.Table_.Declare(static_cast<std::int64_t>(first) + count);
            ReadClassicEntries(first, count);
        }
        return ReadTrailer();
    }

    // Entries are read as three tokens each, so that any line end (bare LF,
    // CR LF without the space, extra blanks) is taken as it comes.
    void ReadClassicEntries(std::int32_t first, std::int32_t count) {
        for (std::int32_t i = 0; i < count; ++i) {
            std::int64_t offset = -1;
            char kind = 0;
            if (!ReadStrictEntry(offset, kind)) ReadLooseEntry(offset, kind);
            TXrefEntry entry;
            entry.Section = Section;
            if (kind == 'f') {
                entry.Kind = TXrefEntry::TKind::Free;
                entry.Value = offset;
            } else {
                entry.Kind = TXrefEntry::TKind::InFile;
                entry.Value = offset + A.HeaderOffset_;
            }
            A.Table_.DefineIfNew(first + i, entry);
        }
    }

    // The entry as the format writes it, "nnnnnnnnnn ggggg n" after any
    // white space: read in one step. False (stream unmoved) otherwise.
    bool ReadStrictEntry(std::int64_t& offset, char& kind) {
        SkipWhiteSpace(S);
        const std::int64_t start = S.Position();
        char field[18];
        if (S.Read(field, sizeof field) != sizeof field) {
            S.SetPosition(start);
            return false;
        }
        auto digits = [&field](int from, int to) {
            for (int i = from; i < to; ++i)
                if (field[i] < '0' || field[i] > '9') return false;
            return true;
        };
        if (!digits(0, 10) || field[10] != ' ' || !digits(11, 16) || field[16] != ' ' ||
            (field[17] != 'n' && field[17] != 'f')) {
            S.SetPosition(start);
            return false;
        }
        const int next = S.ReadByte();
        if (next >= 0 && !IsPdfSpace(next)) {
            S.SetPosition(start);
            return false;
        }
        offset = 0;
        for (int i = 0; i < 10; ++i) offset = offset * 10 + (field[i] - '0');
        if (offset > 0x7fffffff) Damaged();
        kind = field[17];
        return true;
    }

    // Any other spacing of the three tokens.
    void ReadLooseEntry(std::int64_t& offset, char& kind) {
        std::string offsetText, generation, type;
        ReadToken(S, offsetText);
        ReadToken(S, generation);
        ReadToken(S, type);
        std::int32_t value = -1, unused = 0;
        if (!TryTokenToInt(offsetText, value) || value < 0 || !TryTokenToInt(generation, unused) ||
            (type != "n" && type != "f"))
            Damaged();
        offset = value;
        kind = type[0];
    }

    std::int64_t ReadTrailer() {
        const TParsedObject trailer = ParseAt(S, S.Position());
        if (!trailer.Found || !trailer.Value.IsDictionary()) Damaged();
        std::int64_t prev = -1, streamSection = -1;
        for (const TPdfValue& entry : trailer.Value.Items) {
            if (ReadTrailerKey(entry.Key, entry, prev)) continue;
            if (NameEquals(entry.Key, "/XRefStm")) streamSection = IntegerOf(entry);
        }
        if (streamSection >= 0) {
            // A hybrid file: its stream fills in what the table marks free.
            const std::int64_t at = streamSection + A.HeaderOffset_;
            A.XrefOffsets_.push_back(std::to_string(streamSection));
            ReadStreamSection(at);
        }
        return prev;
    }

    // The trailer keys every section kind has; the newest section's value
    // wins. True when `key` was one of them.
    bool ReadTrailerKey(std::string_view key, const TPdfValue& value, std::int64_t& prev) {
        if (NameEquals(key, "/Root") || NameEquals(key, "/Info")) {
            std::int32_t& field = NameEquals(key, "/Root") ? A.RootID_ : A.InfoID_;
            if (value.IsReference() && field == -1) field = value.Number;
            return true;
        }
        if (NameEquals(key, "/Prev")) {
            prev = IntegerOf(value) + A.HeaderOffset_;
            return true;
        }
        if (NameEquals(key, "/Encrypt") || NameEquals(key, "/ID")) {
            A.NoteTrailerProtection(key, value);
            return true;
        }
        return false;
    }

    struct TStreamSectionKeys {
        bool IsXref = false;
        std::int64_t Size = -1;
        std::vector<std::int64_t> Widths;
        std::vector<std::int64_t> Index;
        std::int64_t Prev = -1;
        std::int64_t Length = -1;
    };

    std::int64_t ReadStreamSection(std::int64_t offset) {
        if (offset < 0 || offset >= S.Size() || !ObjectHeaderAt(offset)) Damaged();
        const TParsedObject section = ParseAt(S, offset);
        if (!section.Found || !section.Value.IsDictionary()) Damaged();
        TStreamSectionKeys keys;
        for (const TPdfValue& entry : section.Value.Items)
            ReadStreamSectionKey(entry.Key, entry, keys);
        if (!keys.IsXref || keys.Size < 0 || keys.Size > kMaxObjectCount) Damaged();
        const std::string data = DecodedStreamData(S, section, keys.Length, S.Size());
        ReadStreamEntries(data, keys);
        return keys.Prev;
    }

    // A cross-reference stream's own values are given directly.
    void ReadStreamSectionKey(std::string_view key, const TPdfValue& value,
                              TStreamSectionKeys& keys) {
        if (NameEquals(key, "/Type")) {
            keys.IsXref = value.IsName("/XRef");
        } else if (NameEquals(key, "/Size")) {
            keys.Size = IntegerOf(value);
        } else if (NameEquals(key, "/W")) {
            keys.Widths = IntegersOf(value);
        } else if (NameEquals(key, "/Index")) {
            keys.Index = IntegersOf(value);
        } else if (NameEquals(key, "/Length")) {
            keys.Length = value.Integer().value_or(-1);
        } else {
            ReadTrailerKey(key, value, keys.Prev);
        }
    }

    void ReadStreamEntries(const std::string& data, const TStreamSectionKeys& keys) {
        const std::vector<std::int64_t>& w = keys.Widths;
        if (w.size() != 3) Damaged();
        std::int64_t width = 0;
        for (const std::int64_t field : w) {
            if (field < 0 || field > 8) Damaged();
            width += field;
        }
        if (width == 0) Damaged();
        std::vector<std::int64_t> index = keys.Index;
        if (index.empty()) index = {0, keys.Size};
        if (index.size() % 2 != 0) Damaged();
        std::size_t at = 0;
        for (std::size_t i = 0; i < index.size(); i += 2) {
            const std::int64_t first = index[i], count = index[i + 1];
            if (first < 0 || count < 0 || first + count > kMaxObjectCount ||
                first + count > keys.Size ||
                count > static_cast<std::int64_t>(data.size() - at) / width)
                Damaged();
            A.Table_.Declare(first + count);
            for (std::int64_t k = 0; k < count; ++k) {
                const std::int64_t type = w[0] == 0 ? 1 : Field(data, at, w[0]);
                const std::int64_t second = Field(data, at + w[0], w[1]);
                const std::int64_t third = Field(data, at + w[0] + w[1], w[2]);
                at += static_cast<std::size_t>(width);
                DefineStreamEntry(static_cast<std::int32_t>(first + k), type, second, third);
            }
        }
    }

    static std::int64_t Field(const std::string& data, std::size_t at, std::int64_t width) {
        std::uint64_t value = 0;
        for (std::int64_t i = 0; i < width; ++i)
            value =
                (value << 8) | static_cast<std::uint8_t>(data[at + static_cast<std::size_t>(i)]);
        return static_cast<std::int64_t>(value & 0x7fffffffffffffffULL);
    }

    void DefineStreamEntry(std::int32_t n, std::int64_t type, std::int64_t second,
                           std::int64_t third) {
        TXrefEntry entry;
        entry.Section = Section;
        if (type == 0) {
            entry.Kind = TXrefEntry::TKind::Free;
            entry.Value = second;
        } else if (type == 1) {
            entry.Kind = TXrefEntry::TKind::InFile;
            entry.Value = second + A.HeaderOffset_;
        } else if (type == 2) {
            if (second < 0 || second >= kMaxObjectCount || third < 0 || third > 0x7fffffff)
                Damaged();
            entry.Kind = TXrefEntry::TKind::InStream;
            entry.Value = second;
            entry.Index = static_cast<std::int32_t>(third);
        } else {
            return;  // other types are to be read as the null object
        }
        A.Table_.DefineIfNew(n, entry);
    }

    TPDFAnalyst& A;
    TStream& S;
    std::int64_t EntriesRead = 0;
    std::uint16_t Section = 0;
};

void ReadXrefChain(TPDFAnalyst& analyst, TStream& stream) {
    TXrefReader(analyst, stream).ReadChain();
}

// ---- Stream data -----------------------------------------------------------

std::string DecodedStreamData(TStream& stream, const TParsedObject& object, std::int64_t length,
                              std::int64_t fileSize,
                              const std::function<void(std::string&)>& decrypt) {
    if (!object.HasStream) Damaged();
    const std::int64_t start = object.DataStart;
    // Without a length the data may run to the end of the file.
    length = StreamDataLength(stream, start, length >= 0 ? length : stream.Size() - start);
    std::string raw(static_cast<std::size_t>(length), '\0');
    const TPositionGuard guard(stream);
    stream.SetPosition(start);
    stream.ReadBuffer(raw.data(), raw.size());
    if (decrypt) decrypt(raw);

    const TPdfValue none;
    const TPdfValue* filter = object.Value.Find("/Filter");
    const TPdfValue* parameters = object.Value.Find("/DecodeParms");
    if (parameters == nullptr) parameters = object.Value.Find("/DP");
    const std::vector<TStreamFilter> filters =
        FilterChain(filter ? *filter : none, parameters ? *parameters : none, nullptr);
    if (filters.empty()) return raw;
    for (const TStreamFilter& one : filters)
        if (!IsDecodableFilter(one.Name)) throw Exception("このファイルは未対応の形式です。");
    std::optional<std::string> data = DecodeStreamData(raw, filters, InflateLimit(fileSize));
    if (!data) throw EReadError("ストリーム読み込みエラー");
    return std::move(*data);
}

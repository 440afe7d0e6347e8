// Loading a source file: header, end marker, the classic cross-reference
// sections with their trailers along the /Prev chain.

#include "analysis/PDFAnalyst.h"

#include <algorithm>
#include <cstring>
#include <unordered_set>

#include "platform/Errors.h"

namespace {

// The largest object number a conforming file may use; a subsection that
// claims more would only make us allocate a table out of proportion.
constexpr std::int64_t kMaxObjectCount = 8388608;

// Each 20-byte entry has at least 19 bytes before its optional second line-end byte.
constexpr std::int64_t kMinEntrySize = 19;

// The tables indexed by object number are sized by the highest number, so a
// few bytes claiming object 8,000,000 would cost tens of megabytes here and
// in the writer. Producers number objects densely: no real file uses more
// numbers than it has bytes. Small files keep a fixed allowance.
std::int64_t MaxObjectCountFor(std::int64_t fileSize) {
    return std::min(kMaxObjectCount, std::max<std::int64_t>(fileSize, 65536));
}

}  // namespace

TPDFAnalyst::TPDFAnalyst() {
    Clear();
}

TPDFAnalyst::~TPDFAnalyst() = default;

void TPDFAnalyst::Clear() {
    Stream_.reset();
    FileName_.clear();
    ResetLoadState();
}

// Everything a load fills in, back to the cleared state.
void TPDFAnalyst::ResetLoadState() {
    Offsets_.clear();
    Offsets_.shrink_to_fit();
    FreeObjects_.clear();
    FreeObjects_.shrink_to_fit();
    Version_.clear();
    Encrypted_ = false;
    Failed_ = false;
    ObjectCount_ = -1;
    PageCount_ = -1;
    RootID_ = -1;
    InfoID_ = -1;
    FirstPagesID_ = -1;
    XrefOffsets_.clear();
    MediaBoxStarts_.clear();
}

void TPDFAnalyst::Fail(const std::string& message) {
    if (OnError) OnError(*this);
    Clear();
    Failed_ = true;
    throw Exception(message);
}

void TPDFAnalyst::LoadFromFile(const std::string& path) {
    Clear();
    Stream_ = std::make_unique<TFileStream>(path, TFileStream::Mode::OpenRead);
    FileName_ = path;
    LoadFromStream(*Stream_);
}

bool TPDFAnalyst::IsFreeObject(std::int32_t n) const {
    return IsValidNumber(n) && FreeObjects_[static_cast<std::size_t>(n)];
}

bool TPDFAnalyst::HasObjectData(std::int32_t n) const {
    return IsValidNumber(n) && !FreeObjects_[static_cast<std::size_t>(n)] &&
           Offsets_[static_cast<std::size_t>(n)] >= 0;
}

namespace {

// The offset text in front of "%%EOF": the run of non-whitespace bytes
// before it, after skipping whitespace backwards.
std::string ReadStartOffsetText(TStream& stream, std::int64_t eofPosition) {
    std::int64_t p = eofPosition - 1;
    auto byteAt = [&stream](std::int64_t position) {
        stream.SetPosition(position);
        return stream.ReadByte();
    };
    while (p >= 0 && IsPDFWhiteSpace(byteAt(p))) --p;
    const std::int64_t end = p + 1;
    while (p >= 0 && !IsPDFWhiteSpace(byteAt(p))) --p;
    std::string text(static_cast<std::size_t>(end - (p + 1)), '\0');
    stream.SetPosition(p + 1);
    stream.ReadBuffer(text.data(), text.size());
    return text;
}

// Position of the "%%EOF" that ends the file (trailing whitespace allowed),
// or -1 when the file does not end with it.
std::int64_t FindEndMarker(TStream& stream) {
    std::int64_t p = stream.Size() - 1;
    for (; p >= 0; --p) {
        stream.SetPosition(p);
        if (!IsPDFWhiteSpace(stream.ReadByte())) break;
    }
    const std::int64_t start = p - 4;
    if (start < 0) return -1;
    char marker[5];
    stream.SetPosition(start);
    stream.ReadBuffer(marker, 5);
    return std::memcmp(marker, "%%EOF", 5) == 0 ? start : -1;
}

}  // namespace

void TPDFAnalyst::LoadFromStream(std::unique_ptr<TStream> stream) {
    Clear();
    Stream_ = std::move(stream);
    LoadFromStream(*Stream_);
}

void TPDFAnalyst::LoadFromStream(TStream& stream) {
    // Every later read goes through Stream_, so only it can be loaded.
    if (&stream != Stream_.get()) throw EInvalidOperation("ストリームが不正です。");
    ResetLoadState();
    if (stream.Size() < 5) Fail("このファイルは壊れています");
    stream.SetPosition(0);
    char header[5];
    stream.ReadBuffer(header, 5);
    if (std::memcmp(header, "%PDF-", 5) != 0) Fail("このファイルはPDFファイルではありません。");
    Version_ = ReadToken(stream);
    if (Version_.size() < 3) Fail("このファイルはPDFファイルではありません。");
    const std::string versionNumber{Version_[0], Version_[2]};
    if (TokenToIntDef(versionNumber, 15) >= 15) Fail("このファイルは未対応の形式です。");

    const std::int64_t eofPosition = FindEndMarker(stream);
    if (eofPosition < 0) Fail("%%EOFがありません。");
    std::int32_t startOffset = -1;
    if (!TryTokenToInt(ReadStartOffsetText(stream, eofPosition), startOffset) || startOffset == -1)
        Fail("相互参照テーブルの位置を正確に取得できませんでした。");

    ReadXrefSection(startOffset);
    if (RootID_ == -1) Fail("RootIDが正確に取得できませんでした。");
    ReadCatalog();
    if (FirstPagesID_ == -1) Fail("FirstPagesIDが正確に取得できませんでした。");
    ReadPageCount();
    CheckFirstPage();
}

// Reads the newest section and then each older one named by /Prev. A /Prev
// that leads back to a section already read ends the chain: damaged files
// in the wild do this, and every section of the loop has been read once.
void TPDFAnalyst::ReadXrefSection(std::int64_t offset) {
    std::unordered_set<std::int64_t> visited;
    std::int64_t entriesRead = 0;
    TStream& stream = *Stream();
    while (offset != -1 && visited.insert(offset).second) {
        XrefOffsets_.push_back(std::to_string(offset));
        char keyword[4];
        if (offset < 0) Fail("相互参照テーブルの位置が不正です。");
        stream.SetPosition(offset);
        stream.ReadBuffer(keyword, 4);
        if (std::memcmp(keyword, "xref", 4) != 0) Fail("相互参照テーブルの位置が不正です。");
        ReadXrefSubsections(stream, entriesRead);
        offset = ReadTrailer(stream);
    }
}

void TPDFAnalyst::ReadXrefSubsections(TStream& stream, std::int64_t& entriesRead) {
    std::string token;
    for (;;) {
        std::int32_t first = -1;
        ReadToken(stream, token);
        if (!TryTokenToInt(token, first) || first < 0 || first >= kMaxObjectCount)
            Fail("相互参照テーブルの先頭オブジェクト番号が不正です。");
        std::int32_t count = -1;
        ReadToken(stream, token);
        if (!TryTokenToInt(token, count) || count < 0 ||
            first + static_cast<std::int64_t>(count) > kMaxObjectCount)
            Fail("相互参照テーブルの項目数が不正です。");
        // Entries the file cannot hold would only end in a read error; stop
        // before sizing the table for them. Sections of a real file never
        // share bytes, so the whole chain holds no more entries than the file
        // has room for; sections crafted to overlap would otherwise be read
        // again and again.
        entriesRead += count;
        if (count > (stream.Size() - stream.Position()) / kMinEntrySize ||
            entriesRead > stream.Size() / kMinEntrySize)
            throw EReadError("ストリーム読み込みエラー");
        if (first + static_cast<std::int64_t>(count) > MaxObjectCountFor(stream.Size()))
            Fail("相互参照テーブルの先頭オブジェクト番号が不正です。");
        GrowTable(static_cast<std::int64_t>(first) + count);
        SkipWhiteSpace(stream);
        ReadXrefEntries(stream, first, count);

        const std::int64_t mark = stream.Position();
        ReadToken(stream, token);
        if (token == "trailer") return;
        stream.SetPosition(mark);
    }
}

void TPDFAnalyst::GrowTable(std::int64_t size) {
    if (size <= ObjectCount_) return;
    Offsets_.resize(static_cast<std::size_t>(size), -1);
    FreeObjects_.resize(static_cast<std::size_t>(size), false);
    ObjectCount_ = static_cast<std::int32_t>(size);
}

void TPDFAnalyst::ReadXrefEntries(TStream& stream, std::int32_t first, std::int32_t count) {
    char field[18];
    for (std::int32_t i = 0; i < count; ++i) {
        stream.ReadBuffer(field, 18);
        // Entries end with CR LF, space LF, space CR, a lone LF or a lone CR.
        const std::uint8_t eol = stream.ReadByteExact();
        if (eol == '\r' || eol == ' ') {
            const std::uint8_t next = stream.ReadByteExact();
            if (next != '\n' && next != '\r') stream.StepBack();
        }
        const auto n = static_cast<std::size_t>(first + i);
        if (Offsets_[n] != -1) continue;  // a newer section defined it already
        const std::size_t length = strnlen(field, 10);
        std::int32_t offset = -1;
        if (!TryTokenToInt(std::string_view(field, length), offset) || offset == -1)
            Fail("相互参照テーブルの項目数が不正です。");
        Offsets_[n] = offset;
        if (field[17] == 'f') FreeObjects_[n] = true;
    }
}

// Reads the trailer dictionary up to "startxref"; returns /Prev or -1.
std::int64_t TPDFAnalyst::ReadTrailer(TStream& stream) {
    SkipWhiteSpace(stream);
    char open[2];
    stream.ReadBuffer(open, 2);
    if (open[0] != '<' || open[1] != '<') Fail("trailerが正しくありません。");
    std::int64_t prev = -1;
    std::string token;
    auto readNumber = [&](std::int32_t& field, const char* message) {
        ReadToken(stream, token);
        if (field != -1) return;
        std::int32_t value = -1;
        if (!TryTokenToInt(token, value) || value == -1) Fail(message);
        field = value;
    };
    for (;;) {
        ReadToken(stream, token);
        if (token == "startxref") return prev;
        if (token == "/Root") {
            readNumber(RootID_, "RootIDの取得に失敗しました。");
        } else if (token == "/Info") {
            readNumber(InfoID_, "InfoIDの取得に失敗しました。");
        } else if (token == "/Prev") {
            ReadToken(stream, token);
            std::int32_t value = -1;
            if (!TryTokenToInt(token, value) || value == -1) Fail("PrevIDの取得に失敗しました。");
            prev = value;
        } else if (token == "/Encrypt") {
            Encrypted_ = true;
        }
    }
}

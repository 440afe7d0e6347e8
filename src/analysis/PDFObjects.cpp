// Access to single objects of the loaded source by number.

#include <string>

#include "analysis/PDFAnalyst.h"
#include "platform/Errors.h"

bool TPDFAnalyst::IsValidNumberText(std::string_view text) const {
    return IsValidNumber(TokenToIntDef(text, -1));
}

void TPDFAnalyst::CheckIndex(std::int32_t n) const {
    if (Stream_ == nullptr) throw Exception("ストリームが不正です。");
    if (!IsValidNumber(n)) throw Exception("Indexの指定が不正です。(" + std::to_string(n) + ")");
}

// Objects that are free or that no section defined have no bytes in the
// file; they are read as missing rather than from whatever the table holds.
std::vector<std::uint8_t> TPDFAnalyst::ReadObjectBytes(std::int32_t n, std::int64_t size) {
    CheckIndex(n);
    if (!HasObjectData(n) || size <= 0) return {};
    const std::int64_t offset = Offsets_[static_cast<std::size_t>(n)];
    TStream& stream = *Stream_;
    const std::int64_t position = stream.Position();
    if (offset + size > stream.Size()) throw EReadError("ストリーム読み込みエラー");
    std::vector<std::uint8_t> buffer(static_cast<std::size_t>(size));
    stream.SetPosition(offset);
    stream.ReadBuffer(buffer.data(), buffer.size());
    stream.SetPosition(position);
    return buffer;
}

// Steps over a stream keyword's line end and `length` bytes of data. A
// negative length counts as 0, so a scan never moves backwards.
void TPDFAnalyst::SkipStreamData(TStream& stream, std::int32_t length) {
    if (stream.ReadByteExact() == '\r') stream.ReadByteExact();
    if (length > 0) stream.Seek(length);
}

// The tokens that object scans step over alike: comments, literal strings and
// stream data, skipped by the /Length read before it. True when `token` was
// one of them.
bool TPDFAnalyst::StepOverToken(TStream& stream, const std::string& token, std::int32_t& length) {
    if (token == "%") {
        SkipLine(stream);
    } else if (token == "(") {
        SkipString(stream);
    } else if (token == "/Length") {
        length = ReadIntegerValue(stream);
    } else if (token == "stream") {
        SkipStreamData(stream, length);
    } else {
        return false;
    }
    return true;
}

std::int64_t TPDFAnalyst::GetObjectSize(std::int32_t n) {
    CheckIndex(n);
    if (!HasObjectData(n)) return 0;
    TStream& stream = *Stream_;
    const std::int64_t position = stream.Position();
    const std::int64_t offset = Offsets_[static_cast<std::size_t>(n)];
    stream.SetPosition(offset);
    std::int32_t length = 0;
    std::string token;
    for (;;) {
        ReadToken(stream, token);
        if (StepOverToken(stream, token, length)) continue;
        if (token == "endobj") {
            const std::int64_t size = stream.Position() - offset;
            stream.SetPosition(position);
            return size;
        }
    }
}

std::unique_ptr<TMemoryStream> TPDFAnalyst::GetObjectStream(std::int32_t n) {
    const std::int64_t size = GetObjectSize(n);
    const std::vector<std::uint8_t> bytes = ReadObjectBytes(n, size);
    if (bytes.empty()) throw Exception("オブジェクトの取得に失敗しました。");
    auto memory = std::make_unique<TMemoryStream>();
    memory->Write(bytes.data(), bytes.size());
    memory->WriteText("\n");  // so that ReadToken can end the final "endobj"
    memory->SetPosition(0);
    return memory;
}

std::int32_t TPDFAnalyst::ReadIntegerObject(std::int32_t n) {
    if (!HasObjectData(n)) return 0;
    TStream& stream = *Stream_;
    const std::int64_t position = stream.Position();
    stream.SetPosition(Offsets_[static_cast<std::size_t>(n)]);
    SkipObjectHeader(stream);
    std::int32_t result = 0;
    std::string token;
    for (;;) {
        ReadToken(stream, token);
        if (token == "%") {
            SkipLine(stream);
        } else if (token[0] >= '1' && token[0] <= '9') {
            result = TokenToIntDef(token, 0);
            break;
        } else if (token == "endobj") {
            break;
        }
    }
    stream.SetPosition(position);
    return result;
}

std::int32_t TPDFAnalyst::ReadIntegerValue(TStream& stream) {
    const TPositionGuard guard(stream);
    try {
        const std::string t1 = ReadToken(stream);
        const std::string t2 = ReadToken(stream);
        const std::string t3 = ReadToken(stream);
        std::int32_t generation = -1;
        if (TryTokenToInt(t2, generation) && generation != -1 && t3 == "R") {
            const std::int32_t n = TokenToIntDef(t1, -1);
            return IsValidNumber(n) ? ReadIntegerObject(n) : 0;
        }
        return TokenToIntDef(t1, 0);
    } catch (const Exception&) {
        return 0;
    }
}

namespace {

// Reads "n g R" triples up to "]" or "endobj", appending each valid object
// number; true when at least one triple was complete.
template <typename IsValid>
bool ReadReferenceTriples(TStream& stream, TStringList& list, IsValid isValid) {
    bool result = false;
    std::string token;
    auto ends = [&token] { return token == "]" || token == "endobj"; };
    for (;;) {
        ReadToken(stream, token);
        if (ends()) return result;
        if (isValid(token)) list.push_back(token);
        ReadToken(stream, token);
        if (ends()) return result;
        ReadToken(stream, token);
        if (ends()) return result;
        result = true;
    }
}

}  // namespace

bool TPDFAnalyst::ReadReferenceArray(std::int32_t n, TStringList& list) {
    if (!HasObjectData(n)) return false;
    TStream& stream = *Stream_;
    const std::int64_t position = stream.Position();
    stream.SetPosition(Offsets_[static_cast<std::size_t>(n)]);
    SkipObjectHeader(stream);
    bool result = false;
    if (ReadToken(stream) == "[")
        result = ReadReferenceTriples(
            stream, list, [this](const std::string& t) { return IsValidNumberText(t); });
    stream.SetPosition(position);
    return result;
}

void TPDFAnalyst::ReadReferenceList(TStream& stream, TStringList& list) {
    const TPositionGuard guard(stream);
    const std::string token = ReadToken(stream);
    if (token == "[") {
        ReadReferenceTriples(stream, list,
                             [this](const std::string& t) { return IsValidNumberText(t); });
    } else if (IsValidNumberText(token)) {
        if (!ReadReferenceArray(TokenToIntDef(token, -1), list)) list.push_back(token);
    }
}

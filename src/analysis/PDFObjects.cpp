// Access to single objects of the loaded source by number: where each
// object's text is (in the file, or inside an object stream), and the
// readers built on that.

#include <algorithm>
#include <array>
#include <charconv>
#include <string>

#include "analysis/Limits.h"
#include "analysis/PDFAnalyst.h"
#include "analysis/PDFXref.h"
#include "platform/Errors.h"

namespace {

const char* const kBadObjectStream = "オブジェクトストリームが不正です。";

}  // namespace

bool TPDFAnalyst::IsValidNumberText(std::string_view text) const {
    return IsValidNumber(TokenToIntDef(text, -1));
}

void TPDFAnalyst::CheckIndex(std::int32_t n) const {
    if (Stream_ == nullptr) throw Exception("ストリームが不正です。");
    if (!IsValidNumber(n)) throw Exception("Indexの指定が不正です。(" + std::to_string(n) + ")");
}

// ---- Object streams --------------------------------------------------------

std::unique_ptr<TObjectStreamCache> NewObjectStreamCache() {
    return std::make_unique<TObjectStreamCache>();
}

std::shared_ptr<const TObjectStreamCache::TObjects> TObjectStreamCache::Find(std::int32_t stream) {
    const auto found = Index_.find(stream);
    if (found == Index_.end()) return nullptr;
    Recent_.splice(Recent_.begin(), Recent_, found->second);
    return found->second->second;
}

// The newest streams stay; the oldest go once the budget is spent. A stream
// in use elsewhere lives on through its shared pointer.
void TObjectStreamCache::Add(std::int32_t stream, std::shared_ptr<const TObjects> objects) {
    Bytes_ += static_cast<std::size_t>(objects->Wrapped->Size());
    Recent_.emplace_front(stream, std::move(objects));
    Index_[stream] = Recent_.begin();
    while (Bytes_ > ReadLimits().ObjectStreamBudget && Recent_.size() > 1) {
        Bytes_ -= static_cast<std::size_t>(Recent_.back().second->Wrapped->Size());
        Index_.erase(Recent_.back().first);
        Recent_.pop_back();
    }
}

std::int32_t TObjectStreamCache::TObjects::IndexOf(std::int32_t n, std::int32_t hint) const {
    if (hint >= 0 && static_cast<std::size_t>(hint) < Entries.size() &&
        Entries[static_cast<std::size_t>(hint)].first == n)
        return hint;
    const auto found =
        std::lower_bound(ByNumber_.begin(), ByNumber_.end(), std::make_pair(n, std::int32_t{-1}));
    return found != ByNumber_.end() && found->first == n ? found->second : -1;
}

namespace {

// The header of an object stream: N pairs of object number and offset,
// offsets in order and inside the data.
void ReadObjectStreamHeader(TObjectStreamCache::TObjects& objects, const std::string& data,
                            std::int64_t count) {
    if (count < 0 || objects.First < 0 || objects.First > static_cast<std::int64_t>(data.size()) ||
        count > objects.First / 2 + 1)
        throw Exception(kBadObjectStream);
    TPdfTokenizer header(std::string_view(data).substr(0, static_cast<std::size_t>(objects.First)));
    auto readInteger = [&header](std::int32_t& value) {
        std::string_view token;
        if (header.Next(token) == TPdfToken::End) throw EReadError("ストリーム読み込みエラー");
        return TryTokenToInt(token, value);
    };
    std::int64_t previous = 0;
    const std::int64_t room = static_cast<std::int64_t>(data.size()) - objects.First;
    for (std::int64_t i = 0; i < count; ++i) {
        std::int32_t number = -1, offset = -1;
        if (!readInteger(number) || number < 0) throw Exception(kBadObjectStream);
        if (!readInteger(offset) || offset < previous || offset > room)
            throw Exception(kBadObjectStream);
        objects.Entries.emplace_back(number, offset);
        previous = offset;
    }
}

void WrapObjects(TObjectStreamCache::TObjects& objects, const std::string& data) {
    constexpr std::string_view kTrailer = "\nendobj\n";
    objects.Wrapped = std::make_shared<TMemoryStream>();
    TMemoryStream& wrapped = *objects.Wrapped;
    wrapped.Reserve(data.size() + objects.Entries.size() * 24);
    for (std::size_t i = 0; i < objects.Entries.size(); ++i) {
        const std::int64_t begin = objects.First + objects.Entries[i].second;
        const std::int64_t end = i + 1 < objects.Entries.size()
                                     ? objects.First + objects.Entries[i + 1].second
                                     : static_cast<std::int64_t>(data.size());
        objects.Starts.push_back(wrapped.Position());
        std::array<char, 24> line;
        char* const number =
            std::to_chars(line.data(), line.data() + 12, objects.Entries[i].first).ptr;
        constexpr std::string_view kHeaderTail = " 0 obj\n";
        std::copy(kHeaderTail.begin(), kHeaderTail.end(), number);
        wrapped.Write(line.data(),
                      static_cast<std::size_t>(number - line.data()) + kHeaderTail.size());
        wrapped.Write(data.data() + begin, static_cast<std::size_t>(end - begin));
        wrapped.WriteText(kTrailer);
    }
    wrapped.SetPosition(0);
}

}  // namespace

std::shared_ptr<const TObjectStreamCache::TObjects> ReadObjectStream(TPDFAnalyst& analyst,
                                                                     std::int32_t stream) {
    if (analyst.Offset(stream) < 0) throw Exception(kBadObjectStream);
    TStream& source = *analyst.Stream();
    const TParsedObject object = analyst.ParseObject(stream);
    const TPdfValue* type = object.Value.Find("/Type");
    if (!object.Found || type == nullptr || !type->IsName("/ObjStm"))
        throw Exception(kBadObjectStream);
    auto integer = [&](std::string_view key) {
        const TPdfValue* value = object.Value.Find(key);
        return value != nullptr ? value->Integer().value_or(-1) : -1;
    };
    std::int64_t length = integer("/Length");
    if (const TPdfValue* given = object.Value.Find("/Length");
        given != nullptr && given->IsReference() && analyst.Offset(given->Number) >= 0)
        length = analyst.ReadIntegerObject(given->Number);
    std::string data;
    try {
        data = DecodedStreamData(source, object, length, source.Size(),
                                 [&](std::string& raw) { analyst.DecryptStreamData(object, raw); });
    } catch (const ETableDamaged&) {
        throw Exception(kBadObjectStream);
    } catch (const ECryptoError&) {
        throw Exception(kBadObjectStream);
    }
    auto objects = std::make_shared<TObjectStreamCache::TObjects>();
    objects->First = integer("/First");
    ReadObjectStreamHeader(*objects, data, integer("/N"));
    WrapObjects(*objects, data);
    for (std::size_t i = 0; i < objects->Entries.size(); ++i)
        objects->ByNumber_.emplace_back(objects->Entries[i].first, static_cast<std::int32_t>(i));
    // The first of two entries of one number is the one read.
    std::stable_sort(objects->ByNumber_.begin(), objects->ByNumber_.end(),
                     [](const auto& a, const auto& b) { return a.first < b.first; });
    return objects;
}

// ---- Where an object's text is ----------------------------------------------

TObjectBytes TPDFAnalyst::LocateObject(std::int32_t n) {
    if (!HasObjectData(n)) return {};
    const TXrefEntry& entry = Table_.At(n);
    if (entry.Kind == TXrefEntry::TKind::InFile) {
        const TObjectBytes at{Stream_.get(), entry.Value, nullptr, true};
        if (Security_ && Unlocked_ && n != EncryptNumber_) return DecryptedView(n, at);
        return at;
    }
    if (entry.Kind == TXrefEntry::TKind::Held) {
        const auto& held = Held_[static_cast<std::size_t>(entry.Value)];
        return {held.get(), 0, held};
    }

    // Only an object kept in the file can hold an object stream.
    const std::int32_t streamNumber = static_cast<std::int32_t>(entry.Value);
    std::shared_ptr<const TObjectStreamCache::TObjects> objects =
        ObjectStreams_->Find(streamNumber);
    if (objects == nullptr) {
        objects = ReadObjectStream(*this, streamNumber);
        ObjectStreams_->Add(streamNumber, objects);
    }
    const std::int32_t index = objects->IndexOf(n, entry.Index);
    if (index < 0) throw Exception(kBadObjectStream);
    // The stream is shared by every object of the object stream, as the
    // file stream is by the others: each reader puts its position back.
    return {objects->Wrapped.get(), objects->Starts[static_cast<std::size_t>(index)],
            objects->Wrapped};
}

// ---- Readers -----------------------------------------------------------------

// Objects that are free or that no section defined have no bytes in the
// file; they are read as missing rather than from whatever the table holds.
std::vector<std::uint8_t> TPDFAnalyst::ReadObjectBytes(std::int32_t n, std::int64_t size) {
    CheckIndex(n);
    if (!HasObjectData(n) || size <= 0) return {};
    const TObjectBytes at = LocateObject(n);
    TStream& stream = *at.Stream;
    const TPositionGuard guard(stream);
    if (at.Start + size > stream.Size()) throw EReadError("ストリーム読み込みエラー");
    std::vector<std::uint8_t> buffer(static_cast<std::size_t>(size));
    stream.SetPosition(at.Start);
    stream.ReadBuffer(buffer.data(), buffer.size());
    return buffer;
}

std::int64_t TPDFAnalyst::GetObjectSize(std::int32_t n) {
    CheckIndex(n);
    if (!HasObjectData(n)) return 0;
    const TObjectBytes at = LocateObject(n);
    const TParsedObject object = ParseObject(n);
    if (!object.Found) return 0;
    if (!object.HasStream)
        return static_cast<std::int64_t>(object.Closed ? object.Text.size() : object.Value.End);
    const std::int64_t dataEnd = object.DataStart + object.DataLength;
    return dataEnd + StreamCloseLength(*at.Stream, dataEnd) - at.Start;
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

// The integer object n holds; 0 for anything else. Lengths of streams are
// asked for once per stream: a short read parsed on the spot serves, without
// a place in the cache of parsed objects that pages and resources need.
std::int32_t TPDFAnalyst::ReadIntegerObject(std::int32_t n) {
    if (!HasObjectData(n)) return 0;
    if (const TParsedRef cached = CachedParsedObject(n))
        return cached->Found ? cached->Value.Integer().value_or(0) : 0;
    constexpr std::int64_t kWindow = 64;
    const TObjectBytes at = LocateObject(n);
    TStream& stream = *at.Stream;
    const TPositionGuard guard(stream);
    const std::int64_t available = stream.Size() - at.Start;
    std::string text(static_cast<std::size_t>(std::clamp<std::int64_t>(available, 0, kWindow)),
                     '\0');
    stream.SetPosition(at.Start);
    stream.ReadBuffer(text.data(), text.size());
    // "n g obj" and the value: a word that ends before the window does.
    TPdfTokenizer tokens(text);
    std::string_view token;
    for (int i = 0; i < 3; ++i) tokens.Next(token);
    const bool header = token == "obj";
    if (header && tokens.Next(token) == TPdfToken::Word &&
        (tokens.Position() < text.size() || available <= kWindow)) {
        std::int32_t value = 0;
        return TryTokenToInt(token, value) ? value : 0;
    }
    const TParsedObject whole = ParseAt(stream, at.Start);
    return whole.Found ? whole.Value.Integer().value_or(0) : 0;
}

std::int32_t TPDFAnalyst::ReadIntegerValue(TStream& stream) {
    const TPositionGuard guard(stream);
    std::int32_t n = -1;
    if (ReadReferenceValue(stream, n)) return IsValidNumber(n) ? ReadIntegerObject(n) : 0;
    try {
        return TokenToIntDef(ReadToken(stream), 0);
    } catch (const EReadError&) {
        return 0;
    }
}

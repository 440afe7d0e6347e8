// Loading a source file: the header, the cross-reference information (read
// from the file's sections, or rebuilt by scanning when they cannot be
// trusted), the catalog and the page tree.

#include "analysis/PDFAnalyst.h"

#include <algorithm>
#include <cstring>
#include <exception>

#include "analysis/PDFXref.h"
#include "platform/Errors.h"

namespace {

// Producers put the header first; some tools prepend a few bytes of their
// own, which readers step over.
constexpr std::int64_t kHeaderSearchLength = 1024;

// Numbers up to this, or up to the file's size when that is larger, are
// held in vectors; a file that claims higher numbers gets them in a map.
constexpr std::int64_t kDenseAllowance = 65536;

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
    Table_.Reset(0);
    ObjectStreams_ = NewObjectStreamCache();
    HeaderOffset_ = 0;
    Version_.clear();
    ForgetTrailerProtection();
    Unlocked_ = false;
    EncryptionRefusal_.clear();
    EncryptDictionary_ = TPdfValue{};
    EncryptNumber_ = -1;
    Security_.reset();
    Failed_ = false;
    Repaired_ = false;
    Rebuilt_ = false;
    PageCount_ = -1;
    DeclaredPageCount_ = -1;
    RootID_ = -1;
    InfoID_ = -1;
    FirstPagesID_ = -1;
    XrefOffsets_.clear();
    Pages_.clear();
    Pages_.shrink_to_fit();
    ForgetParsedObjects();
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

void TPDFAnalyst::LoadFromStream(std::unique_ptr<TStream> stream) {
    Clear();
    Stream_ = std::move(stream);
    LoadFromStream(*Stream_);
}

std::int64_t TPDFAnalyst::Offset(std::int32_t n) const {
    const TXrefEntry& entry = Table_.At(n);
    return entry.Kind == TXrefEntry::TKind::InFile ? entry.Value : -1;
}

bool TPDFAnalyst::IsFreeObject(std::int32_t n) const {
    return IsValidNumber(n) && Table_.At(n).Kind == TXrefEntry::TKind::Free;
}

// Objects in object streams of a locked file would need decrypting first:
// they count as having no bytes.
bool TPDFAnalyst::HasObjectData(std::int32_t n) const {
    if (!IsValidNumber(n)) return false;
    const TXrefEntry& entry = Table_.At(n);
    if (entry.Kind == TXrefEntry::TKind::InFile) return entry.Value >= 0;
    if (entry.Kind == TXrefEntry::TKind::Held) return true;
    return entry.Kind == TXrefEntry::TKind::InStream && (!Encrypted_ || Unlocked_);
}

void TPDFAnalyst::LoadFromStream(TStream& stream) {
    // Every later read goes through Stream_, so only it can be loaded.
    if (&stream != Stream_.get()) throw EInvalidOperation("ストリームが不正です。");
    ResetLoadState();
    Table_.Reset(std::max(kDenseAllowance, stream.Size()));
    ReadHeader(stream);
    ReadCrossReference(stream);
    OpenEncryption();
    ReadStructure(stream);
}

void TPDFAnalyst::ReadStructure(TStream& stream) {
    if (Locked()) return;
    try {
        ReadDocumentStructure();
    } catch (const EReadFailure&) {
        throw;  // the file could not be read: no damage to repair
    } catch (const Exception&) {
        // Sections that read cleanly may still miss objects the tree needs
        // (a /Prev chain that loops past a section, say): the objects in
        // the file decide, as in any other damage. When they cannot either,
        // the first error is the one that tells what is wrong.
        if (Rebuilt_ || Failed_) throw;
        const std::exception_ptr first = std::current_exception();
        try {
            Rebuild(stream);
            if (Locked()) return;
            ReadDocumentStructure();
        } catch (const EReadFailure&) {
            throw;
        } catch (const Exception&) {
            if (Failed_) throw;
            std::rethrow_exception(first);
        }
    }
}

void TPDFAnalyst::ReadDocumentStructure() {
    FirstPagesID_ = -1;
    if (RootID_ == -1) Fail("RootIDが正確に取得できませんでした。");
    // The catalog of a file whose encryption is refused may sit in an object
    // stream, which is never opened: the refusal says why.
    if (!EncryptionRefusal_.empty() && !HasObjectData(RootID_)) return;
    ReadCatalog();
    if (FirstPagesID_ == -1) Fail("FirstPagesIDが正確に取得できませんでした。");
    ReadPageCount();
    CheckFirstPage();
}

// "%PDF-" and a version from 1.0 to 2.x (and the older numbers the first
// version of the format allowed).
void TPDFAnalyst::ReadHeader(TStream& stream) {
    if (stream.Size() < 5) Fail("このファイルは壊れています");
    const std::int64_t searched = std::min(stream.Size(), kHeaderSearchLength);
    std::string start(static_cast<std::size_t>(searched), '\0');
    stream.SetPosition(0);
    stream.ReadBuffer(start.data(), start.size());
    const std::size_t header = start.find("%PDF-");
    if (header == std::string::npos) Fail("このファイルはPDFファイルではありません。");
    HeaderOffset_ = static_cast<std::int64_t>(header);
    stream.SetPosition(HeaderOffset_ + 5);
    Version_ = ReadToken(stream);
    if (Version_.size() < 3) Fail("このファイルはPDFファイルではありません。");
    const std::string versionNumber{Version_[0], Version_[2]};
    if (TokenToIntDef(versionNumber, 99) >= 30) Fail("このファイルは未対応の形式です。");
}

// The sections the file names; when they cannot be read, or an object's
// entry does not lead to that object, the table is rebuilt from the objects
// themselves, as other readers do.
void TPDFAnalyst::ReadCrossReference(TStream& stream) {
    try {
        ReadXrefChain(*this, stream);
        if (RootID_ != -1 && ObjectHeadersMatch()) return;
    } catch (const ETableDamaged&) {
    } catch (const EReadError&) {
    } catch (const EReadFailure&) {
        throw;
    } catch (const Exception& refusal) {
        Fail(refusal.what());
    }
    Rebuild(stream);
}

void TPDFAnalyst::Rebuild(TStream& stream) {
    Table_.Reset(std::max(kDenseAllowance, stream.Size()));
    ObjectStreams_ = NewObjectStreamCache();
    RootID_ = InfoID_ = -1;
    // An open file stays open: the rebuilt table reads the same encryption.
    const bool open = Encrypted_ && Unlocked_;
    if (!open) {
        Security_.reset();
        EncryptionRefusal_.clear();
    }
    Repaired_ = true;
    Rebuilt_ = true;
    ForgetParsedObjects();
    RebuildXref(*this, stream);
    if (open) Encrypted_ = true;
}

// Every object the table places in the file must start there with its own
// number and "obj". Checked in file order, so the reads run forward.
bool TPDFAnalyst::ObjectHeadersMatch() {
    // Offset and number packed in one integer (offsets below 2^40, numbers
    // below 2^23), so that putting them in file order is a sort of integers.
    std::vector<std::uint64_t> objects;
    bool beyond = false;
    Table_.ForEach([&](std::int32_t n, const TXrefEntry& entry) {
        if (entry.Kind != TXrefEntry::TKind::InFile || n == 0) return;
        if (entry.Value < 0 || entry.Value >= (std::int64_t{1} << 40)) beyond = true;
        objects.push_back((static_cast<std::uint64_t>(entry.Value) << 23) |
                          static_cast<std::uint64_t>(n));
    });
    if (beyond) return false;
    if (!std::is_sorted(objects.begin(), objects.end())) std::sort(objects.begin(), objects.end());
    TStream& stream = *Stream_;
    std::string token;
    for (const std::uint64_t packed : objects) {
        const auto offset = static_cast<std::int64_t>(packed >> 23);
        const auto n = static_cast<std::int32_t>(packed & ((1u << 23) - 1));
        if (offset >= stream.Size()) return false;
        stream.SetPosition(offset);
        std::int32_t number = -1, generation = -1;
        ReadToken(stream, token);
        if (!TryTokenToInt(token, number) || number != n) return false;
        ReadToken(stream, token);
        if (!TryTokenToInt(token, generation) || generation < 0) return false;
        ReadToken(stream, token);
        if (token != "obj") return false;
    }
    return true;
}

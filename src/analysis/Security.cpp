// The standard security handler: the file key from a password (the
// algorithms of revisions 2 to 4, and the SHA-2 ones of revisions 5 and 6),
// and each object's data under the key the object's number gives.

#include "analysis/Security.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <optional>

#include "platform/CodePage.h"
#include "platform/Crypto.h"

using crypto::THashKind;

// Raised for a filter other than /Standard and for a version, revision, key length, crypt filter
// method or filter name that the handler does not take. The analyst's OpenEncryption keeps the
// message as the file's refusal.
EUnsupportedEncryption::EUnsupportedEncryption()
    : Exception("※このファイルは暗号化されているので対応できません。") {}

// Raised when /O, /U, /OE or /UE is too short, or when a legacy file has no first /ID string.
// OpenEncryption turns it into a refusal like any other Exception.
EDamagedEncryption::EDamagedEncryption()
    : Exception("※このファイルの暗号化の情報が壊れているので開けません。") {}

namespace {

// What pads a password of revisions 2 to 4 to 32 bytes.
constexpr std::array<unsigned char, 32> kPadding = {
    0x28, 0xBF, 0x4E, 0x5E, 0x4E, 0x75, 0x8A, 0x41, 0x64, 0x00, 0x4E, 0x56, 0xFF, 0xFA, 0x01, 0x08,
    0x2E, 0x2E, 0x00, 0xB6, 0xD0, 0x68, 0x3E, 0x80, 0x2F, 0x0C, 0xA9, 0xFE, 0x64, 0x53, 0x69, 0x7A};

std::string Padded(std::string_view password) {
    // Only the first 32 bytes of a password count, and the pad supplies the rest: "abc" gets the
    // pad's first 29 bytes. The empty password is the pad alone.
    std::string padded(password.substr(0, 32));
    padded.append(reinterpret_cast<const char*>(kPadding.data()), 32 - padded.size());
    return padded;
}

std::string LittleEndian(std::uint32_t value, int bytes) {
    std::string out;
    // Low byte first. For example, 0x01020304 with bytes = 3 gives 04 03 02, and the higher bytes
    // are dropped.
    for (int i = 0; i < bytes; ++i) out.push_back(static_cast<char>((value >> (8 * i)) & 0xFF));
    return out;
}

std::string WithEachByte(std::string_view key, unsigned char mask) {
    std::string out(key);
    // Mask 0 returns the key unchanged, so pass i of the RC4 loops below uses the key with every
    // byte XORed with i.
    for (char& byte : out) byte = static_cast<char>(static_cast<unsigned char>(byte) ^ mask);
    return out;
}

// The password's PDFDocEncoding bytes; none when a character has no byte.
std::optional<std::string> PdfDocBytes(std::string_view utf8) {
    std::string out;
    // One unit that PdfDocByte cannot map drops this whole candidate, and Authenticate then tries
    // only its other forms.
    for (const char16_t unit : Utf8ToUtf16(utf8)) {
        const auto byte = PdfDocByte(unit);
        if (!byte) return std::nullopt;
        out.push_back(static_cast<char>(*byte));
    }
    return out;
}

bool MapsToNothing(char16_t unit) {
    // The code points dropped before hashing. All of them fit in one UTF-16 unit, so the check
    // works unit by unit.
    return unit == 0x00AD || unit == 0x034F || unit == 0x1806 ||
           (unit >= 0x180B && unit <= 0x180D) || (unit >= 0x200B && unit <= 0x200D) ||
           unit == 0x2060 || (unit >= 0xFE00 && unit <= 0xFE0F) || unit == 0xFEFF;
}

bool IsNonAsciiSpace(char16_t unit) {
    return unit == 0x00A0 || unit == 0x1680 || (unit >= 0x2000 && unit <= 0x200A) ||
           unit == 0x202F || unit == 0x205F || unit == 0x3000;
}

// SASLprep's mapping: characters that map to nothing dropped, other spaces
// made the ASCII space; of the normalisation, the full-width forms of ASCII
// characters made ASCII, the compatibility mapping a Japanese keyboard meets.
std::string PreparedPassword(std::string_view utf8) {
    std::u16string units;
    for (const char16_t unit : Utf8ToUtf16(utf8)) {
        // Mapping goes unit by unit, so surrogate pairs pass through unchanged.
        if (MapsToNothing(unit)) continue;
        // Full-width forms shift down by 0xFF01 - 0x21. For example, U+FF21 becomes 0x41 ('A') and
        // U+FF5E becomes 0x7E.
        if (IsNonAsciiSpace(unit))
            units.push_back(u' ');
        else if (unit >= 0xFF01 && unit <= 0xFF5E)
            units.push_back(static_cast<char16_t>(unit - 0xFF01 + 0x21));
        else
            units.push_back(unit);
    }
    return Utf16ToUtf8(units);
}

void AddCandidate(std::vector<std::string>& candidates, std::string candidate) {
    // Removing duplicates means each distinct byte string is hashed once. This matters for
    // revision 6, whose hash runs at least 64 AES rounds.
    for (const std::string& known : candidates)
        if (known == candidate) return;
    candidates.push_back(std::move(candidate));
}

bool IsAscii(std::string_view text) {
    for (const char byte : text)
        if (static_cast<unsigned char>(byte) >= 0x80) return false;
    return true;
}

const TPdfValue* DirectEntry(const TPdfValue& dictionary, std::string_view key) {
    const TPdfValue* value = dictionary.Find(key);
    // An indirect value counts as absent. An /O given by reference therefore reads as the empty
    // string and fails the length checks as damaged.
    return value != nullptr && !value->IsReference() ? value : nullptr;
}

std::int64_t IntegerEntry(const TPdfValue& dictionary, std::string_view key,
                          std::int64_t fallback) {
    const TPdfValue* value = DirectEntry(dictionary, key);
    if (value == nullptr) return fallback;
    // The fallback covers an entry that is absent, indirect, not numeric or out of range. A real
    // value is truncated toward zero, so 40.9 becomes 40.
    const auto number = value->Real();
    // A number no 64-bit integer holds is no value of these keys.
    constexpr double kLimit = 9.0e18;
    // Writing the check as !(in range) also sends NaN to the fallback.
    if (!number || !(*number > -kLimit && *number < kLimit)) return fallback;
    return static_cast<std::int64_t>(*number);
}

std::string StringEntry(const TPdfValue& dictionary, std::string_view key) {
    const TPdfValue* value = DirectEntry(dictionary, key);
    return value != nullptr && value->Is(TPdfKind::String) ? DecodeStringBytes(value->Text) : "";
}

std::string NameEntry(const TPdfValue& dictionary, std::string_view key) {
    const TPdfValue* value = DirectEntry(dictionary, key);
    return value != nullptr && value->Is(TPdfKind::Name) ? DecodeName(value->Text) : "";
}

}  // namespace

std::string PermissionWords(std::uint32_t permissions) {
    static constexpr std::array<std::pair<std::uint32_t, const char*>, 8> kWords = {{
        {permission::Print, "print"},
        {permission::Modify, "modify"},
        {permission::Copy, "copy"},
        {permission::Annotate, "annotate"},
        {permission::FillIn, "fill-in"},
        {permission::Accessibility, "accessibility"},
        {permission::Assemble, "assemble"},
        {permission::PrintHigh, "print-high"},
    }};
    std::string words;
    // Words follow the table's order, not the bit order. For example, Print | Copy gives "print,
    // copy", and 0 gives "none".
    for (const auto& [bit, word] : kWords) {
        if ((permissions & bit) == 0) continue;
        if (!words.empty()) words += ", ";
        words += word;
    }
    return words.empty() ? "none" : words;
}

// ---- The dictionary ----------------------------------------------------------

TSecurityHandler::TSecurityHandler(const TPdfValue& dictionary, std::string firstId)
    : FirstId_(std::move(firstId)) {
    // The order of checks fixes which refusal is raised: the filter first, then the version and
    // revision, then the strings.
    if (!dictionary.IsDictionary() || NameEntry(dictionary, "/Filter") != "/Standard")
        throw EUnsupportedEncryption();
    Version_ = static_cast<int>(IntegerEntry(dictionary, "/V", 0));
    Revision_ = static_cast<int>(IntegerEntry(dictionary, "/R", 0));
    const bool modern = Version_ == 5;
    // The pairs accepted are V1 or V2 with R2 to R4, V4 with R4 only, and V5 with R5 or R6.
    if ((Version_ != 1 && Version_ != 2 && Version_ != 4 && !modern) || Revision_ < 2 ||
        Revision_ > 6 || modern != (Revision_ >= 5) || (Version_ == 4 && Revision_ != 4))
        throw EUnsupportedEncryption();
    // A negative /P wraps modulo 2^32. For example, -3904 becomes 0xFFFFF0C0, and those 4 bytes
    // are what LegacyKey hashes.
    Permissions_ = static_cast<std::uint32_t>(IntegerEntry(dictionary, "/P", 0));
    if (const TPdfValue* metadata = DirectEntry(dictionary, "/EncryptMetadata"))
        EncryptMetadata_ = metadata->Text != "false";
    O_ = StringEntry(dictionary, "/O");
    U_ = StringEntry(dictionary, "/U");
    if (modern) {
        OE_ = StringEntry(dictionary, "/OE");
        UE_ = StringEntry(dictionary, "/UE");
        // /O and /U hold a 32-byte hash, an 8-byte validation salt and an 8-byte key salt, which
        // is why 48 bytes are needed. /OE and /UE each hold a 32-byte encrypted file key.
        if (O_.size() < 48 || U_.size() < 48 || OE_.size() < 32 || UE_.size() < 32)
            throw EDamagedEncryption();
        KeyBytes_ = 32;
    } else {
        if (O_.size() < 32 || U_.size() < 32 || FirstId_.empty()) throw EDamagedEncryption();
        // Only 32 bytes take part in the legacy algorithms, so longer strings are cut here once.
        O_.resize(32);
        U_.resize(32);
        // /Length is in bits. For example, 128 gives a 16-byte key and 56 gives 7, while 44 and
        // 136 are refused.
        const std::int64_t bits = Version_ == 1 ? 40 : IntegerEntry(dictionary, "/Length", 40);
        if (Version_ == 4)
            KeyBytes_ = 16;
        else if (bits >= 40 && bits <= 128 && bits % 8 == 0)
            KeyBytes_ = static_cast<int>(bits / 8);
        else
            throw EUnsupportedEncryption();
        // Revision 2 always uses a 5-byte key, whatever /Length says.
        if (Revision_ == 2) KeyBytes_ = 5;
    }
    if (Version_ >= 4) {
        // Revisions below V4 have no crypt filters, so RC4 covers strings, streams and embedded
        // files alike.
        ReadCryptFilters(dictionary);
    } else {
        StringMethod_ = StreamMethod_ = FileMethod_ = TCryptMethod::RC4;
    }
}

// Version 4 and 5: named crypt filters, and which one strings, streams and
// embedded files use.
void TSecurityHandler::ReadCryptFilters(const TPdfValue& dictionary) {
    if (const TPdfValue* filters = DirectEntry(dictionary, "/CF");
        filters != nullptr && filters->IsDictionary()) {
        for (const TPdfValue& filter : filters->Items) {
            if (!filter.IsDictionary()) continue;
            // Each item of /CF is one named filter, and its dictionary key is the filter's name. A
            // missing /CFM gives a method of None.
            const std::string method = NameEntry(filter, "/CFM");
            TCryptFilter one{DecodeName(filter.Key), TCryptMethod::None};
            if (method == "/V2")
                one.Method = TCryptMethod::RC4;
            else if (method == "/AESV2")
                one.Method = TCryptMethod::AESV2;
            else if (method == "/AESV3")
                one.Method = TCryptMethod::AESV3;
            else if (!method.empty() && method != "/None")
                throw EUnsupportedEncryption();
            // AESV3 is allowed only under V5, and V5 allows only AESV3 or None. So /AESV2 under
            // V5, or /AESV3 under V4, refuses the file.
            if ((one.Method == TCryptMethod::AESV3) != (Version_ == 5) &&
                one.Method != TCryptMethod::None)
                throw EUnsupportedEncryption();
            Filters_.push_back(one);
        }
    }
    auto named = [&](std::string_view key, TCryptMethod fallback) {
        const std::string name = NameEntry(dictionary, key);
        // An absent /StrF or /StmF means no encryption, and an absent /EFF follows the stream
        // method. A name not found in /CF throws from FilterMethod and refuses the file at
        // construction.
        return name.empty() ? fallback : FilterMethod(name);
    };
    StringMethod_ = named("/StrF", TCryptMethod::None);
    StreamMethod_ = named("/StmF", TCryptMethod::None);
    FileMethod_ = named("/EFF", StreamMethod_);
}

TCryptMethod TSecurityHandler::FilterMethod(std::string_view name) const {
    if (name == "/Identity") return TCryptMethod::None;
    // When two filters share a name, the first one listed wins.
    for (const TCryptFilter& filter : Filters_)
        if (filter.Name == name) return filter.Method;
    throw EUnsupportedEncryption();
}

TCryptMethod TSecurityHandler::StreamMethod(const TPdfValue& dictionary) const {
    const TPdfValue* type = dictionary.Find("/Type");
    // Cross-reference streams are read before any key exists, so they are never decrypted.
    if (type != nullptr && type->IsName("/XRef")) return TCryptMethod::None;
    // A /Crypt filter comes first in the chain and names its own filter.
    if (const TPdfValue* filter = dictionary.Find("/Filter")) {
        const TPdfValue* first =
            filter->IsArray() && !filter->Items.empty() ? &filter->Items[0] : filter;
        if (first->IsName("/Crypt")) {
            const TPdfValue* parameters = dictionary.Find("/DecodeParms");
            if (parameters != nullptr && parameters->IsArray())
                parameters = parameters->Items.empty() ? nullptr : &parameters->Items[0];
            const TPdfValue* name = parameters != nullptr && parameters->IsDictionary()
                                        ? parameters->Find("/Name")
                                        : nullptr;
            // A /Crypt filter without a /Name stands for the identity filter.
            if (name == nullptr || !name->Is(TPdfKind::Name)) return TCryptMethod::None;
            try {
                return FilterMethod(DecodeName(name->Text));
            } catch (const EUnsupportedEncryption&) {
                // Here an unknown name falls back to the default stream method instead of
                // refusing, because this runs per stream after the file is open.
                return StreamMethod_;
            }
        }
    }
    // When /EncryptMetadata is false, metadata streams are left in the clear from V4 on.
    if (Version_ >= 4 && !EncryptMetadata_ && type != nullptr && type->IsName("/Metadata"))
        return TCryptMethod::None;
    if (type != nullptr && type->IsName("/EmbeddedFile")) return FileMethod_;
    return StreamMethod_;
}

bool TSecurityHandler::MayDeletePages() const {
    // The owner password allows deleting pages. Otherwise either the Modify bit or the Assemble
    // bit is enough.
    return Owner_ || (Permissions_ & (permission::Modify | permission::Assemble)) != 0;
}

std::string TSecurityHandler::MethodName() const {
    const std::string revision = " (R" + std::to_string(Revision_) + ")";
    // This reports the stream method, or the string method when streams are not encrypted. For
    // example, RC4 with a 16-byte key under R3 gives "RC4 128-bit (R3)".
    switch (StreamMethod_ == TCryptMethod::None ? StringMethod_ : StreamMethod_) {
        case TCryptMethod::AESV3:
            return "AES-256" + revision;
        case TCryptMethod::AESV2:
            return "AES-128" + revision;
        case TCryptMethod::RC4:
            return "RC4 " + std::to_string(KeyBytes_ * 8) + "-bit" + revision;
        case TCryptMethod::None:
            break;
    }
    return "none" + revision;
}

// ---- Passwords ---------------------------------------------------------------

bool TSecurityHandler::Authenticate(std::string_view password) {
    std::vector<std::string> candidates;
    if (Revision_ >= 5) {
        // Revisions 5 and 6 hash UTF-8. The prepared form is tried before the raw one, and both
        // are cut to 127 bytes.
        AddCandidate(candidates, PreparedPassword(password).substr(0, 127));
        AddCandidate(candidates, std::string(password.substr(0, 127)));
    } else {
        if (const auto bytes = PdfDocBytes(password)) AddCandidate(candidates, *bytes);
        // Japanese programs for Windows wrote such passwords in their code page.
        if (!IsAscii(password)) AddCandidate(candidates, Utf8ToLocal(password));
        // Raw UTF-8 comes last, after the PDFDocEncoding form and the local code page form.
        AddCandidate(candidates, std::string(password));
    }
    // The first candidate that authenticates sets FileKey_ and stops the search.
    for (const std::string& candidate : candidates)
        if (AuthenticateBytes(candidate)) return true;
    return false;
}

// As the owner first, so that a password that is both gives every right.
bool TSecurityHandler::AuthenticateBytes(std::string_view password) {
    // Each Owner check falls back to the matching User check only when it fails, so Owner_ is set
    // only by an owner match.
    if (Revision_ >= 5) return ModernOwner(password) || ModernUser(password);
    return LegacyOwner(password) || LegacyUser(password);
}

// The file key of revisions 2 to 4 from a user password.
std::string TSecurityHandler::LegacyKey(std::string_view password) const {
    crypto::THash hash(THashKind::MD5);
    hash.Add(Padded(password));
    hash.Add(O_);
    hash.Add(LittleEndian(Permissions_, 4));
    hash.Add(FirstId_);
    // The four 0xFF bytes join the hash only for R4 and above with unencrypted metadata. They must
    // match what the writer hashed.
    if (Revision_ >= 4 && !EncryptMetadata_) hash.Add("\xFF\xFF\xFF\xFF");
    std::string key = hash.Finish();
    const auto size = static_cast<std::size_t>(KeyBytes_);
    if (Revision_ >= 3)
        for (int i = 0; i < 50; ++i) key = crypto::Hash(THashKind::MD5, key.substr(0, size));
    return key.substr(0, size);
}

bool TSecurityHandler::LegacyUser(std::string_view password) {
    const std::string key = LegacyKey(password);
    bool match = false;
    if (Revision_ == 2) {
        // Revision 2 compares all 32 bytes of /U.
        match = crypto::Rc4(key, Padded("")) == U_;
    } else {
        // For R3 and R4, only the first 16 bytes of /U are checked, because the rest of /U is
        // arbitrary.
        std::string check = crypto::Hash(THashKind::MD5, Padded("") + FirstId_);
        for (int i = 0; i < 20; ++i)
            check = crypto::Rc4(WithEachByte(key, static_cast<unsigned char>(i)), check);
        match = check == std::string_view(U_).substr(0, 16);
    }
    // FileKey_ changes only on a match, so a failed try leaves an earlier key in place.
    if (match) FileKey_ = key;
    return match;
}

// The owner password unlocks the user password stored in /O.
bool TSecurityHandler::LegacyOwner(std::string_view password) {
    std::string digest = crypto::Hash(THashKind::MD5, Padded(password));
    if (Revision_ >= 3)
        for (int i = 0; i < 50; ++i) digest = crypto::Hash(THashKind::MD5, digest);
    const std::string key = digest.substr(0, static_cast<std::size_t>(KeyBytes_));
    std::string user = O_;
    if (Revision_ == 2) {
        user = crypto::Rc4(key, user);
    } else {
        // The passes run from 19 down to 0, undoing in reverse the 20 RC4 passes that wrote /O.
        // The result is the user password.
        for (int i = 19; i >= 0; --i)
            user = crypto::Rc4(WithEachByte(key, static_cast<unsigned char>(i)), user);
    }
    // The recovered user password must itself pass LegacyUser, which also sets FileKey_. Only
    // after that is the owner marked.
    if (!LegacyUser(user)) return false;
    Owner_ = true;
    return true;
}

// Revision 5's hash is one SHA-256; revision 6 runs rounds of AES and SHA-2
// until the last byte of a round allows it to stop.
std::string TSecurityHandler::ModernHash(std::string_view password, std::string_view salt,
                                         std::string_view userKey) const {
    std::string key = crypto::Hash(
        THashKind::SHA256, std::string(password) + std::string(salt) + std::string(userKey));
    if (Revision_ == 5) return key;
    std::string block;
    for (int round = 1;; ++round) {
        // The length of `once` times 64 is always a multiple of 16, so the AES input fills whole
        // blocks.
        const std::string once = std::string(password) + key + std::string(userKey);
        block.clear();
        block.reserve(once.size() * 64);
        for (int i = 0; i < 64; ++i) block += once;
        const std::string encrypted =
            crypto::AesCbcEncrypt(std::string_view(key).substr(0, 16),
                                  std::string_view(key).substr(16, 16), block, false);
        unsigned sum = 0;
        for (int i = 0; i < 16; ++i)
            sum += static_cast<unsigned char>(encrypted[static_cast<std::size_t>(i)]);
        static constexpr THashKind kKinds[] = {THashKind::SHA256, THashKind::SHA384,
                                               THashKind::SHA512};
        key = crypto::Hash(kKinds[sum % 3], encrypted);
        // At least 64 rounds; then until the last byte allows the round number.
        if (round >= 64 && static_cast<unsigned char>(encrypted.back()) <= round - 32) break;
    }
    // SHA-384 and SHA-512 give longer keys, so the key is cut to 32 bytes.
    return key.substr(0, 32);
}

bool TSecurityHandler::ModernOwner(std::string_view password) {
    // The owner hash mixes in the first 48 bytes of /U.
    const std::string_view user = std::string_view(U_).substr(0, 48);
    // Bytes 32 to 39 of /O are the validation salt, and 40 to 47 the key salt.
    if (ModernHash(password, std::string_view(O_).substr(32, 8), user) != O_.substr(0, 32))
        return false;
    const std::string key = ModernHash(password, std::string_view(O_).substr(40, 8), user);
    // The hash from the key salt decrypts /OE with AES-256-CBC and a zero IV. The result is the
    // file key itself.
    FileKey_ = crypto::AesCbcDecrypt(key, std::string(16, '\0'), OE_.substr(0, 32), false);
    Owner_ = true;
    return true;
}

bool TSecurityHandler::ModernUser(std::string_view password) {
    // The user check is the same as the owner check but without the /U bytes, and it takes its
    // salts from /U.
    if (ModernHash(password, std::string_view(U_).substr(32, 8), "") != U_.substr(0, 32))
        return false;
    const std::string key = ModernHash(password, std::string_view(U_).substr(40, 8), "");
    FileKey_ = crypto::AesCbcDecrypt(key, std::string(16, '\0'), UE_.substr(0, 32), false);
    return true;
}

// ---- Data --------------------------------------------------------------------

std::string TSecurityHandler::ObjectKey(TCryptMethod method, std::int32_t number,
                                        std::int32_t generation) const {
    // AES-256 uses the file key for every object.
    if (method == TCryptMethod::AESV3) return FileKey_;
    crypto::THash hash(THashKind::MD5);
    hash.Add(FileKey_);
    hash.Add(LittleEndian(static_cast<std::uint32_t>(number), 3));
    hash.Add(LittleEndian(static_cast<std::uint32_t>(generation), 2));
    if (method == TCryptMethod::AESV2) hash.Add("sAlT");
    // The key length is that of the file key plus 5, up to 16 bytes. For example, a 5-byte key
    // gives 10 bytes, while 7 or more gives 16.
    return hash.Finish().substr(0, std::min<std::size_t>(FileKey_.size() + 5, 16));
}

std::string TSecurityHandler::Decrypt(TCryptMethod method, std::string_view data,
                                      std::int32_t number, std::int32_t generation) const {
    // With no file key yet (not unlocked), data is returned unchanged.
    if (method == TCryptMethod::None || FileKey_.empty()) return std::string(data);
    const std::string key = ObjectKey(method, number, generation);
    if (method == TCryptMethod::RC4) return crypto::Rc4(key, data);
    // An initialisation vector alone holds the empty text.
    if (data.size() == 16) return {};
    // DecryptedView catches this error and keeps the string as it stands.
    if (data.size() < 16) throw ECryptoError("暗号の処理に失敗しました。");
    return crypto::AesCbcDecrypt(key, data.substr(0, 16), data.substr(16), true);
}

std::string TSecurityHandler::Encrypt(TCryptMethod method, std::string_view data,
                                      std::int32_t number, std::int32_t generation) const {
    if (method == TCryptMethod::None || FileKey_.empty()) return std::string(data);
    const std::string key = ObjectKey(method, number, generation);
    if (method == TCryptMethod::RC4) return crypto::Rc4(key, data);
    // Each call draws a fresh IV and writes it before the ciphertext.
    const std::string iv = crypto::RandomBytes(16);
    return iv + crypto::AesCbcEncrypt(key, iv, data, true);
}

std::string TSecurityHandler::Reencrypt(TCryptMethod method, std::string_view data,
                                        std::int32_t from, std::int32_t fromGeneration,
                                        std::int32_t to, std::int32_t toGeneration) const {
    // When KeyIsShared(method) holds, or the object keeps its number and generation, both keys are
    // the same and the data is returned unchanged.
    if (KeyIsShared(method) || FileKey_.empty() || (from == to && fromGeneration == toGeneration))
        return std::string(data);
    const std::string oldKey = ObjectKey(method, from, fromGeneration);
    const std::string newKey = ObjectKey(method, to, toGeneration);
    if (method == TCryptMethod::RC4) return crypto::Rc4(newKey, crypto::Rc4(oldKey, data));
    // The whole blocks go over; a damaged tail that is no block stays as it is.
    if (data.size() < 32) return std::string(data);
    // For example, 50 bytes gives whole = 32. Bytes 16 to 47 are re-encrypted under the same IV,
    // and the 2-byte tail is copied. Padding is not touched.
    const std::size_t whole = (data.size() - 16) / 16 * 16;
    const std::string_view iv = data.substr(0, 16);
    const std::string plain = crypto::AesCbcDecrypt(oldKey, iv, data.substr(16, whole), false);
    return std::string(iv) + crypto::AesCbcEncrypt(newKey, iv, plain, false) +
           std::string(data.substr(16 + whole));
}

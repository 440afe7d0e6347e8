#pragma once
// The standard security handler of password-protected PDF files, revisions
// 2 to 6: which password opens the file, the file key, and the decryption
// and encryption of strings and streams with the key of each object. The
// ciphers and hashes are the system library's (platform/Crypto.h).

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "analysis/PDFModel.h"
#include "platform/Errors.h"

// How one kind of data (strings, streams, embedded files, one stream's own
// crypt filter) is encrypted.
enum class TCryptMethod : std::uint8_t { None, RC4, AESV2, AESV3 };

// The file is encrypted by a handler or a method this system does not
// read; the message is the one for encrypted files.
class EUnsupportedEncryption : public Exception {
  public:
    EUnsupportedEncryption();
};

// The encryption dictionary or the file identifier is damaged; the message
// says so.
class EDamagedEncryption : public Exception {
  public:
    EDamagedEncryption();
};

// The bits of /P, counted from 1 as the format counts them.
namespace permission {
inline constexpr std::uint32_t Print = 1u << 2;          // bit 3
inline constexpr std::uint32_t Modify = 1u << 3;         // bit 4
inline constexpr std::uint32_t Copy = 1u << 4;           // bit 5
inline constexpr std::uint32_t Annotate = 1u << 5;       // bit 6
inline constexpr std::uint32_t FillIn = 1u << 8;         // bit 9
inline constexpr std::uint32_t Accessibility = 1u << 9;  // bit 10
inline constexpr std::uint32_t Assemble = 1u << 10;      // bit 11
inline constexpr std::uint32_t PrintHigh = 1u << 11;     // bit 12
}  // namespace permission

// The permissions in words, in bit order, separated by ", " ("print,
// modify, copy, annotate, fill-in, accessibility, assemble, print-high");
// "none" when no right is given.
std::string PermissionWords(std::uint32_t permissions);

class TSecurityHandler {
  public:
    // From the encryption dictionary (its values direct) and the first
    // element of the trailer's /ID. Raises EUnsupportedEncryption for
    // another handler or an unknown /V, /R or crypt filter method, and
    // EDamagedEncryption for a truncated /O or /U (/OE, /UE for revision
    // 5 and 6) or a missing /ID where the key needs one.
    TSecurityHandler(const TPdfValue& dictionary, std::string firstId);

    // Tries a password given as UTF-8 (the empty one: no password), as the
    // owner's and then as the user's. Revisions 5 and 6 take its UTF-8 form
    // after SASLprep's mapping; revisions 2 to 4 its PDFDocEncoding bytes,
    // then its Shift_JIS (CP932) bytes and its UTF-8 bytes. True when it
    // opens the file.
    bool Authenticate(std::string_view password);
    bool Unlocked() const { return !FileKey_.empty(); }
    // Opened with the owner password: every right.
    bool OwnerAccess() const { return Owner_; }

    // /P as the unsigned 32 bits it stands for.
    std::uint32_t Permissions() const { return Permissions_; }
    // Deleting pages needs one of modify and assemble, or the owner password.
    bool MayDeletePages() const;
    // "RC4 40-bit (R2)", "RC4 128-bit (R3)", "AES-128 (R4)", "AES-256 (R6)".
    std::string MethodName() const;

    TCryptMethod StringMethod() const { return StringMethod_; }
    // How a stream with this dictionary is encrypted: cross-reference
    // streams never; a /Crypt filter names its own; metadata not when
    // /EncryptMetadata is false; embedded files by /EFF; others by /StmF.
    TCryptMethod StreamMethod(const TPdfValue& dictionary) const;

    // Object (number, generation)'s data under `method`. Decryption raises
    // ECryptoError for AES data that is not whole blocks after its
    // initialisation vector or whose padding is wrong.
    std::string Decrypt(TCryptMethod method, std::string_view data, std::int32_t number,
                        std::int32_t generation) const;
    // AES data gets a fresh random initialisation vector.
    std::string Encrypt(TCryptMethod method, std::string_view data, std::int32_t number,
                        std::int32_t generation) const;
    // Data encrypted for object `from` made into the same data encrypted for
    // object `to`, with the same length: AES keeps its initialisation vector
    // and its padding as they were, so damaged padding goes over unchanged;
    // of AES data that is not whole blocks, the blocks that are whole.
    std::string Reencrypt(TCryptMethod method, std::string_view data, std::int32_t from,
                          std::int32_t fromGeneration, std::int32_t to,
                          std::int32_t toGeneration) const;
    // True when the key does not depend on the object (AES-256 and no
    // encryption): encrypted bytes stay right under any number.
    static bool KeyIsShared(TCryptMethod method) {
        return method == TCryptMethod::None || method == TCryptMethod::AESV3;
    }

  private:
    struct TCryptFilter {
        std::string Name;
        TCryptMethod Method = TCryptMethod::None;
    };
    void ReadCryptFilters(const TPdfValue& dictionary);
    TCryptMethod FilterMethod(std::string_view name) const;
    std::string ObjectKey(TCryptMethod method, std::int32_t number, std::int32_t generation) const;
    bool AuthenticateBytes(std::string_view password);
    std::string LegacyKey(std::string_view password) const;
    bool LegacyUser(std::string_view password);
    bool LegacyOwner(std::string_view password);
    bool ModernUser(std::string_view password);
    bool ModernOwner(std::string_view password);
    std::string ModernHash(std::string_view password, std::string_view salt,
                           std::string_view userKey) const;

    int Version_ = 0;
    int Revision_ = 0;
    int KeyBytes_ = 5;
    std::uint32_t Permissions_ = 0;
    bool EncryptMetadata_ = true;
    std::string O_, U_, OE_, UE_;
    std::string FirstId_;
    std::vector<TCryptFilter> Filters_;
    TCryptMethod StringMethod_ = TCryptMethod::None;
    TCryptMethod StreamMethod_ = TCryptMethod::None;
    TCryptMethod FileMethod_ = TCryptMethod::None;
    std::string FileKey_;
    bool Owner_ = false;
};

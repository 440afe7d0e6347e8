#pragma once
// The ciphers and hashes that password-protected PDF files use, from the
// system's cryptography library: OpenSSL's libcrypto on Linux, the
// Cryptography API: Next Generation (bcrypt) on Windows, with RC4 from
// advapi32 where bcrypt has none (Wine). Nothing here is a cipher or a hash
// of our own.

#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <string_view>

namespace crypto {

using TBytes = std::string;  // raw bytes, as PDF strings hold them

enum class THashKind : std::uint8_t { MD5, SHA256, SHA384, SHA512 };

// A hash fed in pieces.
class THash {
  public:
    explicit THash(THashKind kind);
    ~THash();
    THash(const THash&) = delete;
    THash& operator=(const THash&) = delete;

    void Add(std::string_view bytes);
    // The digest; the hash may not be fed after it.
    TBytes Finish();

  private:
    struct TState;
    std::unique_ptr<TState> State_;
};

TBytes Hash(THashKind kind, std::string_view bytes);

// RC4 with a key of 1 to 256 bytes: encrypting and decrypting are one.
TBytes Rc4(std::string_view key, std::string_view data);

// AES in CBC mode with a 16- or 32-byte key and a 16-byte initialisation
// vector. With `padding`, decryption removes the PKCS#7 padding and raises
// ECryptoError when it is wrong, and encryption adds it; without, the data
// must be whole blocks (ECryptoError otherwise).
TBytes AesCbcEncrypt(std::string_view key, std::string_view iv, std::string_view data,
                     bool padding);
TBytes AesCbcDecrypt(std::string_view key, std::string_view iv, std::string_view data,
                     bool padding);
// AES in ECB mode without padding (whole blocks).
TBytes AesEcbDecrypt(std::string_view key, std::string_view data);

// `count` bytes from the system's secure random source.
TBytes RandomBytes(std::size_t count);

}  // namespace crypto

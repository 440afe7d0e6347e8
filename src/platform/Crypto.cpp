// What every system's ciphers share: the checks of what they are given, the
// PKCS#7 padding (added and checked here, so that every byte of it is
// checked alike on every system), and the one-call hash.

#include "platform/Crypto.h"

#include "platform/Errors.h"
#include "platform/SystemCrypto.h"

namespace crypto {

namespace {

constexpr const char* kCipherFailure = "暗号の処理に失敗しました。";
constexpr std::size_t kAesBlock = 16;

void Require(bool condition) {
    if (!condition) throw ECryptoError(kCipherFailure);
}

void RequireAesKey(std::string_view key) {
    Require(key.size() == 16 || key.size() == 32);
}

TBytes AddPadding(std::string_view data) {
    // Always adds between 1 and 16 bytes, each equal to the count: 5 bytes of data get 11 bytes of
    // 0x0B, and 32 bytes get a whole extra block of sixteen 0x10 bytes.
    const std::size_t pad = kAesBlock - data.size() % kAesBlock;
    TBytes padded(data);
    padded.append(pad, static_cast<char>(pad));
    return padded;
}

TBytes RemovePadding(TBytes plain) {
    // An empty result reads as pad 0 and fails. Otherwise the last byte must be 1 to 16 and no
    // more than the length, and every one of the last pad bytes must equal it, so a trailing 03 03
    // 03 removes three bytes.
    const std::size_t pad = plain.empty() ? 0 : static_cast<unsigned char>(plain.back());
    Require(pad != 0 && pad <= kAesBlock && pad <= plain.size());
    for (std::size_t i = plain.size() - pad; i < plain.size(); ++i)
        Require(static_cast<unsigned char>(plain[i]) == pad);
    plain.resize(plain.size() - pad);
    return plain;
}

}  // namespace

TBytes Hash(THashKind kind, std::string_view bytes) {
    THash hash(kind);
    hash.Add(bytes);
    return hash.Finish();
}

TBytes Rc4(std::string_view key, std::string_view data) {
    Require(!key.empty() && key.size() <= 256);
    if (data.empty()) return {};
    return systemcrypto::Rc4(key, data);
}

TBytes AesCbcEncrypt(std::string_view key, std::string_view iv, std::string_view data,
                     bool padding) {
    RequireAesKey(key);
    Require(iv.size() == kAesBlock && (padding || data.size() % kAesBlock == 0));
    // Without padding, empty input gives empty output without calling the system cipher; with
    // padding, even empty data becomes one full block.
    if (!padding) return data.empty() ? TBytes{} : systemcrypto::AesCbc(key, iv, data, true);
    return systemcrypto::AesCbc(key, iv, AddPadding(data), true);
}

TBytes AesCbcDecrypt(std::string_view key, std::string_view iv, std::string_view data,
                     bool padding) {
    RequireAesKey(key);
    // Padded ciphertext cannot be empty, since padded encryption always yields at least one block;
    // unpadded empty data returns empty.
    Require(iv.size() == kAesBlock && data.size() % kAesBlock == 0 && !(padding && data.empty()));
    if (data.empty()) return {};
    TBytes plain = systemcrypto::AesCbc(key, iv, data, false);
    return padding ? RemovePadding(std::move(plain)) : plain;
}

TBytes AesEcbDecrypt(std::string_view key, std::string_view data) {
    RequireAesKey(key);
    Require(data.size() % kAesBlock == 0);
    if (data.empty()) return {};
    return systemcrypto::AesEcbDecrypt(key, data);
}

}  // namespace crypto

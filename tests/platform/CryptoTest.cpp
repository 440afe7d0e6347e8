// Known answers of the system's ciphers and hashes, so that the OpenSSL and
// the CNG builds are held to the same published results.

#include "platform/Crypto.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <string_view>
#include <utility>

#include "platform/Errors.h"

namespace {

using crypto::THashKind;

// Reads the text two digits at a time as one byte, so "0a" gives 10; an odd last digit is dropped
// by the i + 1 bound, and a pair that is not hexadecimal makes std::stoi throw.
std::string FromHex(std::string_view hex) {
    std::string bytes;
    for (std::size_t i = 0; i + 1 < hex.size(); i += 2)
        bytes.push_back(static_cast<char>(std::stoi(std::string(hex.substr(i, 2)), nullptr, 16)));
    return bytes;
}

// Writes each byte as its high then its low nibble in lower case, so 0xAB gives "ab", which is the
// case every expected value below uses.
std::string ToHex(std::string_view bytes) {
    static constexpr char kDigits[] = "0123456789abcdef";
    std::string hex;
    for (const char byte : bytes) {
        hex.push_back(kDigits[static_cast<unsigned char>(byte) >> 4]);
        hex.push_back(kDigits[static_cast<unsigned char>(byte) & 0xF]);
    }
    return hex;
}

std::string Pattern(std::size_t size) {
    std::string bytes(size, '\0');
    // A repeatable, non-constant byte sequence: i = 0 gives 7, i = 1 gives 38, i = 9 gives 286 &
    // 0xFF = 30.
    for (std::size_t i = 0; i < size; ++i) bytes[i] = static_cast<char>((i * 31 + 7) & 0xFF);
    return bytes;
}

// NIST SP 800-38A, appendix F: its keys, initialisation vector and first
// plaintext block.
const std::string kAes128Key = FromHex("2b7e151628aed2a6abf7158809cf4f3c");
const std::string kAes256Key =
    FromHex("603deb1015ca71be2b73aef0857d77811f352c073b6108d72d9810a30914dff4");
const std::string kIv = FromHex("000102030405060708090a0b0c0d0e0f");
const std::string kBlock = FromHex("6bc1bee22e409f96e93d7e117393172a");

// Compute is a callable rather than a stored value, so the work and any exception happen inside
// the test, under that entry's trace.
struct TKnownAnswer {
    const char* Name;
    std::function<std::string()> Compute;
    const char* Expected;  // hex
};

// Each lambda's result is turned into hex and compared with Expected; an empty Expected stands for
// an empty result.
const TKnownAnswer kKnownAnswers[] = {
    {"MD5 abc", [] { return crypto::Hash(THashKind::MD5, "abc"); },
     "900150983cd24fb0d6963f7d28e17f72"},
    {"SHA-256 abc", [] { return crypto::Hash(THashKind::SHA256, "abc"); },
     "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad"},
    {"SHA-384 abc", [] { return crypto::Hash(THashKind::SHA384, "abc"); },
     "cb00753f45a35e8bb5a03d699ac65007272c32ab0eded163"
     "1a8b605a43ff5bed8086072ba1e7cc2358baeca134c825a7"},
    {"SHA-512 abc", [] { return crypto::Hash(THashKind::SHA512, "abc"); },
     "ddaf35a193617abacc417349ae20413112e6fa4e89a97ea20a9eeee64b55d39a"
     "2192992a274fc1a836ba3c23a3feebbd454d4423643ce80e2a9ac94fa54ca49f"},
    {"MD5 empty", [] { return crypto::Hash(THashKind::MD5, ""); },
     "d41d8cd98f00b204e9800998ecf8427e"},
    {"RC4 Key/Plaintext", [] { return crypto::Rc4("Key", "Plaintext"); }, "bbf316e8d940af0ad3"},
    {"RC4 Secret/Attack at dawn", [] { return crypto::Rc4("Secret", "Attack at dawn"); },
     "45a01f645fc35b383552544b9bf5"},
    // RFC 6229: the key stream of a 40-bit key, as the oldest PDF encryption uses.
    {"RC4 40-bit key stream",
     [] { return crypto::Rc4(FromHex("0102030405"), std::string(16, '\0')); },
     "b2396305f03dc027ccc3524a0a1118a8"},
    {"RC4 128-bit key stream",
     [] { return crypto::Rc4(FromHex("0102030405060708090a0b0c0d0e0f10"), std::string(16, '\0')); },
     "9ac7cc9a609d1ef7b2932899cde41b97"},
    {"RC4 with the longest key", [] { return crypto::Rc4(std::string(256, 'k'), "abc"); },
     "0e80c3"},
    {"RC4 of nothing", [] { return crypto::Rc4("Key", ""); }, ""},
    {"RC4 decrypts what it encrypted",
     [] { return crypto::Rc4("Key", FromHex("bbf316e8d940af0ad3")); },
     "506c61696e74657874"},  // "Plaintext"
    {"AES-128-CBC encrypt F.2.1",
     [] { return crypto::AesCbcEncrypt(kAes128Key, kIv, kBlock, false); },
     "7649abac8119b246cee98e9b12e9197d"},
    {"AES-256-CBC encrypt F.2.5",
     [] { return crypto::AesCbcEncrypt(kAes256Key, kIv, kBlock, false); },
     "f58c4c04d6e5f1ba779eabfb5f7bfbd6"},
    {"AES-128-CBC decrypt F.2.2",
     [] {
         // Decrypting the ciphertext of the F.2.1 entry must give back kBlock, so the two
         // directions are checked against the same pair.
         return crypto::AesCbcDecrypt(kAes128Key, kIv, FromHex("7649abac8119b246cee98e9b12e9197d"),
                                      false);
     },
     "6bc1bee22e409f96e93d7e117393172a"},
    {"AES-256-CBC decrypt F.2.6",
     [] {
         return crypto::AesCbcDecrypt(kAes256Key, kIv, FromHex("f58c4c04d6e5f1ba779eabfb5f7bfbd6"),
                                      false);
     },
     "6bc1bee22e409f96e93d7e117393172a"},
    // With padding, a whole block of it follows the data; the first block is
    // still the known one.
    {"AES-128-CBC encrypt with padding, first block",
     [] { return crypto::AesCbcEncrypt(kAes128Key, kIv, kBlock, true).substr(0, 16); },
     "7649abac8119b246cee98e9b12e9197d"},
    {"AES-128-CBC padding block",
     [] {
         // Decrypting with padding off keeps the added block, and substr(16) drops the data block;
         // a 16-byte input gets a whole block of sixteen 0x10 bytes.
         const std::string sealed = crypto::AesCbcEncrypt(kAes128Key, kIv, kBlock, true);
         return crypto::AesCbcDecrypt(kAes128Key, kIv, sealed, false).substr(16);
     },
     "10101010101010101010101010101010"},
    {"AES-128-ECB decrypt F.1.2",
     [] { return crypto::AesEcbDecrypt(kAes128Key, FromHex("3ad77bb40d7a3660a89ecaf32466ef97")); },
     "6bc1bee22e409f96e93d7e117393172a"},
    {"AES-256-ECB decrypt F.1.6, two blocks",
     [] {
         // ECB treats each 16-byte block on its own, so two blocks in give the two plaintext
         // blocks joined.
         return crypto::AesEcbDecrypt(
             kAes256Key,
             FromHex("f3eed1bdb5d2a03c064b5a7e3db181f8591ccb10d410ed26dc5ba74a31362870"));
     },
     "6bc1bee22e409f96e93d7e117393172aae2d8a571e03ac9c9eb76fac45af8e51"},
};

TEST(Crypto, GivesThePublishedAnswers) {
    for (const TKnownAnswer& known : kKnownAnswers) {
        // EXPECT_EQ does not stop the loop, so one run reports every wrong answer, each labelled
        // by its trace.
        SCOPED_TRACE(known.Name);
        EXPECT_EQ(ToHex(known.Compute()), known.Expected);
    }
}

TEST(Crypto, AesCbcWithPaddingDecryptsWhatItEncrypted) {
    for (const std::string& key : {kAes128Key, kAes256Key}) {
        // Sizes on both sides of a block boundary and of zero.
        for (const std::size_t size : {0u, 1u, 15u, 16u, 17u, 100u}) {
            SCOPED_TRACE(std::to_string(key.size()) + "-byte key, " + std::to_string(size) +
                         " bytes");
            const std::string plain = Pattern(size);
            const std::string sealed = crypto::AesCbcEncrypt(key, kIv, plain, true);
            // Padding always adds between 1 and 16 bytes: 0 and 15 give 16, 16 and 17 give 32, 100
            // gives 7 blocks or 112.
            EXPECT_EQ(sealed.size(), (size / 16 + 1) * 16);
            EXPECT_EQ(crypto::AesCbcDecrypt(key, kIv, sealed, true), plain);
        }
    }
}

TEST(Crypto, WrongPaddingIsACryptoError) {
    // Last blocks whose padding is wrong, encrypted without padding so that
    // decrypting with it meets them.
    const char* const kBadLastBlocks[] = {
        "000102030405060708090a0b0c0d0e00",  // a pad of zero
        "000102030405060708090a0b0c0d0e11",  // longer than a block
        "000102030405060708090a0b0c0d0302",  // a pad byte that differs
        "00101010101010101010101010101010",  // a whole block of pad, its first byte wrong
        "000102030405060708090a0b0c0d0e0f",  // fifteen bytes of 0x0f expected
    };
    for (const char* hex : kBadLastBlocks) {
        SCOPED_TRACE(hex);
        // Encrypted without padding, this ciphertext decrypts to exactly the block above, so the
        // padding check meets its last byte as written.
        const std::string sealed = crypto::AesCbcEncrypt(kAes128Key, kIv, FromHex(hex), false);
        EXPECT_THROW(crypto::AesCbcDecrypt(kAes128Key, kIv, sealed, true), ECryptoError);
    }
}

TEST(Crypto, RefusesPartBlocksAndKeysOfTheWrongSize) {
    // Each call must throw ECryptoError: 15, 17, 31 and 20 bytes are not whole blocks, an empty
    // input with padding has no last block to hold the pad, and the key, vector and RC4 key have
    // sizes the ciphers refuse.
    const std::pair<const char*, std::function<void()>> kRefused[] = {
        {"CBC encrypt without padding",
         [] { crypto::AesCbcEncrypt(kAes128Key, kIv, Pattern(15), false); }},
        {"CBC decrypt without padding",
         [] { crypto::AesCbcDecrypt(kAes128Key, kIv, Pattern(17), false); }},
        {"CBC decrypt with padding",
         [] { crypto::AesCbcDecrypt(kAes256Key, kIv, Pattern(31), true); }},
        {"CBC decrypt of nothing with padding",
         [] { crypto::AesCbcDecrypt(kAes128Key, kIv, "", true); }},
        {"ECB decrypt", [] { crypto::AesEcbDecrypt(kAes128Key, Pattern(20)); }},
        {"a key of neither 16 nor 32 bytes",
         [] { crypto::AesCbcEncrypt(Pattern(20), kIv, Pattern(16), false); }},
        {"an initialisation vector that is not a block",
         [] { crypto::AesCbcDecrypt(kAes128Key, kIv.substr(0, 8), Pattern(16), false); }},
        {"an empty RC4 key", [] { crypto::Rc4("", "data"); }},
    };
    for (const auto& [name, call] : kRefused) {
        SCOPED_TRACE(name);
        // The call is made inside EXPECT_THROW, so a call that returns normally is reported under
        // its name and the loop goes on.
        EXPECT_THROW(call(), ECryptoError);
    }
}

TEST(Crypto, ErrorsCarryTheCipherMessage) {
    try {
        // Three bytes are not a block, so this call must throw; FAIL is reached only when it
        // returns.
        crypto::AesEcbDecrypt(kAes128Key, Pattern(3));
        FAIL() << "no error";
    } catch (const ECryptoError& error) {
        // The message is compared byte for byte, so both builds must give exactly this text.
        EXPECT_STREQ(error.what(), "暗号の処理に失敗しました。");
    }
}

TEST(Crypto, AHashFedInPiecesEqualsTheHashOfTheWhole) {
    const std::string whole = Pattern(1000);
    for (const THashKind kind :
         {THashKind::MD5, THashKind::SHA256, THashKind::SHA384, THashKind::SHA512}) {
        // The kind is cast to int so that the trace can print it.
        SCOPED_TRACE(static_cast<int>(kind));
        crypto::THash hash(kind);
        // Pieces that straddle the 64- and 128-byte blocks of the hashes, and
        // one that is empty.
        std::size_t at = 0;
        // The pieces add up to 456 bytes; the empty piece checks that adding nothing leaves the
        // state as it was.
        for (const std::size_t size : {0u, 1u, 63u, 65u, 127u, 200u}) {
            hash.Add(std::string_view(whole).substr(at, size));
            at += size;
        }
        // The remaining 544 bytes, so the pieces cover the whole 1000 exactly once.
        hash.Add(std::string_view(whole).substr(at));
        EXPECT_EQ(ToHex(hash.Finish()), ToHex(crypto::Hash(kind, whole)));
    }
}

TEST(Crypto, RandomBytesAreAsManyAsAskedAndDiffer) {
    // Size 0 must give an empty string, not an error.
    for (const std::size_t size : {0u, 1u, 32u, 5000u})
        EXPECT_EQ(crypto::RandomBytes(size).size(), size);
    // Two 32-byte draws alike would be a broken source, not chance.
    EXPECT_NE(crypto::RandomBytes(32), crypto::RandomBytes(32));
}

}  // namespace

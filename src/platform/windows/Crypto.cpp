// The ciphers and hashes through Windows' Cryptography API: Next Generation.

#include "platform/Crypto.h"

#include <windows.h>
// windows.h first: bcrypt.h relies on its types.
#include <bcrypt.h>

#include <algorithm>
#include <limits>
#include <memory>
#include <type_traits>

#include "platform/Errors.h"
#include "platform/SystemCrypto.h"

namespace crypto {

namespace {

constexpr const char* kCipherFailure = "暗号の処理に失敗しました。";

void Check(NTSTATUS status) {
    if (!BCRYPT_SUCCESS(status)) throw ECryptoError(kCipherFailure);
}

// CNG counts bytes in a ULONG.
ULONG Count(std::size_t size) {
    if (size > std::numeric_limits<ULONG>::max()) throw ECryptoError(kCipherFailure);
    return static_cast<ULONG>(size);
}

// CNG takes its input through non-const pointers; it does not write to them.
PUCHAR In(std::string_view bytes) {
    return reinterpret_cast<PUCHAR>(const_cast<char*>(bytes.data()));
}

PUCHAR Out(TBytes& bytes) {
    return reinterpret_cast<PUCHAR>(bytes.data());
}

struct TAlgorithmClose {
    void operator()(BCRYPT_ALG_HANDLE handle) const { ::BCryptCloseAlgorithmProvider(handle, 0); }
};
struct TKeyDestroy {
    void operator()(BCRYPT_KEY_HANDLE handle) const { ::BCryptDestroyKey(handle); }
};
struct THashDestroy {
    void operator()(BCRYPT_HASH_HANDLE handle) const { ::BCryptDestroyHash(handle); }
};

using TAlgorithm = std::unique_ptr<std::remove_pointer_t<BCRYPT_ALG_HANDLE>, TAlgorithmClose>;
using TKey = std::unique_ptr<std::remove_pointer_t<BCRYPT_KEY_HANDLE>, TKeyDestroy>;
using THashHandle = std::unique_ptr<std::remove_pointer_t<BCRYPT_HASH_HANDLE>, THashDestroy>;

// `chainingMode` is set on the provider before anyone shares it: a provider
// handle may serve several threads at once as long as nothing changes it.
TAlgorithm OpenAlgorithm(LPCWSTR name, LPCWSTR chainingMode = nullptr) {
    BCRYPT_ALG_HANDLE handle = nullptr;
    Check(::BCryptOpenAlgorithmProvider(&handle, name, nullptr, 0));
    TAlgorithm algorithm(handle);
    if (chainingMode != nullptr) {
        const auto size = static_cast<ULONG>((::lstrlenW(chainingMode) + 1) * sizeof(WCHAR));
        Check(::BCryptSetProperty(handle, BCRYPT_CHAINING_MODE,
                                  reinterpret_cast<PUCHAR>(const_cast<LPWSTR>(chainingMode)), size,
                                  0));
    }
    return algorithm;
}

// Opening a provider is the slow step of CNG; each is opened once, the first
// time it is asked for, and kept for the life of the process. A failure to
// open leaves the static unset, so the next call tries again.
BCRYPT_ALG_HANDLE HashAlgorithm(THashKind kind) {
    switch (kind) {
        case THashKind::MD5: {
            static const TAlgorithm md5 = OpenAlgorithm(BCRYPT_MD5_ALGORITHM);
            return md5.get();
        }
        case THashKind::SHA256: {
            static const TAlgorithm sha256 = OpenAlgorithm(BCRYPT_SHA256_ALGORITHM);
            return sha256.get();
        }
        case THashKind::SHA384: {
            static const TAlgorithm sha384 = OpenAlgorithm(BCRYPT_SHA384_ALGORITHM);
            return sha384.get();
        }
        case THashKind::SHA512: {
            static const TAlgorithm sha512 = OpenAlgorithm(BCRYPT_SHA512_ALGORITHM);
            return sha512.get();
        }
    }
    throw ECryptoError(kCipherFailure);
}

BCRYPT_ALG_HANDLE AesCbcAlgorithm() {
    static const TAlgorithm aes = OpenAlgorithm(BCRYPT_AES_ALGORITHM, BCRYPT_CHAIN_MODE_CBC);
    return aes.get();
}

BCRYPT_ALG_HANDLE AesEcbAlgorithm() {
    static const TAlgorithm aes = OpenAlgorithm(BCRYPT_AES_ALGORITHM, BCRYPT_CHAIN_MODE_ECB);
    return aes.get();
}

// Null where CNG has no RC4 (Wine has none).
BCRYPT_ALG_HANDLE Rc4Algorithm() {
    static const TAlgorithm rc4 = [] {
        BCRYPT_ALG_HANDLE handle = nullptr;
        if (!BCRYPT_SUCCESS(
                ::BCryptOpenAlgorithmProvider(&handle, BCRYPT_RC4_ALGORITHM, nullptr, 0)))
            handle = nullptr;
        return TAlgorithm(handle);
    }();
    return rc4.get();
}

// CNG's RC4 takes keys of at most 512 bits.
constexpr std::size_t kCngRc4MaxKey = 64;

// advapi32's RtlEncryptDecryptRC4 (exported as SystemFunction032), for the
// RC4 that CNG cannot do: every Windows has it, it takes any key length, and
// Wine implements it where its CNG lacks RC4.
struct TRc4String {
    ULONG Length;
    ULONG MaximumLength;
    PUCHAR Buffer;
};
using TRc4Function = NTSTATUS(WINAPI*)(TRc4String* data, const TRc4String* key);

TBytes Rc4ThroughAdvapi(std::string_view key, std::string_view data) {
    static const auto rc4 = [] {
        const HMODULE advapi = ::LoadLibraryW(L"advapi32.dll");
        return advapi == nullptr ? nullptr
                                 : reinterpret_cast<TRc4Function>(reinterpret_cast<void*>(
                                       ::GetProcAddress(advapi, "SystemFunction032")));
    }();
    if (rc4 == nullptr) throw ECryptoError(kCipherFailure);
    TBytes out(data);
    if (out.empty()) return out;
    TRc4String text{Count(out.size()), Count(out.size()), Out(out)};
    const TRc4String secret{Count(key.size()), Count(key.size()), In(key)};
    Check(rc4(&text, &secret));
    return out;
}

TKey MakeKey(BCRYPT_ALG_HANDLE algorithm, std::string_view secret) {
    BCRYPT_KEY_HANDLE handle = nullptr;
    // No key object buffer: CNG allocates its own.
    Check(::BCryptGenerateSymmetricKey(algorithm, &handle, nullptr, 0, In(secret),
                                       Count(secret.size()), 0));
    return TKey(handle);
}

// One whole encryption or decryption of `data` (never empty), in place in
// the result, without padding: the shared layer pads and checks padding.
// `iv` is copied: CNG writes the chaining value back into the buffer it is given.
TBytes Run(BCRYPT_ALG_HANDLE algorithm, std::string_view key, std::string_view iv,
           std::string_view data, bool encrypt) {
    const TKey handle = MakeKey(algorithm, key);
    TBytes chain(iv);
    PUCHAR chainBytes = chain.empty() ? nullptr : Out(chain);
    const ULONG chainSize = Count(chain.size());
    TBytes out(data);
    ULONG written = 0;
    const ULONG inputSize = Count(data.size());
    const ULONG outputSize = Count(out.size());
    if (encrypt)
        Check(::BCryptEncrypt(handle.get(), Out(out), inputSize, nullptr, chainBytes, chainSize,
                              Out(out), outputSize, &written, 0));
    else
        Check(::BCryptDecrypt(handle.get(), Out(out), inputSize, nullptr, chainBytes, chainSize,
                              Out(out), outputSize, &written, 0));
    out.resize(written);
    return out;
}

}  // namespace

struct THash::TState {
    THashHandle Handle;
    ULONG Size = 0;
};

THash::THash(THashKind kind) : State_(std::make_unique<TState>()) {
    const BCRYPT_ALG_HANDLE algorithm = HashAlgorithm(kind);
    DWORD size = 0;
    ULONG got = 0;
    Check(::BCryptGetProperty(algorithm, BCRYPT_HASH_LENGTH, reinterpret_cast<PUCHAR>(&size),
                              sizeof(size), &got, 0));
    State_->Size = size;
    BCRYPT_HASH_HANDLE handle = nullptr;
    // No hash object buffer: CNG allocates its own.
    Check(::BCryptCreateHash(algorithm, &handle, nullptr, 0, nullptr, 0, 0));
    State_->Handle.reset(handle);
}

THash::~THash() = default;

void THash::Add(std::string_view bytes) {
    // In pieces that a ULONG can count.
    constexpr std::size_t kPiece = std::numeric_limits<ULONG>::max();
    do {
        const std::string_view piece = bytes.substr(0, kPiece);
        Check(
            ::BCryptHashData(State_->Handle.get(), In(piece), static_cast<ULONG>(piece.size()), 0));
        bytes.remove_prefix(piece.size());
    } while (!bytes.empty());
}

TBytes THash::Finish() {
    TBytes digest(State_->Size, '\0');
    Check(::BCryptFinishHash(State_->Handle.get(), Out(digest), State_->Size, 0));
    return digest;
}

TBytes RandomBytes(std::size_t count) {
    TBytes bytes(count, '\0');
    constexpr std::size_t kPiece = std::numeric_limits<ULONG>::max();
    for (std::size_t done = 0; done < count;) {
        const std::size_t piece = std::min(count - done, kPiece);
        Check(::BCryptGenRandom(nullptr, Out(bytes) + done, static_cast<ULONG>(piece),
                                BCRYPT_USE_SYSTEM_PREFERRED_RNG));
        done += piece;
    }
    return bytes;
}

}  // namespace crypto

namespace systemcrypto {

using crypto::TBytes;

TBytes Rc4(std::string_view key, std::string_view data) {
    const BCRYPT_ALG_HANDLE algorithm = crypto::Rc4Algorithm();
    if (algorithm == nullptr || key.size() > crypto::kCngRc4MaxKey)
        return crypto::Rc4ThroughAdvapi(key, data);
    return crypto::Run(algorithm, key, {}, data, true);
}

TBytes AesCbc(std::string_view key, std::string_view iv, std::string_view data, bool encrypt) {
    return crypto::Run(crypto::AesCbcAlgorithm(), key, iv, data, encrypt);
}

TBytes AesEcbDecrypt(std::string_view key, std::string_view data) {
    return crypto::Run(crypto::AesEcbAlgorithm(), key, {}, data, false);
}

}  // namespace systemcrypto

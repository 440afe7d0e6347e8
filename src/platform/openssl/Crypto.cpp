// The ciphers and hashes through OpenSSL's EVP interfaces. libcrypto is
// loaded the first time a protected file needs it: mapping it costs every
// run more memory than the rest of a small run's fixed part, and most files
// are not protected.

#include "platform/Crypto.h"

#include <dlfcn.h>
#include <openssl/crypto.h>
#include <openssl/evp.h>
#include <openssl/provider.h>
#include <openssl/rand.h>

#include <memory>

#include "platform/Errors.h"
#include "platform/SystemCrypto.h"

namespace crypto {

namespace {

constexpr const char* kCipherFailure = "暗号の処理に失敗しました。";

// The functions used, each taken from the library by its own name.
#define PDFEX_LIBCRYPTO_FUNCTIONS(X) \
    X(EVP_CIPHER_CTX_new)            \
    X(EVP_CIPHER_CTX_free)           \
    X(EVP_CIPHER_CTX_set_key_length) \
    X(EVP_CIPHER_CTX_set_padding)    \
    X(EVP_CipherInit_ex)             \
    X(EVP_CipherUpdate)              \
    X(EVP_CipherFinal_ex)            \
    X(EVP_CIPHER_fetch)              \
    X(EVP_CIPHER_free)               \
    X(EVP_MD_CTX_new)                \
    X(EVP_MD_CTX_free)               \
    X(EVP_DigestInit_ex)             \
    X(EVP_DigestUpdate)              \
    X(EVP_DigestFinal_ex)            \
    X(RAND_bytes)                    \
    X(OSSL_PROVIDER_load)            \
    X(OPENSSL_init_crypto)           \
    X(EVP_MD_fetch)

struct TLibCrypto {
#define PDFEX_DECLARE(name) decltype(&::name) name = nullptr;
    PDFEX_LIBCRYPTO_FUNCTIONS(PDFEX_DECLARE)
#undef PDFEX_DECLARE
    // Fetched once: OpenSSL 3 looks an algorithm up again on every use of
    // its by-name shortcuts, which the thousands of rounds of a revision 6
    // key would pay each time.
    EVP_CIPHER* Aes128Cbc = nullptr;
    EVP_CIPHER* Aes256Cbc = nullptr;
    EVP_CIPHER* Aes128Ecb = nullptr;
    EVP_CIPHER* Aes256Ecb = nullptr;
    EVP_MD* Md5 = nullptr;
    EVP_MD* Sha256 = nullptr;
    EVP_MD* Sha384 = nullptr;
    EVP_MD* Sha512 = nullptr;
};

TLibCrypto LoadLibCrypto() {
    // Never closed: the library stays for the rest of the process.
    void* const library = dlopen("libcrypto.so.3", RTLD_NOW | RTLD_LOCAL);
    if (library == nullptr) throw ECryptoError(kCipherFailure);
    TLibCrypto functions;
#define PDFEX_LOAD(name)                                                         \
    functions.name = reinterpret_cast<decltype(&::name)>(dlsym(library, #name)); \
    if (functions.name == nullptr) throw ECryptoError(kCipherFailure);
    PDFEX_LIBCRYPTO_FUNCTIONS(PDFEX_LOAD)
#undef PDFEX_LOAD
    // The system's OpenSSL configuration has nothing to give this program.
    functions.OPENSSL_init_crypto(OPENSSL_INIT_NO_LOAD_CONFIG, nullptr);
    auto cipher = [&](const char* name) {
        EVP_CIPHER* found = functions.EVP_CIPHER_fetch(nullptr, name, nullptr);
        if (found == nullptr) throw ECryptoError(kCipherFailure);
        return found;
    };
    auto digest = [&](const char* name) {
        EVP_MD* found = functions.EVP_MD_fetch(nullptr, name, nullptr);
        if (found == nullptr) throw ECryptoError(kCipherFailure);
        return found;
    };
    functions.Aes128Cbc = cipher("AES-128-CBC");
    functions.Aes256Cbc = cipher("AES-256-CBC");
    functions.Aes128Ecb = cipher("AES-128-ECB");
    functions.Aes256Ecb = cipher("AES-256-ECB");
    functions.Md5 = digest("MD5");
    functions.Sha256 = digest("SHA256");
    functions.Sha384 = digest("SHA384");
    functions.Sha512 = digest("SHA512");
    return functions;
}

const TLibCrypto& Lib() {
    static const TLibCrypto functions = LoadLibCrypto();
    return functions;
}

struct TCipherContextFree {
    void operator()(EVP_CIPHER_CTX* context) const { Lib().EVP_CIPHER_CTX_free(context); }
};
struct TDigestContextFree {
    void operator()(EVP_MD_CTX* context) const { Lib().EVP_MD_CTX_free(context); }
};
struct TCipherFree {
    void operator()(EVP_CIPHER* cipher) const { Lib().EVP_CIPHER_free(cipher); }
};

const unsigned char* Bytes(std::string_view text) {
    return reinterpret_cast<const unsigned char*>(text.data());
}

// RC4 lives in OpenSSL 3's legacy provider; it is loaded once, beside the
// default one, the first time RC4 is asked for.
EVP_CIPHER* FetchRc4() {
    static OSSL_PROVIDER* const legacy = Lib().OSSL_PROVIDER_load(nullptr, "legacy");
    static OSSL_PROVIDER* const standard = Lib().OSSL_PROVIDER_load(nullptr, "default");
    (void)legacy;
    (void)standard;
    return Lib().EVP_CIPHER_fetch(nullptr, "RC4", nullptr);
}

// One whole run of a cipher over `data`, without padding (the shared layer
// pads and checks padding).
TBytes Run(const EVP_CIPHER* cipher, std::string_view key, std::string_view iv,
           std::string_view data, bool encrypt) {
    const std::unique_ptr<EVP_CIPHER_CTX, TCipherContextFree> context(Lib().EVP_CIPHER_CTX_new());
    if (!context) throw ECryptoError(kCipherFailure);
    if (Lib().EVP_CipherInit_ex(context.get(), cipher, nullptr, nullptr, nullptr,
                                encrypt ? 1 : 0) != 1 ||
        Lib().EVP_CIPHER_CTX_set_key_length(context.get(), static_cast<int>(key.size())) != 1 ||
        Lib().EVP_CipherInit_ex(context.get(), nullptr, nullptr, Bytes(key),
                                iv.empty() ? nullptr : Bytes(iv), encrypt ? 1 : 0) != 1)
        throw ECryptoError(kCipherFailure);
    Lib().EVP_CIPHER_CTX_set_padding(context.get(), 0);
    TBytes out(data.size() + 32, '\0');
    int written = 0;
    int last = 0;
    auto* target = reinterpret_cast<unsigned char*>(out.data());
    if (Lib().EVP_CipherUpdate(context.get(), target, &written, Bytes(data),
                               static_cast<int>(data.size())) != 1 ||
        Lib().EVP_CipherFinal_ex(context.get(), target + written, &last) != 1)
        throw ECryptoError(kCipherFailure);
    out.resize(static_cast<std::size_t>(written + last));
    return out;
}

const EVP_MD* Digest(THashKind kind) {
    switch (kind) {
        case THashKind::MD5:
            return Lib().Md5;
        case THashKind::SHA256:
            return Lib().Sha256;
        case THashKind::SHA384:
            return Lib().Sha384;
        case THashKind::SHA512:
            return Lib().Sha512;
    }
    return Lib().Sha256;
}

}  // namespace

struct THash::TState {
    std::unique_ptr<EVP_MD_CTX, TDigestContextFree> Context{Lib().EVP_MD_CTX_new()};
};

THash::THash(THashKind kind) : State_(std::make_unique<TState>()) {
    if (!State_->Context ||
        Lib().EVP_DigestInit_ex(State_->Context.get(), Digest(kind), nullptr) != 1)
        throw ECryptoError(kCipherFailure);
}

THash::~THash() = default;

void THash::Add(std::string_view bytes) {
    if (Lib().EVP_DigestUpdate(State_->Context.get(), bytes.data(), bytes.size()) != 1)
        throw ECryptoError(kCipherFailure);
}

TBytes THash::Finish() {
    TBytes digest(EVP_MAX_MD_SIZE, '\0');
    unsigned int size = 0;
    if (Lib().EVP_DigestFinal_ex(State_->Context.get(),
                                 reinterpret_cast<unsigned char*>(digest.data()), &size) != 1)
        throw ECryptoError(kCipherFailure);
    digest.resize(size);
    return digest;
}

TBytes RandomBytes(std::size_t count) {
    TBytes bytes(count, '\0');
    if (count > 0 && Lib().RAND_bytes(reinterpret_cast<unsigned char*>(bytes.data()),
                                      static_cast<int>(count)) != 1)
        throw ECryptoError(kCipherFailure);
    return bytes;
}

}  // namespace crypto

namespace systemcrypto {

using crypto::TBytes;

TBytes Rc4(std::string_view key, std::string_view data) {
    const std::unique_ptr<EVP_CIPHER, crypto::TCipherFree> cipher(crypto::FetchRc4());
    if (!cipher) throw ECryptoError(crypto::kCipherFailure);
    return crypto::Run(cipher.get(), key, {}, data, true);
}

TBytes AesCbc(std::string_view key, std::string_view iv, std::string_view data, bool encrypt) {
    const auto& lib = crypto::Lib();
    return crypto::Run(key.size() == 16 ? lib.Aes128Cbc : lib.Aes256Cbc, key, iv, data, encrypt);
}

TBytes AesEcbDecrypt(std::string_view key, std::string_view data) {
    const auto& lib = crypto::Lib();
    return crypto::Run(key.size() == 16 ? lib.Aes128Ecb : lib.Aes256Ecb, key, {}, data, false);
}

}  // namespace systemcrypto

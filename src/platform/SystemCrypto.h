#pragma once
// The block and stream ciphers under platform/Crypto.h, one implementation
// per system library (openssl/Crypto.cpp, windows/Crypto.cpp). The checks of
// keys, vectors and lengths and the PKCS#7 padding are shared
// (platform/Crypto.cpp): what reaches here is always whole blocks and keys
// of the sizes the ciphers take. Only the platform layer includes this
// header.

#include <string_view>

#include "platform/Crypto.h"

namespace systemcrypto {

// RC4 with a key of 1 to 256 bytes.
crypto::TBytes Rc4(std::string_view key, std::string_view data);
// AES-CBC without padding: a 16- or 32-byte key, a 16-byte vector, whole blocks.
crypto::TBytes AesCbc(std::string_view key, std::string_view iv, std::string_view data,
                      bool encrypt);
// AES-ECB decryption without padding: whole blocks.
crypto::TBytes AesEcbDecrypt(std::string_view key, std::string_view data);

}  // namespace systemcrypto

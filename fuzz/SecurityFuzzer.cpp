// Opens any bytes as the standard security handler of an encrypted file, as
// the analyst does with a trailer's /Encrypt and /ID, then decrypts,
// encrypts and re-encrypts data with the key it finds. The input is PDF
// values, each optional:
//
//   <<encryption dictionary>> (first /ID) (password) number generation
//   data...
//
// after the generation one byte of white space, then the data to the end.
//
// Contract: nothing escapes but the system's own error types; decryption
// raises nothing but ECryptoError; whatever is encrypted decrypts back to
// itself; re-encryption keeps the length and, for data that was encrypted
// for one object, gives the same plain data for the other. No crash, no
// sanitizer report, no hang.

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <optional>
#include <string>
#include <string_view>

#include "analysis/PDFModel.h"
#include "analysis/Security.h"
#include "platform/Errors.h"

namespace {

std::optional<TPdfValue> NextValue(TPdfParser& parser) {
    TPdfValue value;
    if (parser.Next(value) != TPdfParser::TStep::Value) return std::nullopt;
    return value;
}

std::string StringBytes(const std::optional<TPdfValue>& value) {
    return value && value->Is(TPdfKind::String) ? DecodeStringBytes(value->Text) : std::string();
}

std::int32_t IntegerOr(const std::optional<TPdfValue>& value, std::int32_t otherwise) {
    if (!value || !value->Is(TPdfKind::Atom)) return otherwise;
    return value->Integer().value_or(otherwise);
}

// Decryption of `data`, or nothing when the cipher refuses it.
std::optional<std::string> TryDecrypt(const TSecurityHandler& handler, TCryptMethod method,
                                      std::string_view data, std::int32_t number,
                                      std::int32_t generation) {
    try {
        return handler.Decrypt(method, data, number, generation);
    } catch (const ECryptoError&) {
        return std::nullopt;
    }
}

void Exercise(const TSecurityHandler& handler, TCryptMethod method, std::string_view data,
              std::int32_t number, std::int32_t generation) {
    const std::optional<std::string> plain = TryDecrypt(handler, method, data, number, generation);

    // What is encrypted comes back, under this object and under another.
    const std::int32_t other = number == 1 ? 2 : 1;
    const std::string encrypted = handler.Encrypt(method, data, number, generation);
    if (TryDecrypt(handler, method, encrypted, number, generation) != std::string(data))
        std::abort();
    const std::string moved = handler.Reencrypt(method, encrypted, number, generation, other, 0);
    if (moved.size() != encrypted.size()) std::abort();
    if (TryDecrypt(handler, method, moved, other, 0) != std::string(data)) std::abort();

    // Data as found in a file: re-encrypted it keeps its length and, when it
    // decrypted, its plain text.
    const std::string found = handler.Reencrypt(method, data, number, generation, other, 0);
    if (found.size() != data.size()) std::abort();
    if (plain && TryDecrypt(handler, method, found, other, 0) != plain) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    TPdfParser parser(text);
    const std::optional<TPdfValue> dictionary = NextValue(parser);
    if (!dictionary || !dictionary->Is(TPdfKind::Dictionary)) return 0;
    const std::string firstId = StringBytes(NextValue(parser));
    const std::string password = StringBytes(NextValue(parser));
    const std::int32_t number = IntegerOr(NextValue(parser), 1);
    const std::int32_t generation = IntegerOr(NextValue(parser), 0);
    const std::size_t dataStart = std::min(parser.Position() + 1, size);
    const std::string_view payload = text.substr(dataStart);

    try {
        TSecurityHandler handler(*dictionary, firstId);
        (void)PermissionWords(handler.Permissions());
        (void)handler.MethodName();
        if (!handler.Authenticate(password) && !handler.Authenticate("")) return 0;
        if (!handler.Unlocked()) std::abort();
        (void)handler.MayDeletePages();

        const TPdfValue plainStream = TPdfValue::MakeDictionary();
        Exercise(handler, handler.StringMethod(), payload, number, generation);
        Exercise(handler, handler.StreamMethod(plainStream), payload, number, generation);
        Exercise(handler, handler.StreamMethod(*dictionary), payload, number, generation);
    } catch (const ECryptoError&) {
        std::abort();  // encryption and re-encryption take any data
    } catch (const Exception&) {
        return 0;  // a refused dictionary
    }
    return 0;
}

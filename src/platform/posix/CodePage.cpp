// Code-page conversion on POSIX: glibc iconv with CP932.

#include "platform/CodePage.h"

#include <iconv.h>

#include <cerrno>
#include <vector>

#include "platform/CodePageUnits.h"

namespace {

// One iconv conversion descriptor, closed when it goes out of scope.
class Converter {
  public:
    Converter(const char* to, const char* from) : cd_(iconv_open(to, from)) {}
    ~Converter() {
        if (valid()) iconv_close(cd_);
    }
    Converter(const Converter&) = delete;
    Converter& operator=(const Converter&) = delete;
    bool valid() const { return cd_ != reinterpret_cast<iconv_t>(-1); }

    // Converts input; an input unit that cannot be converted (of as many
    // bytes as unitSize gives for the rest of the input) becomes the
    // replacement bytes.
    template <typename UnitSize>
    std::string convert(std::string_view input, UnitSize unitSize, std::string_view replacement) {
        std::string result;
        if (!valid()) return result;
        std::vector<char> out(input.size() * 4 + 16);
        char* in = const_cast<char*>(input.data());
        std::size_t inLeft = input.size();
        while (inLeft > 0) {
            char* outPtr = out.data();
            std::size_t outLeft = out.size();
            const std::size_t rc = iconv(cd_, &in, &inLeft, &outPtr, &outLeft);
            result.append(out.data(), static_cast<std::size_t>(outPtr - out.data()));
            if (rc != static_cast<std::size_t>(-1)) break;
            if (errno == E2BIG) continue;
            // EILSEQ or EINVAL: replace one unit and go on after it.
            result.append(replacement);
            const std::size_t skip = std::min(unitSize(std::string_view(in, inLeft)), inLeft);
            in += skip;
            inLeft -= skip;
            iconv(cd_, nullptr, nullptr, nullptr, nullptr);
        }
        char* outPtr = out.data();
        std::size_t outLeft = out.size();
        iconv(cd_, nullptr, nullptr, &outPtr, &outLeft);
        result.append(out.data(), static_cast<std::size_t>(outPtr - out.data()));
        return result;
    }

  private:
    iconv_t cd_;
};

std::string ToBigEndianBytes(std::u16string_view text) {
    std::string bytes;
    bytes.reserve(text.size() * 2);
    for (const char16_t unit : text) {
        bytes.push_back(static_cast<char>(unit >> 8));
        bytes.push_back(static_cast<char>(unit & 0xFF));
    }
    return bytes;
}

// Units of a fixed size.
auto FixedUnit(std::size_t size) {
    return [size](std::string_view) { return size; };
}

bool IsSurrogate(char16_t unit) {
    return unit >= 0xD800 && unit <= 0xDFFF;
}

}  // namespace

std::u16string LocalToUtf16(std::string_view local) {
    Converter converter("UTF-16BE", "CP932");
    return BigEndianBytesToUnits(converter.convert(local, FixedUnit(1), std::string("\0?", 2)));
}

std::string Utf16ToLocal(std::u16string_view text) {
    // Code units are converted one at a time: surrogates are never joined.
    Converter converter("CP932", "UTF-16BE");
    std::string result;
    for (const char16_t unit : text) {
        if (IsSurrogate(unit)) {
            result.push_back('?');
            continue;
        }
        result +=
            converter.convert(ToBigEndianBytes(std::u16string_view(&unit, 1)), FixedUnit(2), "?");
    }
    return result;
}

std::string UnicodeCharToLocalText(char16_t unit) {
    return Utf16ToLocal(std::u16string_view(&unit, 1));
}

std::string LocalToUtf8(std::string_view local) {
    Converter converter("UTF-8", "CP932");
    return converter.convert(local, FixedUnit(1), "?");
}

std::string Utf8ToLocal(std::string_view utf8) {
    // A character the code page lacks is one "?", however many bytes it has.
    Converter converter("CP932", "UTF-8");
    return converter.convert(utf8, Utf8UnitSize, "?");
}

std::u16string Utf8ToUtf16(std::string_view utf8) {
    Converter converter("UTF-16BE", "UTF-8");
    return BigEndianBytesToUnits(converter.convert(utf8, Utf8UnitSize, "\xFF\xFD"));
}

std::string Utf16ToUtf8(std::u16string_view text) {
    // A lone surrogate is one unit of two bytes; a pair is taken whole.
    Converter converter("UTF-8", "UTF-16BE");
    return converter.convert(ToBigEndianBytes(text), FixedUnit(2), "\xEF\xBF\xBD");
}

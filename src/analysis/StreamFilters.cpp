// zlib inflates; the other filters are short enough to decode here.

#include "analysis/StreamFilters.h"

#include <cstdint>
#include <utility>

#include "analysis/Flate.h"
#include "platform/Errors.h"

namespace {

// A missing key and a value that is not an integer both give the fallback, so defaults such as
// /Columns 1 apply either way.
std::int32_t Parameter(const TPdfValue& parameters, std::string_view key, std::int32_t fallback) {
    const TPdfValue* value = parameters.Find(key);
    const auto integer = value != nullptr ? value->Integer() : std::nullopt;
    return integer ? *integer : fallback;
}

// The predictor named in the parameters undone; none for one not known.
std::optional<std::string> UndoPredictor(std::string data, const TPdfValue& parameters) {
    // Predictor 1 means no prediction and 2 the TIFF predictor; 10 to 15 are all handed to
    // UndoPngRows with the same arguments.
    const std::int32_t predictor = Parameter(parameters, "/Predictor", 1);
    if (predictor == 1) return data;
    if (predictor == 2)
        return UndoTiffRows(data, Parameter(parameters, "/Colors", 1),
                            Parameter(parameters, "/BitsPerComponent", 8),
                            Parameter(parameters, "/Columns", 1));
    // Any other value (0, 3 to 9, above 15) fails the decode instead of passing on predicted
    // bytes.
    if (predictor < 10 || predictor > 15) return std::nullopt;
    return UndoPngRows(data, Parameter(parameters, "/Colors", 1),
                       Parameter(parameters, "/BitsPerComponent", 8),
                       Parameter(parameters, "/Columns", 1));
}

// Hex digits of either case pair into bytes; white space is skipped, and '>' ends the data
// wherever it appears.
std::optional<std::string> DecodeAsciiHex(std::string_view data) {
    std::string out;
    int high = -1;
    for (const char c : data) {
        if (c == '>') break;
        int value;
        if (c >= '0' && c <= '9') {
            value = c - '0';
        } else if (c >= 'a' && c <= 'f') {
            value = c - 'a' + 10;
        } else if (c >= 'A' && c <= 'F') {
            value = c - 'A' + 10;
        } else if (IsPdfSpace(static_cast<unsigned char>(c))) {
            continue;
        } else {
            // Any other character means the data is damaged.
            return std::nullopt;
        }
        if (high < 0) {
            high = value;
        } else {
            out.push_back(static_cast<char>(high * 16 + value));
            high = -1;
        }
    }
    // An odd last digit counts as followed by 0: "4A7>" gives the bytes 0x4A and 0x70.
    if (high >= 0) out.push_back(static_cast<char>(high * 16));
    return out;
}

// Each five characters from '!' to 'u' are base-85 digits giving four bytes, most significant
// first; '~' starts the end marker.
std::optional<std::string> DecodeAscii85(std::string_view data) {
    std::string out;
    std::uint32_t group = 0;
    int count = 0;
    for (std::size_t i = 0; i < data.size(); ++i) {
        const char c = data[i];
        if (c == '~') break;
        if (IsPdfSpace(static_cast<unsigned char>(c))) continue;
        // 'z' stands for four zero bytes only between groups; inside a group it fails the range
        // check below.
        if (c == 'z' && count == 0) {
            out.append(4, '\0');
            continue;
        }
        if (c < '!' || c > 'u') return std::nullopt;
        group = group * 85 + static_cast<std::uint32_t>(c - '!');
        if (++count == 5) {
            for (int shift = 24; shift >= 0; shift -= 8)
                out.push_back(static_cast<char>((group >> shift) & 0xFF));
            group = 0;
            count = 0;
        }
    }
    // A last group of a single character cannot give a byte, so the data is damaged.
    if (count == 1) return std::nullopt;
    if (count > 1) {
        // A short group is padded with 'u' digits (84) and gives count - 1 bytes: three characters
        // give two bytes.
        for (int k = count; k < 5; ++k) group = group * 85 + 84;
        for (int k = 0; k < count - 1; ++k)
            out.push_back(static_cast<char>((group >> (24 - 8 * k)) & 0xFF));
    }
    return out;
}

// A length byte L below 128 copies the next L + 1 bytes, one above 128 repeats the next byte 257 -
// L times, and 128 ends the data; 0xFE 'a' gives "aaa".
std::optional<std::string> DecodeRunLength(std::string_view data, std::size_t limit) {
    std::string out;
    for (std::size_t i = 0; i < data.size();) {
        const auto length = static_cast<std::uint8_t>(data[i++]);
        if (length == 128) break;
        if (length < 128) {
            // A literal run cut short by the end of the data copies what is there.
            const std::size_t count = std::min<std::size_t>(length + 1u, data.size() - i);
            out.append(data.substr(i, count));
            i += count;
        } else if (i < data.size()) {
            out.append(257u - length, data[i++]);
        }
        // Checked after each run, which adds at most 128 bytes, so repeats cannot run far past the
        // limit.
        if (out.size() > limit) return std::nullopt;
    }
    return out;
}

// The variable-width codes of LZW, 9 to 12 bits, with the early change of
// the code width that PDF uses unless /EarlyChange says 0.
std::optional<std::string> DecodeLzw(std::string_view data, bool earlyChange, std::size_t limit) {
    // Codes 0 to 255 are single bytes, 256 clears the table, 257 ends the data, and new entries
    // start at 258.
    std::vector<std::string> table;
    auto reset = [&table] {
        table.assign(258, std::string());
        for (int c = 0; c < 256; ++c)
            table[static_cast<std::size_t>(c)].assign(1, static_cast<char>(c));
    };
    reset();
    std::string out;
    std::uint32_t buffer = 0;
    int bits = 0;
    int width = 9;
    std::string previous;
    for (const char byte : data) {
        // Fewer than width bits are pending before each byte is added, so at most 19 bits matter
        // and the 32-bit buffer holds them.
        buffer = (buffer << 8) | static_cast<std::uint8_t>(byte);
        bits += 8;
        while (bits >= width) {
            const std::uint32_t code = (buffer >> (bits - width)) & ((1u << width) - 1);
            bits -= width;
            if (code == 256) {
                reset();
                width = 9;
                previous.clear();
                continue;
            }
            if (code == 257) return out;
            std::string entry;
            if (code < table.size()) {
                entry = table[code];
            } else if (code == table.size() && !previous.empty()) {
                entry = previous + previous[0];
            } else {
                return std::nullopt;
            }
            out += entry;
            if (out.size() > limit) return std::nullopt;
            // At 4096 entries the table stops growing and codes stay 12 bits until a clear code.
            if (!previous.empty() && table.size() < 4096) table.push_back(previous + entry[0]);
            previous = std::move(entry);
            // With early change the width grows one code sooner: at 511 entries the next code is
            // read with 10 bits instead of 9.
            const std::size_t next = table.size() + (earlyChange ? 1 : 0);
            width = next >= 2048 ? 12 : next >= 1024 ? 11 : next >= 512 ? 10 : 9;
        }
    }
    // Data that ends without code 257 still gives what was decoded.
    return out;
}

enum class TFilterKind { Flate, Lzw, AsciiHex, Ascii85, RunLength, Crypt, Unknown };

// The filters known here, by their names and abbreviations.
TFilterKind KindOf(std::string_view written) {
    static constexpr std::pair<std::string_view, TFilterKind> kKnown[] = {
        {"/FlateDecode", TFilterKind::Flate},
        {"/Fl", TFilterKind::Flate},
        {"/LZWDecode", TFilterKind::Lzw},
        {"/LZW", TFilterKind::Lzw},
        {"/ASCIIHexDecode", TFilterKind::AsciiHex},
        {"/AHx", TFilterKind::AsciiHex},
        {"/ASCII85Decode", TFilterKind::Ascii85},
        {"/A85", TFilterKind::Ascii85},
        {"/RunLengthDecode", TFilterKind::RunLength},
        {"/RL", TFilterKind::RunLength},
        {"/Crypt", TFilterKind::Crypt}};
    // Names are compared in DecodeName's form, not as written.
    const std::string name = DecodeName(written);
    for (const auto& [known, kind] : kKnown)
        if (name == known) return kind;
    return TFilterKind::Unknown;
}

std::optional<std::string> DecodeOne(std::string data, const TStreamFilter& filter,
                                     std::size_t limit) {
    switch (KindOf(filter.Name)) {
        case TFilterKind::Flate: {
            bool complete = false;
            // InflateBounded stops at the limit and reports through complete whether the zlib data
            // reached its end.
            std::string inflated = InflateBounded(data, limit, &complete);
            if (!complete) return std::nullopt;  // what follows the cut is unknown
            return UndoPredictor(std::move(inflated), filter.Parameters);
        }
        case TFilterKind::Lzw: {
            auto decoded =
                DecodeLzw(data, Parameter(filter.Parameters, "/EarlyChange", 1) != 0, limit);
            if (!decoded) return std::nullopt;
            return UndoPredictor(std::move(*decoded), filter.Parameters);
        }
        // The hex and ASCII85 decoders take no limit; the caller checks their result's size after
        // each filter.
        case TFilterKind::AsciiHex:
            return DecodeAsciiHex(data);
        case TFilterKind::Ascii85:
            return DecodeAscii85(data);
        case TFilterKind::RunLength:
            return DecodeRunLength(data, limit);
        case TFilterKind::Crypt:
            return data;  // the reader decrypted the data before the chain
        case TFilterKind::Unknown:
            break;
    }
    // Unknown names, including the '?' given to a non-name entry, fail the chain.
    return std::nullopt;
}

}  // namespace

std::optional<std::string> DecodeStreamData(std::string_view data,
                                            const std::vector<TStreamFilter>& filters,
                                            std::size_t limit) {
    // The data moves from filter to filter, each result replacing its input; an empty chain
    // returns the data as given.
    std::string decoded(data);
    try {
        for (const TStreamFilter& filter : filters) {
            auto next = DecodeOne(std::move(decoded), filter, limit);
            // A failed filter or an oversize result fails the whole chain; no partly decoded data
            // is returned.
            if (!next || next->size() > limit) return std::nullopt;
            decoded = std::move(*next);
        }
    } catch (const Exception&) {
        return std::nullopt;
    }
    return decoded;
}

bool IsDecodableFilter(std::string_view name) {
    return KindOf(name) != TFilterKind::Unknown;
}

// A single name pairs with /DecodeParms itself or its first array item; an array of names pairs by
// position, and names beyond /DecodeParms get none.
std::vector<TStreamFilter> FilterChain(const TPdfValue& filter, const TPdfValue& parameters,
                                       const TValueResolver& resolve) {
    std::vector<TStreamFilter> filters;
    auto add = [&](const TPdfValue& name, const TPdfValue* given) {
        TStreamFilter one;
        // An entry that is not a name becomes '?', which KindOf reports as unknown, so decoding
        // later fails instead of skipping a step.
        one.Name = name.Is(TPdfKind::Name) ? name.Text : std::string("?");
        // Without a resolver a reference stays unresolved, is not a dictionary, and is dropped.
        const TPdfValue* resolved = given != nullptr && resolve ? resolve(*given) : given;
        // Anything but a dictionary leaves the parameters null, so the predictor and /EarlyChange
        // defaults apply.
        if (resolved != nullptr && resolved->IsDictionary()) one.Parameters = *resolved;
        filters.push_back(std::move(one));
    };
    if (filter.IsArray()) {
        for (std::size_t i = 0; i < filter.Items.size(); ++i)
            add(filter.Items[i], parameters.IsArray() && i < parameters.Items.size()
                                     ? &parameters.Items[i]
                                     : nullptr);
    } else if (!filter.Is(TPdfKind::Null)) {
        add(filter,
            parameters.IsArray() && !parameters.Items.empty() ? &parameters.Items[0] : &parameters);
    }
    return filters;
}

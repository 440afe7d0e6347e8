// Decodes any bytes through a chain of stream filters, as the writer decodes
// the content streams it reads. The first bytes choose the chain (up to
// three filters, known or not, by full or abbreviated name), each filter's
// parameters (predictor, colours, bits per component, columns, early
// change) and the size limit; the rest is the stream's data.
//
// Contract: nothing is raised at all; through one filter or more the result
// never exceeds the limit; through none it is the data itself. No crash, no
// sanitizer report, no hang, and no allocation out of proportion to the
// limit.

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

#include "analysis/StreamFilters.h"

namespace {

constexpr const char* kNames[] = {
    "/FlateDecode",   "/Fl",  "/LZWDecode",       "/LZW", "/ASCIIHexDecode", "/AHx",
    "/ASCII85Decode", "/A85", "/RunLengthDecode", "/RL",  "/DCTDecode",      "?",
};
constexpr std::int32_t kPredictors[] = {1, 2, 10, 11, 12, 13, 14, 15, 0, 99};
constexpr std::int32_t kColors[] = {1, 3, 4, 2, 0, -1, 32, 1 << 20};
constexpr std::int32_t kBits[] = {8, 1, 2, 4, 16, 0, 3, -8};
constexpr std::int32_t kColumns[] = {1, 2,  3,    4,     5,       8,          16, 100,
                                     0, -1, 1000, 65535, 1 << 24, 2147483647, 7,  31};
constexpr std::size_t kBytesPerFilter = 4;

template <typename T, std::size_t N>
T Pick(const T (&table)[N], std::uint8_t byte) {
    return table[byte % N];
}

TPdfValue Atom(std::int32_t number) {
    return TPdfValue::MakeAtom(std::to_string(number));
}

// Four bytes: the name, the predictor and early change, colours and bits,
// the columns; a clear top bit in the second byte gives no parameters.
TStreamFilter FilterOf(const std::uint8_t* bytes) {
    TStreamFilter filter;
    filter.Name = Pick(kNames, bytes[0]);
    if ((bytes[1] & 0x80) == 0) return filter;
    filter.Parameters = TPdfValue::MakeDictionary();
    filter.Parameters.Set("/Predictor", Atom(Pick(kPredictors, bytes[1])));
    filter.Parameters.Set("/EarlyChange", Atom((bytes[1] >> 6) & 1));
    filter.Parameters.Set("/Colors", Atom(Pick(kColors, bytes[2])));
    filter.Parameters.Set("/BitsPerComponent", Atom(Pick(kBits, bytes[2] >> 3)));
    filter.Parameters.Set("/Columns", Atom(Pick(kColumns, bytes[3])));
    return filter;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size < 2) return 0;
    const std::size_t limit = std::size_t{1} << (8 + data[0] % 9);  // 256 bytes to 64 KiB
    const std::size_t count = data[1] % 4;
    std::size_t used = 2;
    std::vector<TStreamFilter> filters;
    for (std::size_t i = 0; i < count && used + kBytesPerFilter <= size; ++i) {
        filters.push_back(FilterOf(data + used));
        used += kBytesPerFilter;
    }
    const std::string_view stream(reinterpret_cast<const char*>(data) + used, size - used);
    const auto decoded = DecodeStreamData(stream, filters, limit);
    if (filters.empty()) {
        if (!decoded || *decoded != stream) std::abort();
    } else if (decoded && decoded->size() > limit) {
        std::abort();
    }
    return 0;
}

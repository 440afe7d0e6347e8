// zlib does the inflating; this only bounds it and undoes the row filters.

#include "analysis/Flate.h"

#include <zlib.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <memory>

#include "platform/Errors.h"

namespace {

[[noreturn]] void RaiseStreamReadError() {
    throw EReadError("ストリーム読み込みエラー");
}

// Owns one z_stream from inflateInit to inflateEnd; copying is deleted so that the same stream is
// never ended twice.
struct TInflater {
    z_stream z{};
    TInflater() {
        if (inflateInit(&z) != Z_OK) RaiseStreamReadError();
    }
    ~TInflater() { inflateEnd(&z); }
    TInflater(const TInflater&) = delete;
    TInflater& operator=(const TInflater&) = delete;
};

}  // namespace

// One inflater per thread, reset for each use: the writer inflates one small
// content stream per page, and setting zlib up afresh each time would cost
// more than the inflating.
std::string InflateBounded(std::string_view data, std::size_t limit, bool* complete) {
    if (complete != nullptr) *complete = false;
    thread_local TInflater inflater;
    z_stream& z = inflater.z;
    // The reset clears whatever the thread's previous call left, including a call that raised
    // partway through.
    if (inflateReset(&z) != Z_OK) RaiseStreamReadError();
    z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(data.data()));
    // avail_in is a uInt, so at most 0x7fffffff input bytes are handed to zlib; the result is what
    // that prefix inflates to.
    z.avail_in = static_cast<uInt>(std::min<std::size_t>(data.size(), 0x7fffffff));
    std::string out;
    std::size_t produced = 0;
    for (;;) {
        if (produced == out.size()) {
            // The buffer is capped at limit + 1, so a full buffer of that size means the output
            // already went past the limit.
            if (out.size() > limit) RaiseStreamReadError();
            // The first size is four times the input plus 256, and each later size doubles, both
            // capped at limit + 1. For example, with 100 input bytes and a limit of 1000, the
            // buffer is 656 bytes and then 1001. The extra byte lets an over-long result show
            // itself at the check below.
            out.resize(
                std::min(std::max<std::size_t>(out.size() * 2, data.size() * 4 + 256), limit + 1));
        }
        z.next_out = reinterpret_cast<Bytef*>(out.data() + produced);
        z.avail_out = static_cast<uInt>(std::min<std::size_t>(out.size() - produced, 0x7fffffff));
        const uInt room = z.avail_out;
        const int result = inflate(&z, Z_NO_FLUSH);
        const std::size_t step = room - z.avail_out;
        produced += step;
        if (produced > limit) RaiseStreamReadError();
        if (result == Z_STREAM_END) {
            if (complete != nullptr) *complete = true;
            break;
        }
        // Z_OK with no output and no input left would come back unchanged on every pass, so only
        // progress, or input still waiting, goes round again.
        if (result == Z_OK && (step > 0 || z.avail_in > 0)) continue;
        // Z_BUF_ERROR (input ran out), Z_DATA_ERROR and the rest: keep what
        // came out before the damage; nothing at all is an error.
        if (produced == 0) RaiseStreamReadError();
        break;
    }
    out.resize(produced);
    return out;
}

namespace {

// Picks whichever of left (a), above (b) and upper-left (c) lies nearest to a + b - c, with ties
// going to a and then b. With a=10, b=20, c=15: p=15, pa=5, pb=5, pc=0, so c wins.
std::uint8_t Paeth(int a, int b, int c) {
    const int p = a + b - c;
    const int pa = std::abs(p - a), pb = std::abs(p - b), pc = std::abs(p - c);
    if (pa <= pb && pa <= pc) return static_cast<std::uint8_t>(a);
    return static_cast<std::uint8_t>(pb <= pc ? b : c);
}

}  // namespace

std::string UndoPngPredictor(std::string_view data, std::size_t bytesPerRow,
                             std::size_t bytesPerPixel) {
    if (bytesPerRow == 0) RaiseStreamReadError();
    if (bytesPerPixel == 0) bytesPerPixel = 1;
    std::string out;
    out.reserve(data.size());
    // A row wider than the data is cut off by it, so the row buffers need no
    // more than the data: a few bytes that claim huge rows hold little.
    const std::size_t width = std::min(bytesPerRow, data.size());
    std::string previous(width, '\0');
    std::string row(width, '\0');
    // Each row is one filter-type byte followed by bytesPerRow bytes. Only the last row can be
    // short, and available counts just the bytes present in it.
    for (std::size_t at = 0; at < data.size(); at += bytesPerRow + 1) {
        const auto type = static_cast<std::uint8_t>(data[at]);
        const std::size_t available = std::min(bytesPerRow, data.size() - at - 1);
        row.assign(width, '\0');
        for (std::size_t i = 0; i < available; ++i) {
            const int x = static_cast<std::uint8_t>(data[at + 1 + i]);
            // Bytes left of the first pixel, and above the first row (previous starts zeroed),
            // count as zero.
            const int a =
                i >= bytesPerPixel ? static_cast<std::uint8_t>(row[i - bytesPerPixel]) : 0;
            const int b = static_cast<std::uint8_t>(previous[i]);
            const int c =
                i >= bytesPerPixel ? static_cast<std::uint8_t>(previous[i - bytesPerPixel]) : 0;
            int value = 0;
            switch (type) {
                case 0:
                    value = x;
                    break;
                case 1:
                    value = x + a;
                    break;
                case 2:
                    value = x + b;
                    break;
                case 3:
                    // The average is taken in int before truncating, so 255 and 255 give 255
                    // rather than wrapping.
                    value = x + (a + b) / 2;
                    break;
                case 4:
                    value = x + Paeth(a, b, c);
                    break;
                default:
                    RaiseStreamReadError();
            }
            row[i] = static_cast<char>(value & 0xff);
        }
        out.append(row, 0, available);
        previous = row;
    }
    return out;
}

std::optional<std::string> UndoPngRows(std::string_view data, std::int64_t colors,
                                       std::int64_t bits, std::int64_t columns) {
    // These bounds keep colors * bits * columns within 32 * 16 * 2^24 = 2^33, well inside int64.
    if (colors < 1 || colors > 32 || bits < 1 || bits > 16 || columns < 1 || columns > (1 << 24))
        return std::nullopt;
    // Bits round up to whole bytes: 3 colors, 8 bits and 100 columns give 300 bytes a row; 1
    // color, 1 bit and 10 columns give 2 bytes a row and 1 byte a pixel.
    const auto bytesPerRow = static_cast<std::size_t>((colors * bits * columns + 7) / 8);
    const auto bytesPerPixel = static_cast<std::size_t>((colors * bits + 7) / 8);
    return UndoPngPredictor(data, bytesPerRow, bytesPerPixel);
}

std::optional<std::string> UndoTiffRows(std::string_view data, std::int64_t colors,
                                        std::int64_t bits, std::int64_t columns) {
    if (colors < 1 || colors > 32 || columns < 1 || columns > (1 << 24)) return std::nullopt;
    // Whole-byte samples only: the sub-byte forms are for images, which are
    // never decoded here.
    if (bits != 8 && bits != 16) return std::nullopt;
    const auto bytesPerSample = static_cast<std::size_t>(bits / 8);
    const auto samplesPerRow = static_cast<std::size_t>(colors * columns);
    const std::size_t bytesPerRow = samplesPerRow * bytesPerSample;
    const auto step = static_cast<std::size_t>(colors);
    std::string out(data);
    for (std::size_t row = 0; row < out.size(); row += bytesPerRow) {
        // A short last row decodes only its whole samples; an odd trailing byte of 16-bit data
        // stays as it is.
        const std::size_t samples = std::min(bytesPerRow, out.size() - row) / bytesPerSample;
        // The first pixel's components are stored as they are. Each later component adds the one
        // colors samples before it, which was already restored: 8-bit samples 5, 3, 2 become 5, 8,
        // 10.
        for (std::size_t i = step; i < samples; ++i) {
            if (bytesPerSample == 1) {
                // char addition wraps modulo 256, as the predictor requires.
                out[row + i] = static_cast<char>(out[row + i] + out[row + i - step]);
                continue;
            }
            // 16-bit samples are read big-endian, and their sums wrap modulo 65536.
            auto sample = [&](std::size_t k) {
                const std::size_t at = row + 2 * k;
                return static_cast<unsigned>(static_cast<std::uint8_t>(out[at]) << 8 |
                                             static_cast<std::uint8_t>(out[at + 1]));
            };
            const unsigned value = (sample(i) + sample(i - step)) & 0xffff;
            out[row + 2 * i] = static_cast<char>(value >> 8);
            out[row + 2 * i + 1] = static_cast<char>(value & 0xff);
        }
    }
    return out;
}

/*
 * Assembles a PDF whose packed objects sit in one object stream and whose cross-reference data is
 * a stream rather than a table. Each setter only stores a value that Build reads later. Build
 * writes the unpacked objects first, then the object stream, then the cross-reference stream. As
 * it goes it records each entry's type and fields in a map, which it then encodes as rows. Build
 * is const and can be called repeatedly. Deflated, AsciiHex and Ascii85 are encoders a test can
 * pass to Encoding.
 */
#include "ModernPdf.h"

#include <zlib.h>

#include <algorithm>
#include <fstream>

ModernPdf& ModernPdf::Object(int n, std::string body, bool packed) {
    objects_[n] = {std::move(body), packed};
    return *this;
}
ModernPdf& ModernPdf::Predictor(bool on) {
    predictor_ = on;
    return *this;
}
ModernPdf& ModernPdf::TiffPredictor(bool on) {
    tiff_ = on;
    return *this;
}

ModernPdf& ModernPdf::Encoding(std::string filterKeys,
                               std::function<std::string(const std::string&)> encode) {
    filterKeys_ = std::move(filterKeys);
    encode_ = std::move(encode);
    return *this;
}

ModernPdf& ModernPdf::SplitIndex(bool on) {
    split_ = on;
    return *this;
}
ModernPdf& ModernPdf::TrailerKeys(std::string keys) {
    trailerKeys_ = std::move(keys);
    return *this;
}
ModernPdf& ModernPdf::ObjectStreamKeys(std::string keys) {
    objectStreamKeys_ = std::move(keys);
    return *this;
}
ModernPdf& ModernPdf::ObjectStreamHeader(std::string header) {
    header_ = std::move(header);
    headerSet_ = true;
    return *this;
}
ModernPdf& ModernPdf::Widths(std::string widths) {
    widths_ = std::move(widths);
    return *this;
}
ModernPdf& ModernPdf::StreamOf(int n, int stream) {
    streamOf_[n] = stream;
    return *this;
}
ModernPdf& ModernPdf::IndexHint(int n, int index) {
    indexHint_[n] = index;
    return *this;
}

ModernPdf& ModernPdf::Hybrid(bool on) {
    hybrid_ = on;
    return *this;
}
ModernPdf& ModernPdf::Lengths(std::function<std::string(std::size_t, bool)> length) {
    length_ = std::move(length);
    return *this;
}

ModernPdf& ModernPdf::Version(std::string version) {
    version_ = std::move(version);
    return *this;
}

int ModernPdf::ObjectStreamNumber() const {
    // The ordered map's last key is the highest object number, so the object stream takes the next
    // number (1 with no objects) and the cross-reference stream the one after. The number is
    // reserved even when nothing is packed, and Build then gives it a free row.
    return (objects_.empty() ? 0 : objects_.rbegin()->first) + 1;
}
int ModernPdf::XrefStreamNumber() const {
    return ObjectStreamNumber() + 1;
}

std::string Deflated(const std::string& data) {
    // compressBound gives the largest possible output; compress lowers size to the bytes it wrote,
    // hence the resize.
    uLongf size = compressBound(data.size());
    std::string out(size, '\0');
    compress(reinterpret_cast<Bytef*>(out.data()), &size,
             reinterpret_cast<const Bytef*>(data.data()), data.size());
    out.resize(size);
    return out;
}

std::string AsciiHex(const std::string& data) {
    static const char digits[] = "0123456789ABCDEF";
    std::string out;
    for (const char c : data) {
        // High nibble, then low nibble: byte 0x4A gives "4A". The trailing '>' is the end-of-data
        // mark that ASCIIHexDecode expects.
        out.push_back(digits[static_cast<unsigned char>(c) >> 4]);
        out.push_back(digits[static_cast<unsigned char>(c) & 15]);
    }
    return out + ">";
}

std::string Ascii85(const std::string& data) {
    std::string out;
    // Each group of up to 4 bytes becomes a 32-bit value, padded with zero bytes when short, and
    // is written as 5 base-85 digits starting at '!'. A short group of n bytes keeps only n+1
    // digits, so 2 bytes give 3 digits. A full all-zero group is written as 'z'.
    for (std::size_t at = 0; at < data.size(); at += 4) {
        const std::size_t n = std::min<std::size_t>(4, data.size() - at);
        unsigned long value = 0;
        for (std::size_t i = 0; i < 4; ++i)
            value = value << 8 | (i < n ? static_cast<unsigned char>(data[at + i]) : 0u);
        if (n == 4 && value == 0) {
            out.push_back('z');
            continue;
        }
        char group[5];
        // Digits are filled from the last one, dividing by 85 each time, so group[0] is the most
        // significant.
        for (int i = 4; i >= 0; --i, value /= 85) group[i] = static_cast<char>('!' + value % 85);
        out.append(group, n + 1);
    }
    return out + "~>";
}

namespace {

// One cross-reference row. Type 0 is free; type 1 stands in the file with second as its byte
// offset. Type 2 is packed, with second as the object stream's number and third as the index
// within it.
struct Entry {
    int type;
    long second;
    int third;
};

// Writes value big-endian in width bytes, keeping only the low width*8 bits: 300 with width 2
// gives 0x01 0x2C.
void PutField(std::string& row, long value, int width) {
    for (int i = width - 1; i >= 0; --i)
        row.push_back(static_cast<char>((value >> (8 * i)) & 0xff));
}

std::string StreamObject(int n, const std::string& keys, const std::string& data,
                         const std::string& length) {
    return std::to_string(n) + " 0 obj\n<<" + keys + length + ">>\nstream\n" + data +
           "\nendstream\nendobj\n";
}

}  // namespace

std::string ModernPdf::Encoded(const std::string& data) const {
    // Without a custom encoder the data is deflated, matching the default /Filter/FlateDecode in
    // filterKeys_.
    return encode_ ? encode_(data) : Deflated(data);
}

std::string ModernPdf::LengthKey(const std::string& data, bool objectStream) const {
    // A Lengths callback can replace the value or omit it. An empty string drops the whole /Length
    // key; otherwise the encoded data's real size is written.
    const std::string value =
        length_ ? length_(data.size(), objectStream) : std::to_string(data.size());
    return value.empty() ? "" : "/Length " + value;
}

std::string ModernPdf::Build() const {
    // The binary comment line is written first, so every offset recorded below counts it.
    std::string out = "%PDF-" + version_ + "\n%\xE2\xE3\xCF\xD3\n";
    std::map<int, Entry> entries;
    // Object 0 heads the free list with generation 65535.
    entries[0] = {0, 0, 65535};
    const int objectStream = ObjectStreamNumber();
    std::string header, body;
    int index = 0;
    // objects_ is ordered, so packed objects get indices 0, 1, 2 in number order. header records
    // each one's number and its offset within body.
    for (const auto& [n, object] : objects_) {
        if (object.second) {
            header += std::to_string(n) + " " + std::to_string(body.size()) + " ";
            body += object.first + "\n";
            const auto named = streamOf_.find(n);
            const auto hint = indexHint_.find(n);
            entries[n] = {2, named == streamOf_.end() ? objectStream : named->second,
                          hint == indexHint_.end() ? index : hint->second};
            ++index;
        } else {
            entries[n] = {1, static_cast<long>(out.size()), 0};
            out += std::to_string(n) + " 0 obj\n" + object.first + "\nendobj\n";
        }
    }
    if (index > 0) {
        // A set header replaces the computed pairs, and /First is then taken from that
        // replacement's length.
        if (headerSet_) header = header_ + " ";
        entries[objectStream] = {1, static_cast<long>(out.size()), 0};
        out += StreamObject(objectStream,
                            "/Type/ObjStm/N " + std::to_string(index) + "/First " +
                                std::to_string(header.size()) + filterKeys_ + objectStreamKeys_,
                            Encoded(header + body), LengthKey(Encoded(header + body), true));
    }
    const int xref = XrefStreamNumber();
    const long xrefOffset = static_cast<long>(out.size());
    entries[xref] = {1, xrefOffset, 0};

    std::string rows, index_;
    // Rows are always written 1+4+2 bytes wide; Widths changes only what /W says.
    const int widths[3] = {1, 4, 2};
    const int rowWidth = widths[0] + widths[1] + widths[2];
    std::string previous(static_cast<std::size_t>(rowWidth), '\0');
    int runStart = -1, last = -2;
    auto closeRun = [&] {
        if (runStart >= 0)
            index_ += std::to_string(runStart) + " " + std::to_string(last - runStart + 1) + " ";
    };
    // Every number up to the cross-reference stream gets a row, and unused numbers become free
    // rows. With SplitIndex on they are left out instead, and runs of present numbers form /Index
    // pairs: entries 0-3 and 5-6 give "0 4 5 2 ".
    for (int n = 0; n <= xref; ++n) {
        const auto found = entries.find(n);
        if (found == entries.end() && split_) continue;
        const Entry entry = found == entries.end() ? Entry{0, 0, 0} : found->second;
        if (n != last + 1) {
            closeRun();
            runStart = n;
        }
        last = n;
        std::string row;
        PutField(row, entry.type, widths[0]);
        PutField(row, entry.second, widths[1]);
        PutField(row, entry.third, widths[2]);
        // Each row is preceded by the filter type byte 2, and each byte is stored as its
        // difference from the byte above. previous starts as zeros, so the first row is stored
        // unchanged.
        if (predictor_) {
            rows.push_back('\x02');  // "up": each byte less the one above it
            for (int i = 0; i < rowWidth; ++i)
                rows.push_back(static_cast<char>(row[static_cast<std::size_t>(i)] -
                                                 previous[static_cast<std::size_t>(i)]));
            previous = row;
        } else if (tiff_) {
            // Goes right to left so each byte subtracts its left neighbour's original value; the
            // first byte stays as is.
            for (int i = rowWidth - 1; i > 0; --i)
                row[static_cast<std::size_t>(i)] = static_cast<char>(
                    row[static_cast<std::size_t>(i)] - row[static_cast<std::size_t>(i - 1)]);
            rows += row;
        } else {
            rows += row;
        }
    }
    closeRun();
    std::string keys = "/Type/XRef/Size " + std::to_string(xref + 1) + "/W" +
                       (widths_.empty() ? "[1 4 2]" : widths_) + "/Root 1 0 R" + filterKeys_;
    if (split_) keys += "/Index[" + index_ + "]";
    if (predictor_)
        keys += "/DecodeParms<</Predictor 12/Columns " + std::to_string(rowWidth) + ">>";
    if (tiff_) keys += "/DecodeParms<</Predictor 2/Columns " + std::to_string(rowWidth) + ">>";
    keys += trailerKeys_;
    out += StreamObject(xref, keys, Encoded(rows), LengthKey(Encoded(rows), false));
    if (hybrid_) {
        // A classic table that lists only what stands in the file; its
        // trailer points at the stream for the rest.
        const long table = static_cast<long>(out.size());
        out += "xref\n0 1\n0000000000 65535 f \n";
        // Each in-file object gets its own one-line subsection. Packed objects and the
        // cross-reference stream are left to the stream that /XRefStm names, and startxref points
        // at this table.
        for (const auto& [n, entry] : entries) {
            if (entry.type != 1 || n == xref) continue;
            char line[32];
            std::snprintf(line, sizeof line, "%010ld 00000 n \n", entry.second);
            out += std::to_string(n) + " 1\n" + line;
        }
        out += "trailer\n<</Size " + std::to_string(xref + 1) + "/Root 1 0 R/XRefStm " +
               std::to_string(xrefOffset) + trailerKeys_ + ">>\nstartxref\n" +
               std::to_string(table) + "\n%%EOF\n";
        return out;
    }
    out += "startxref\n" + std::to_string(xrefOffset) + "\n%%EOF\n";
    return out;
}

std::string ModernPdf::WriteTo(const std::string& path) const {
    std::ofstream(path, std::ios::binary) << Build();
    return path;
}

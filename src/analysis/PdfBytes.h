#pragma once
// The byte classes of PDF syntax, in one table that every reader of PDF
// text uses: the six white-space bytes (NUL, tab, line feed, form feed,
// carriage return, space) and the ten delimiters ( ) < > [ ] { } / %.

#include <array>

namespace pdf_bytes {

constexpr std::array<bool, 256> MakeSpaceTable() {
    std::array<bool, 256> table{};
    for (const unsigned char c : {'\0', '\t', '\n', '\f', '\r', ' '}) table[c] = true;
    return table;
}

constexpr std::array<bool, 256> MakeBreakTable() {
    std::array<bool, 256> table = MakeSpaceTable();
    for (const unsigned char c : {'(', ')', '<', '>', '[', ']', '{', '}', '/', '%'})
        table[c] = true;
    return table;
}

constexpr std::array<bool, 256> MakeNonSpaceTable() {
    std::array<bool, 256> table = MakeSpaceTable();
    for (bool& entry : table) entry = !entry;
    return table;
}

}  // namespace pdf_bytes

// True for white space.
inline constexpr std::array<bool, 256> kPdfSpace = pdf_bytes::MakeSpaceTable();
// True for white space and the delimiters: the bytes that end a token.
inline constexpr std::array<bool, 256> kPdfBreak = pdf_bytes::MakeBreakTable();
// True for every byte but white space: where a run of white space ends.
inline constexpr std::array<bool, 256> kPdfNonSpace = pdf_bytes::MakeNonSpaceTable();

inline bool IsPdfSpace(int byte) {
    return byte >= 0 && byte < 256 && kPdfSpace[static_cast<unsigned>(byte)];
}
inline bool IsPdfBreak(int byte) {
    return byte >= 0 && byte < 256 && kPdfBreak[static_cast<unsigned>(byte)];
}

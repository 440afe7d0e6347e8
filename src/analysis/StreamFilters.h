#pragma once
// Decoding the data of the streams whose operators the writer must read
// (page contents, form XObjects, patterns, glyph procedures). Image data is
// never passed here.

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "analysis/PDFModel.h"

// One filter of a stream's chain: its name as read ("/FlateDecode") and its
// parameters (a dictionary, or null).
struct TStreamFilter {
    std::string Name;
    TPdfValue Parameters;
};

// The decoded data, or none when a filter is not known here, the data is
// damaged or cut off (zlib data that stops before its end), or the result
// would exceed `limit` bytes. Known: FlateDecode (with the PNG predictors),
// LZWDecode, ASCIIHexDecode, ASCII85Decode and RunLengthDecode, with their
// abbreviations.
std::optional<std::string> DecodeStreamData(std::string_view data,
                                            const std::vector<TStreamFilter>& filters,
                                            std::size_t limit);

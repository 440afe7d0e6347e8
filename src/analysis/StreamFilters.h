#pragma once
// The one decoder chain: every stream whose data is read here (cross-
// reference and object streams, page contents, form XObjects, patterns,
// glyph procedures) goes through it. Image data is never decoded, only
// copied.

#include <cstddef>
#include <functional>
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
// abbreviations; Crypt passes the data on, decrypted already by the reader.
std::optional<std::string> DecodeStreamData(std::string_view data,
                                            const std::vector<TStreamFilter>& filters,
                                            std::size_t limit);

// True for the filters DecodeStreamData knows, by name as read.
bool IsDecodableFilter(std::string_view name);

// Resolves a value that may be a reference; gives the value itself when it
// is none. May return null for a reference that leads nowhere.
using TValueResolver = std::function<const TPdfValue*(const TPdfValue&)>;

// The chain a stream's /Filter and /DecodeParms give: one filter per name,
// each with the parameters in the same place of /DecodeParms. `resolve`
// (may be empty) reads parameters given by reference.
std::vector<TStreamFilter> FilterChain(const TPdfValue& filter, const TPdfValue& parameters,
                                       const TValueResolver& resolve);

#pragma once
// FlateDecode and the PNG and TIFF predictors, for the streams the reader and the
// writer must look into (cross-reference streams, object streams, content
// streams). Image data is never passed here.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

// Inflates zlib data. Raises EReadError ("ストリーム読み込みエラー") when the
// result would exceed `limit` bytes or when nothing could be inflated. Data
// cut off or damaged after a good start gives what inflated up to there, as
// other readers do; `complete`, when given, tells whether the data reached
// its end.
std::string InflateBounded(std::string_view data, std::size_t limit, bool* complete = nullptr);

// Undoes the PNG row filters (/Predictor 10 to 15): each row of
// `bytesPerRow` bytes is preceded by its filter type. `bytesPerPixel` is
// the distance the filters look back (at least 1). Raises EReadError on a
// filter type outside 0..4.
std::string UndoPngPredictor(std::string_view data, std::size_t bytesPerRow,
                             std::size_t bytesPerPixel);

// Undoes the PNG row filters of rows `columns` samples wide, each sample of
// `colors` components of `bits` bits (a stream's /DecodeParms); none when
// that geometry is out of range.
std::optional<std::string> UndoPngRows(std::string_view data, std::int64_t colors,
                                       std::int64_t bits, std::int64_t columns);

// Undoes the TIFF predictor (/Predictor 2) for rows of `columns` samples of
// `colors` components of 8 or 16 bits: each component is stored less the
// one before it in the row. None for other geometries.
std::optional<std::string> UndoTiffRows(std::string_view data, std::int64_t colors,
                                        std::int64_t bits, std::int64_t columns);

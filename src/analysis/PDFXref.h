#pragma once
// Inside the analyst: reading the cross-reference sections (classic tables
// and cross-reference streams), rebuilding the table by scanning, and the
// streams the reader decodes itself (cross-reference and object streams).

#include <cstdint>
#include <list>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include "analysis/PDFAnalyst.h"
#include "platform/Errors.h"

// The file's own sections cannot be used; the table is rebuilt instead.
class ETableDamaged : public Exception {
  public:
    ETableDamaged() : Exception("相互参照テーブルが壊れています。") {}
};

// Reads the newest section named by "startxref" and every older one along
// /Prev into the analyst's table, with the trailer values.
void ReadXrefChain(TPDFAnalyst& analyst, TStream& stream);
// Fills the analyst's table by one pass over the file: every "n g obj"
// (the last definition of a number wins), the objects of the object streams
// found, and the last trailer (or cross-reference stream) that has /Root.
void RebuildXref(TPDFAnalyst& analyst, TStream& stream);

// What a stream's dictionary says about reading its data.
struct TStreamDictionary {
    std::int64_t Length = -1;     // -1: not given directly
    std::int32_t LengthRef = -1;  // a /Length given by reference
    std::vector<std::string> Filters;
    std::int32_t Predictor = 1;
    std::int32_t Columns = 1;
    std::int32_t Colors = 1;
    std::int32_t BitsPerComponent = 8;
};
// Offers a dictionary key to `dictionary` when it is one of those above;
// true when it read the value.
bool ReadStreamKey(TStream& stream, const std::string& key, TStreamDictionary& dictionary);
// The decoded data of the stream whose "stream" keyword is next in `stream`.
// Only FlateDecode (with the PNG predictors) is read; any other filter is
// refused with the unsupported-format message. `length` is the data's
// length, or -1 to take it up to "endstream".
std::string ReadDecodedStream(TStream& stream, const TStreamDictionary& dictionary,
                              std::int64_t length, std::int64_t fileSize);

// Decoded object streams, within a fixed memory budget.
class TObjectStreamCache {
  public:
    struct TObjects {
        std::int64_t First = 0;
        std::vector<std::pair<std::int32_t, std::int64_t>> Entries;  // number, offset after First
        // Every object written out as "n 0 obj ... endobj", one after the
        // other, and where each starts: readers take an object as they take
        // one in the file, without a copy of its own.
        std::shared_ptr<TMemoryStream> Wrapped;
        std::vector<std::int64_t> Starts;
    };
    std::shared_ptr<const TObjects> Find(std::int32_t stream);
    void Add(std::int32_t stream, std::shared_ptr<const TObjects> objects);

  private:
    static constexpr std::size_t kBudget = 16 * 1024 * 1024;
    std::list<std::pair<std::int32_t, std::shared_ptr<const TObjects>>> Recent_;
    std::unordered_map<std::int32_t, decltype(Recent_)::iterator> Index_;
    std::size_t Bytes_ = 0;
};
std::unique_ptr<TObjectStreamCache> NewObjectStreamCache();
// Reads the object stream held by object `stream` (decoding and checking it).
std::shared_ptr<const TObjectStreamCache::TObjects> ReadObjectStream(TPDFAnalyst& analyst,
                                                                     std::int32_t stream);

#pragma once
// Inside the analyst: reading the cross-reference sections (classic tables
// and cross-reference streams), rebuilding the table by scanning, and the
// streams the reader decodes itself (cross-reference and object streams).

#include <cstdint>
#include <functional>
#include <list>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include "analysis/PDFAnalyst.h"
#include "analysis/PDFModel.h"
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

// The decoded data of a stream parsed by ParseAt, through the one decoder
// chain. A filter that is not known (an image codec, say) is refused with
// the unsupported-format message. `length` is the data's length as given,
// or -1; where it does not end at "endstream", the data is taken up to
// "endstream". `decrypt` (when given) decrypts the data before the filters.
std::string DecodedStreamData(TStream& stream, const TParsedObject& object, std::int64_t length,
                              std::int64_t fileSize,
                              const std::function<void(std::string&)>& decrypt = {});

// Decoded object streams. Each is decoded once and kept for the run, so
// that pages and resources spread over several large streams are not
// decoded again for every page; only past the limits' budget do the least
// recently used go.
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
        // The index of object n in the stream, found by its number: the
        // index a table gives is only a hint. -1 when n is not there.
        std::int32_t IndexOf(std::int32_t n, std::int32_t hint) const;

      private:
        friend std::shared_ptr<const TObjects> ReadObjectStream(TPDFAnalyst&, std::int32_t);
        std::vector<std::pair<std::int32_t, std::int32_t>> ByNumber_;  // sorted: number, index
    };
    std::shared_ptr<const TObjects> Find(std::int32_t stream);
    void Add(std::int32_t stream, std::shared_ptr<const TObjects> objects);

  private:
    std::list<std::pair<std::int32_t, std::shared_ptr<const TObjects>>> Recent_;
    std::unordered_map<std::int32_t, decltype(Recent_)::iterator> Index_;
    std::size_t Bytes_ = 0;
};
std::unique_ptr<TObjectStreamCache> NewObjectStreamCache();
// Reads the object stream held by object `stream` (decoding and checking it).
std::shared_ptr<const TObjectStreamCache::TObjects> ReadObjectStream(TPDFAnalyst& analyst,
                                                                     std::int32_t stream);

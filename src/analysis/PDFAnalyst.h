#pragma once
// Reading a source PDF file: the token scanner and the analyst, which loads
// the classic cross-reference sections, the catalog and the page tree, and
// gives access to single objects by number.

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "platform/Persistent.h"
#include "platform/Streams.h"

// ---- Token scanner ---------------------------------------------------------
// Whitespace is exactly LF, CR and space; delimiters are those and % ( ) / < > [ ].

inline bool IsPDFWhiteSpace(int byte) {
    return byte == 10 || byte == 13 || byte == 32;
}
bool IsPDFDelimiter(int byte);

void SkipWhiteSpace(TStream& stream);
void SkipLine(TStream& stream);
// The next token into `token` (never empty); raises EReadError at the end.
void ReadToken(TStream& stream, std::string& token);
std::string ReadToken(TStream& stream);
void SkipString(TStream& stream);
void SkipObjectHeader(TStream& stream);
bool SkipDictionary(TStream& stream);
bool SkipArray(TStream& stream);

struct TPDFBox {
    std::int32_t Left = 0;
    std::int32_t Bottom = 0;
    std::int32_t Right = 0;
    std::int32_t Top = 0;
};
void ParseBox(std::string_view text, TPDFBox& box);

// The integer value of a token: a decimal integer with an optional sign that
// fits in 32 bits. Returns false (value untouched) for anything else.
bool TryTokenToInt(std::string_view token, std::int32_t& value);
// The integer value, or `fallback` when the token has none.
std::int32_t TokenToIntDef(std::string_view token, std::int32_t fallback);

// Raises when the file exists and may not be written (read-only, or in use).
void CheckWritable(const std::string& fileName);

// ---- Analyst ---------------------------------------------------------------

using TStringList = std::vector<std::string>;

class TPDFAnalyst : public TPersistent {
  public:
    TPDFAnalyst();
    ~TPDFAnalyst() override;

    void Clear();
    // Clears the analyst, marks it failed and raises a plain error.
    [[noreturn]] void Fail(const std::string& message);
    void LoadFromFile(const std::string& path);
    // Loads from the analyst's own stream (the one LoadFromFile opened).
    void LoadFromStream(TStream& stream);
    // Takes the stream (a memory stream, say) as its own and loads from it.
    void LoadFromStream(std::unique_ptr<TStream> stream);

    // Object access by number.
    bool IsValidNumber(std::int32_t n) const { return n >= 0 && n < ObjectCount_; }
    bool IsValidNumberText(std::string_view text) const;
    void CheckIndex(std::int32_t n) const;
    // Object n's first `size` bytes; empty for a free object or a size of 0.
    std::vector<std::uint8_t> ReadObjectBytes(std::int32_t n, std::int64_t size);
    std::int64_t GetObjectSize(std::int32_t n);
    std::unique_ptr<TMemoryStream> GetObjectStream(std::int32_t n);
    std::int32_t ReadIntegerObject(std::int32_t n);
    std::int32_t ReadIntegerValue(TStream& stream);
    bool ReadReferenceArray(std::int32_t n, TStringList& list);
    void ReadReferenceList(TStream& stream, TStringList& list);

    // Catalog and page tree.
    void GetMediaBox(std::int32_t n, std::string& text);
    void GetPageList(TStringList* list);

    // Read-only state.
    TStream* Stream() const { return Stream_.get(); }
    const std::vector<std::int32_t>& Offsets() const { return Offsets_; }
    // True when the entry that defined object n was free ("f").
    bool IsFreeObject(std::int32_t n) const;
    // True when n is valid, in use and has an offset in the file: the only
    // objects whose bytes may be read.
    bool HasObjectData(std::int32_t n) const;
    std::int32_t ObjectCount() const { return ObjectCount_; }
    std::int32_t PageCount() const { return PageCount_; }
    std::int32_t RootID() const { return RootID_; }
    std::int32_t InfoID() const { return InfoID_; }
    std::int32_t FirstPagesID() const { return FirstPagesID_; }
    const std::string& Version() const { return Version_; }
    const std::string& FileName() const { return FileName_; }
    bool Encrypted() const { return Encrypted_; }
    bool Failed() const { return Failed_; }
    // File offsets of the cross-reference sections read, in reading order.
    const TStringList& XrefOffsets() const { return XrefOffsets_; }

    std::function<void(TPDFAnalyst&)> OnError;

  private:
    void ResetLoadState();
    void ReadXrefSection(std::int64_t offset);
    void ReadXrefSubsections(TStream& stream, std::int64_t& entriesRead);
    void ReadXrefEntries(TStream& stream, std::int32_t first, std::int32_t count);
    std::int64_t ReadTrailer(TStream& stream);
    void GrowTable(std::int64_t size);
    void ReadCatalog();
    void ReadPageCount();
    void CheckFirstPage();
    void CollectPages(std::int32_t n, TStringList* list, bool firstPageOnly,
                      std::int32_t* firstPage);
    bool ScanPageNode(std::int32_t n, TStringList& kids);
    void TestObjectNumber(std::int32_t n);
    void SkipStreamData(TStream& stream, std::int32_t length);
    bool StepOverToken(TStream& stream, const std::string& token, std::int32_t& length);

    std::unique_ptr<TStream> Stream_;
    std::vector<std::int32_t> Offsets_;
    std::vector<bool> FreeObjects_;
    std::string Version_;
    std::string FileName_;
    std::int32_t ObjectCount_ = -1;
    std::int32_t PageCount_ = -1;
    std::int32_t RootID_ = -1;
    std::int32_t InfoID_ = -1;
    std::int32_t FirstPagesID_ = -1;
    bool Encrypted_ = false;
    bool Failed_ = false;
    TStringList XrefOffsets_;
    // For each node a GetMediaBox walk has passed: where the box text of the
    // node or its nearest ancestor starts, or -1 when none has one.
    std::unordered_map<std::int32_t, std::int64_t> MediaBoxStarts_;
};

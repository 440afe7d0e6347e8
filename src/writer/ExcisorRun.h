#pragma once
// One run of TPDFExcisor::Execute between the header and the closing of the
// output: the transfer of objects with renumbering, the page objects, the
// document frame and the page bookmarks. Private to the writer.

#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "writer/PDFExcisor.h"

#include "analysis/XrefTable.h"

#include "platform/Streams.h"

class TExcisorRun {
  public:
    TExcisorRun(TPDFExcisor& writer, TPDFAnalyst& analyst, TStream& output);
    TExcisorRun(const TExcisorRun&) = delete;
    TExcisorRun& operator=(const TExcisorRun&) = delete;
    ~TExcisorRun();

    // Steps 8 to 12 of the run: pages, collection, page objects, transfer.
    // Returns true when a stop was requested.
    bool WritePagesAndObjects(std::int32_t firstPage, std::int32_t lastPage, const bool* stopFlag,
                              const TPDFProgressProc& progress);
    void WriteCatalogAndPageTree();
    void FinishDocument();

  private:
    // What one object says about a key of the page lookups.
    struct TNodeValue {
        bool Found = false;
        std::int64_t Start = 0;  // where the value starts in its object's stream
        std::string Text;        // the value's source bytes (resources, contents)
        std::int32_t Rotate = 0;
        std::int32_t Parent = -1;
    };
    enum class TPageKey { Resources, Contents, Rotate };
    // What one object says about each key, once asked: kept for the run, one
    // small record per object asked.
    struct TNodeKeys {
        std::string Text[2];  // resources and contents values
        std::int32_t Rotate = 0;
        std::int32_t Parent = -1;  // from a scan that read the whole object
        std::uint8_t Scanned = 0;  // one bit per key
        std::uint8_t Found = 0;
    };
    // How a copy ends at the end of its text.
    enum class TCopyEnd { AtLastMark, ThroughEndobj };
    // What the two tokens after a number made of it.
    enum class TReferenceTest { NoReference, Reference, EndOfText };

    // Collection and renumbering.
    std::vector<std::int32_t> KeptPageList(std::int32_t firstPage, std::int32_t lastPage);
    void CollectPageObjects(std::int32_t page);
    void ScanReferences(TMemoryStream& value, std::vector<std::int32_t>& candidates);
    void CollectObject(std::int32_t n, std::vector<std::int32_t>& found);
    void CollectCandidates(std::vector<std::int32_t>& candidates);
    void RemoveKnown(std::vector<std::int32_t>& candidates) const;
    void RemoveDuplicates();
    void NumberTransferTable();
    std::int32_t MapObjectNumber(std::int32_t n) const;
    void CopyRenumbered(TMemoryStream& value);
    void TransferObject(std::int32_t n);
    std::int64_t MismatchedStreamLength(TStream& stream);
    void WriteRealLength(TStream& stream);

    // The shared token rules.
    TReferenceTest ReadReferenceTail(TStream& stream);
    void ScanText(TStream& stream, std::vector<std::int32_t>& candidates, bool quiet);
    void CopyText(TStream& stream, TCopyEnd end);
    bool StepOverStringOrStream(TStream& stream, std::int32_t& length);
    void SkipStreamData(TStream& stream, std::int32_t length);
    std::int64_t FindSourceEndStream(std::int64_t from);
    void CopyThrough(TStream& stream, std::int64_t from, std::int64_t to);
    void WriteReference(std::int32_t n);
    void WriteNumberLine(std::int64_t value, std::string_view tail);

    // Pages.
    void WritePage(std::int32_t page);
    std::string PageMediaBox(std::int32_t page);
    std::unique_ptr<TMemoryStream> FindPageResources(std::int32_t n);
    std::unique_ptr<TMemoryStream> FindPageContents(std::int32_t n);
    std::int32_t FindPageRotate(std::int32_t n);
    std::optional<TNodeValue> FindPageKey(std::int32_t n, TPageKey key);
    TNodeValue LookUpKey(std::int32_t n, TPageKey key);
    TNodeValue ScanNodeForKey(std::int32_t n, TPageKey key);
    void TakeValueBounds(TStream& stream, TPageKey key, TNodeValue& value);
    std::unique_ptr<TMemoryStream> ValueStream(const TNodeValue& value);
    void AddPageBookmark(std::int32_t m, std::int32_t page, std::int32_t pageNumber);
    std::string SourceTitle() const;

    // The frame.
    void WriteViewerPreferences();
    void WritePageMode();
    void WritePageLayout();
    void WriteOpenAction();
    void WriteInfoObject();
    void WriteXRefTable();
    void WriteLine(std::string_view text);

    TPDFExcisor& Writer;
    TPDFAnalyst& Analyst;
    TStream& Source;
    TStream& Output;
    TPDFObjMemManager& Table;

    std::vector<std::int32_t> TransferTable;  // the transfer list, then its final order
    std::size_t KeptCount = 0;
    std::vector<std::int32_t> KeptPageNumbers;  // source page number of each kept page
    TNumberMap<std::uint8_t> Known;             // by source number: in the transfer list
    TNumberMap<std::int32_t> OutputNumbers;     // by source number: first index + NumberBase
    TNumberMap<std::uint32_t> LookupVisits;     // by source number: last lookup that met it
    std::uint32_t LookupEpoch = 0;
    std::unordered_map<std::int32_t, TNodeKeys> KeyCache;
    // By key and node: the node whose value an inherited key resolves to
    // (-1: none), so that pages sharing a long /Parent chain walk it once.
    std::unordered_map<std::int32_t, std::int32_t> ResolvedOwners[3];
    // Searches for "endstream" in the source: start -> the first one at or
    // after it (-1: none up to the end of the file).
    std::map<std::int64_t, std::int64_t> EndStreamSearches;

    std::string Token, Token2, Token3;  // reused so that reading allocates nothing
    std::vector<char> CopyBuffer;
    // The real data length of the stream being copied when its /Length is
    // wrong (-1: right, or no stream): written in place of the /Length value.
    std::int64_t RealLength = -1;
    std::vector<std::int32_t> Candidates;
    std::vector<std::int32_t> Pending;  // the collection's explicit stack
};

#pragma once
// One run of TPDFExcisor::Execute between the header and the closing of the
// output: what the kept pages carry and use, the transfer of objects with
// renumbering, the page objects, the document frame and the page bookmarks.
// Private to the writer.

#include <array>
#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "analysis/PDFAnalyst.h"
#include "analysis/PDFModel.h"
#include "analysis/XrefTable.h"
#include "platform/Streams.h"
#include "writer/ContentScanner.h"
#include "writer/PDFExcisor.h"

class TExcisorRun {
  public:
    TExcisorRun(TPDFExcisor& writer, TPDFAnalyst& analyst, TStream& output);
    TExcisorRun(const TExcisorRun&) = delete;
    TExcisorRun& operator=(const TExcisorRun&) = delete;
    ~TExcisorRun();

    // Steps 8 to 12 of the run: pages, collection, page objects, transfer.
    // Returns true when a stop was requested.
    bool WritePagesAndObjects(const TKeptPages& keptPageNumbers, const bool* stopFlag,
                              const TPDFProgressProc& progress);
    void WriteCatalogAndPageTree();
    void FinishDocument();

  private:
    using TSourceObject = TParsedObject;
    using TObjectRef = TParsedRef;

    // A source object written from a changed value instead of its bytes.
    struct TEditedObject {
        TPdfValue Value;
        bool HasStream = false;
        std::int64_t DataStart = 0;
        std::int64_t DataLength = 0;
    };

    // What the writer knows a source object to be.
    enum class TRole : std::uint8_t {
        None,
        KeptPage,
        DeletedPage,
        TreeNode,  // page-tree nodes and the catalog: never copied
        Excluded   // belongs to deleted pages or was left out: never copied
    };

    // The inheritable page values, and one value as found: its parse, its
    // source text, the source text between its key and it, and its holder.
    enum class TInheritable { Resources, MediaBox, CropBox, Rotate };
    static constexpr std::size_t kInheritableCount = 4;
    struct TPageValue {
        std::int32_t Owner = -1;
        TPdfValue Value;
        std::string Raw;
        std::string Lead;
    };
    struct TNodeInfo {
        std::int32_t Parent = -1;
        std::array<std::optional<TPageValue>, kInheritableCount> Own;
        // The node whose own value an inherited key resolves to: -1 none,
        // -2 not asked yet.
        std::array<std::int32_t, kInheritableCount> From = {-2, -2, -2, -2};
        bool AncestorsMet = false;
    };

    // One entry of a page object beyond those the writer sets itself, in source
    // order.
    struct TPageEntry {
        std::string Key;
        TPdfValue Value;
    };
    // A reference inside a value's source text: where it stands, and the
    // object it names.
    struct TReferenceSpan {
        std::uint32_t Start = 0;
        std::uint32_t End = 0;
        std::int32_t Number = -1;
    };
    // What a kept page object is written from.
    struct TPagePlan {
        std::string Box;  // the media box text, from the blank after the key
        std::int32_t Rotate = 0;
        std::string Resources;             // source text; empty: none
        std::int32_t ResourcesOwner = -1;  // the holder of an inline dictionary
        std::string Contents;              // source text; empty: none
        // The references of the resources and contents, in order, as the
        // collection follows them.
        std::vector<std::int32_t> ResourceReferences;
        std::vector<std::int32_t> ContentReferences;
        // Every reference of the resources and contents texts, to renumber
        // as they are written.
        std::vector<TReferenceSpan> ResourceSpans;
        std::vector<TReferenceSpan> ContentSpans;
        std::vector<TPageEntry> Others;
    };

    // A resource dictionary and where it lives: object and key path.
    struct TResourcePlace {
        const TPdfValue* Dictionary = nullptr;
        TObjectRef Holder;  // keeps Dictionary alive
        std::int32_t Object = -1;
        std::vector<std::string> Path;
    };
    // The names of one category dictionary that what is kept uses.
    struct TUsage {
        std::int32_t Object = -1;
        std::vector<std::string> Path;
        std::unordered_set<std::string> Names;
        std::size_t KeyCount = 0;  // distinct names the dictionary holds
        bool All = false;
    };
    struct TPrunePlan {
        std::vector<std::string> Path;
        const std::unordered_set<std::string>* Names = nullptr;
    };

    // Where a destination leads.
    enum class TTarget { None, Kept, Deleted };
    // A named destination: its key as written (a string in the name tree, a
    // name in the older dictionary) and its value.
    struct TNamedDestination {
        TPdfValue Key;
        TPdfValue Value;
        bool InTree = false;
    };
    // An outline item that stays, with the items below it that stay.
    struct TOutlineNode {
        std::int32_t Object = -1;
        TPdfValue Dictionary;
        std::vector<TOutlineNode> Children;
    };

    // How a copy ends at the end of its text.
    enum class TCopyEnd { AtLastMark, ThroughEndobj };
    // What is left of an object that the end of the file cut off: nothing
    // (it is whole), a whole value without its "endobj", a stream dictionary
    // with as much data as there is, or too little to write.
    enum class TCutOff { None, Value, Stream, Unreadable };
    // What the two tokens after a number made of it.
    enum class TReferenceTest { NoReference, Reference, EndOfText };

    // ---- Source objects (SourceObjects.cpp)
    TObjectRef ReadObject(std::int32_t n);
    TSourceObject ParseObject(std::int32_t n) { return Analyst.ParseObject(n); }
    // The value itself, or the value of the object a reference names
    // (none for a missing object); `holder` keeps it alive.
    const TPdfValue* Resolve(const TPdfValue* value, TObjectRef& holder);
    std::int32_t ResolveInteger(const TPdfValue& value);
    std::optional<std::string> StreamBytes(const TSourceObject& object);
    std::optional<std::string> DecodedStream(const TSourceObject& object);

    // ---- Pages (PageWriter.cpp)
    std::vector<std::int32_t> KeptPageList(const TKeptPages& keptPageNumbers);
    void MarkRoles(const std::vector<std::int32_t>& keptPages);
    TNodeInfo& NodeInfo(std::int32_t n);
    void MarkAncestors(std::int32_t node);
    const TPageValue* InheritedValue(std::int32_t node, TInheritable key);
    std::optional<TPageValue> OwnValue(TSourceObject& page, std::int32_t n, TInheritable key);
    TPagePlan PlanPage(std::int32_t page);
    void PlanPageEntries(const TSourceObject& page, std::int32_t n, TPagePlan& plan,
                         const std::optional<TPageValue>& cropBox);
    std::string MediaBoxText(const TPageValue& box);
    void WritePage(std::size_t m);
    void AddPageBookmark(std::size_t m, std::int32_t pageNumber);
    std::string SourceName() const;
    std::string SourceTitle() const;

    // ---- Resources the kept pages use (ResourceUsage.cpp)
    void UsePageResources(const TSourceObject& page, const std::optional<TPageValue>& resources);
    std::optional<std::string> PageContent(const TPdfValue& contents);
    std::optional<std::string> JoinedContent(const TPdfValue& contents);
    bool DrawnAlready(const TResourcePlace& place);
    bool DrawsIndependently(TResourceCategory category, std::int32_t n);
    std::optional<TResourcePlace> PlaceOf(const TPdfValue& value, std::int32_t owner,
                                          std::vector<std::string> path);
    void UseResources(const TResourcePlace& place, const std::string* content, int depth);
    void UseNamedObjects(const TResourcePlace& place, TResourceCategory category,
                         const TPdfValue& dictionary, const std::unordered_set<std::string>* names,
                         int depth);
    void UseForm(std::int32_t form, const TResourcePlace* outer, int depth);
    void UseType3Font(std::int32_t font, const TResourcePlace* outer, int depth);
    void UseGraphicsState(const TPdfValue& state, const TResourcePlace* outer, int depth);
    void UseAppearances(const TPdfValue& annotation);
    void UseWholeResources(const TPdfValue& value);
    void BuildPrunedObjects();
    bool ApplyPlans(std::int32_t object, const std::vector<std::string>& prefix, TPdfValue& value);
    std::optional<TPdfValue> PrunedResources(const TPagePlan& plan);

    // ---- What the kept pages carry (DocumentCarrier.cpp)
    TTarget TargetOf(const TPdfValue& destination, int depth);
    TTarget TargetOfAction(const TPdfValue* action);
    TTarget TargetOfItem(const TPdfValue& dictionary);
    void NoteDestinationNames(const TPdfValue& dictionary);
    void NoteActionNames(const TPdfValue* action);
    const TNamedDestination* NamedDestination(const std::string& name);
    void LoadNamedDestinations();
    void LoadNameTree(const TPdfValue* node, int depth, std::unordered_set<std::int32_t>& seen);
    std::optional<TPdfValue> FilterAnnotations(const TPdfValue& annotations);
    void ExcludeDeletedAnnotations();
    void PlanDocument();
    std::optional<TPdfValue> PlanOpenAction(const TPdfValue& catalog);
    std::optional<TPdfValue> PlanOutline(const TPdfValue& catalog);
    std::vector<TOutlineNode> PlanOutlineLevel(const TPdfValue* first, int depth,
                                               std::unordered_set<std::int32_t>& seen);
    std::int32_t LinkOutlineLevel(std::vector<TOutlineNode>& level, std::int32_t parent);
    std::optional<TPdfValue> PlanPageLabels(const TPdfValue& catalog);
    void LoadNumberTree(const TPdfValue* node, int depth, std::unordered_set<std::int32_t>& seen,
                        std::vector<std::pair<std::int32_t, TPdfValue>>& entries);
    std::optional<TPdfValue> PlanForm(const TPdfValue& catalog);
    bool PlanField(std::int32_t n, int depth, std::unordered_set<std::int32_t>& visiting);
    void PlanNames(const TPdfValue& catalog);

    // ---- Collection and renumbering (ObjectTransfer.cpp)
    void CollectCatalogEntries();
    void CollectPagePlan(const TPagePlan& plan);
    void CollectValue(const TPdfValue& value, std::vector<std::int32_t>& candidates);
    void CollectObject(std::int32_t n, std::vector<std::int32_t>& found);
    void CollectCandidates(std::vector<std::int32_t>& candidates);
    void RemoveKnown(std::vector<std::int32_t>& candidates) const;
    bool Blocked(std::int32_t n) const;
    void RemoveDuplicates();
    void NumberTransferTable();
    std::int32_t MapObjectNumber(std::int32_t n) const;
    void CopyRenumbered(TMemoryStream& value);
    void CopyRaw(std::string_view raw);
    void CopyRaw(std::string_view raw, const std::vector<TReferenceSpan>& spans);
    static void FindReferenceSpans(const TPdfValue& value, std::uint32_t base,
                                   std::vector<TReferenceSpan>& spans);
    void TransferObject(std::int32_t n);
    TCutOff CutOffOf(const TObjectBytes& at);
    std::int64_t MismatchedStreamLength(TStream& stream, std::int32_t declared);
    void WriteRealLength(TStream& stream);
    void TransferEdited(const TEditedObject& edited);
    void AppendValue(std::string& out, const TPdfValue& value) const;
    void WriteValue(const TPdfValue& value);

    // The shared token rules.
    TReferenceTest ReadReferenceTail(TStream& stream);
    void ScanText(TStream& stream, std::vector<std::int32_t>& candidates, bool quiet);
    void CopyText(TStream& stream, TCopyEnd end);
    void CopyThrough(TStream& stream, std::int64_t from, std::int64_t to);
    void WriteReference(std::int32_t n);
    void WriteNumberLine(std::int64_t value, std::string_view tail);

    // ---- The frame (FrameWriter.cpp)
    std::string ViewerPreferencesLine() const;
    std::string PageModeLine() const;
    std::string PageLayoutLine() const;
    std::string OpenActionDestination() const;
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
    std::vector<std::int32_t> DeletedPages;     // page objects of the deleted range
    TNumberMap<std::uint8_t> Known;             // by source number: in the transfer list
    TNumberMap<std::int32_t> OutputNumbers;     // by source number: first index + NumberBase
    TNumberMap<TRole> Roles;                    // by source number
    TNumberMap<std::uint32_t> LookupVisits;     // by source number: last lookup that met it
    std::uint32_t LookupEpoch = 0;

    std::unordered_map<std::int32_t, TNodeInfo> Nodes;
    std::vector<TPagePlan> PagePlans;  // by kept page

    // By place: the object and the key path inside it joined ("" for an
    // object that is the dictionary itself).
    struct TPlaceKey {
        std::int32_t Object;
        std::string Path;
        bool operator==(const TPlaceKey&) const = default;
    };
    struct TPlaceHash {
        std::size_t operator()(const TPlaceKey& key) const {
            return std::hash<std::string>()(key.Path) * 31 + static_cast<std::size_t>(key.Object);
        }
    };
    std::unordered_map<TPlaceKey, TUsage, TPlaceHash> Usages;
    std::unordered_set<std::string> ScannedForms;   // form and context already read
    std::unordered_set<std::int32_t> DrawnObjects;  // see DrawnAlready
    std::unordered_map<std::int32_t, std::vector<TPrunePlan>> PrunePlans;  // by object
    std::unordered_map<std::int32_t, TEditedObject> Edited;

    std::unordered_set<std::int32_t> KeptAnnotations;
    std::unordered_set<std::int32_t> KeptFields;
    std::unordered_set<std::string> UsedDestinationNames;
    std::optional<std::unordered_map<std::string, TNamedDestination>> NamedDestinations;
    // What the catalog carries beyond the lines the writer sets itself, in order.
    std::vector<std::pair<std::string, TPdfValue>> CatalogEntries;

    std::string Token, Token2, Token3;  // reused so that reading allocates nothing
    std::vector<char> CopyBuffer;
    // The real data length of the stream being copied when its /Length is
    // wrong (-1: right, or no stream): written in place of the /Length value.
    std::int64_t RealLength = -1;
    bool CheckLength = false;  // while a whole object is copied
    // While an object cut off by the end of the file is copied: the end of
    // the data ends the copy, which closes what it left open.
    bool CopyingCutOff = false;
    // Where the file's last "endobj" stands, found once: only an object that
    // starts after it can be cut off.
    std::optional<std::int64_t> LastEndobj;
    std::vector<std::int32_t> Candidates;
    std::vector<std::int32_t> Pending;  // the collection's explicit stack
};

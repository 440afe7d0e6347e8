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
#include "writer/Collector.h"
#include "writer/ContentScanner.h"
#include "writer/Emitter.h"
#include "writer/PDFExcisor.h"
#include "writer/Planning.h"
#include "writer/ResourceUse.h"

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

    // The inheritable page values, and one value as found: its parse, its
    // source text, the source text between its key and it, and its holder.
    enum class TInheritable { Resources, MediaBox, CropBox, Rotate };
    static constexpr std::size_t kInheritableCount = 4;
    struct TPageValue {
        std::int32_t Owner = -1;
        TPdfValue Value;
        std::string Raw;
        std::string Lead;
        std::vector<TSplice> Splices;  // of Raw, found where it stood (Value.Start)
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
    // A value's source text, with what its copy changes in it.
    struct TSplicedText {
        std::string Text;
        std::int64_t Base = 0;  // where Text stood when its splices were found
        std::vector<TSplice> Splices;
        bool empty() const { return Text.empty(); }
    };
    // What a kept page object is written from.
    struct TPagePlan {
        TSplicedText Box;  // the media box text, from the blank after the key
        std::int32_t Rotate = 0;
        TSplicedText Resources;            // empty: none
        std::int32_t ResourcesOwner = -1;  // the holder of an inline dictionary
        TSplicedText Contents;             // empty: none
        // The references of the resources and contents, in order, as the
        // collection follows them.
        std::vector<std::int32_t> ResourceReferences;
        std::vector<std::int32_t> ContentReferences;
        std::vector<TPageEntry> Others;
        // The references inside the media box, collected and renumbered
        // like those of any other value.
        std::vector<std::int32_t> BoxReferences;
    };

    // ---- Source objects (SourceObjects.cpp)
    TObjectRef ReadObject(std::int32_t n) { return Sources.Read(n); }
    TSourceObject ParseObject(std::int32_t n) { return Analyst.ParseObject(n); }
    // The value itself, or the value of the object a reference names
    // (none for a missing object); `holder` keeps it alive.
    const TPdfValue* Resolve(const TPdfValue* value, TObjectRef& holder) {
        return Sources.Resolve(value, holder);
    }
    std::int32_t ResolveInteger(const TPdfValue& value) { return Sources.ResolveInteger(value); }

    // ---- Pages (PageWriter.cpp)
    std::vector<std::int32_t> KeptPageList(const TKeptPages& keptPageNumbers);
    void MarkRoles(const std::vector<std::int32_t>& keptPages);
    TNodeInfo& NodeInfo(std::int32_t n);
    void MarkAncestors(std::int32_t node);
    const TPageValue* InheritedValue(std::int32_t node, TInheritable key);
    std::optional<TPageValue> OwnValue(TSourceObject& page, std::int32_t n, TInheritable key);
    TPagePlan PlanPage(std::int32_t page);
    void PlanPageEntries(const TSourceObject& page, std::int32_t n, TPagePlan& plan,
                         const std::optional<TPageValue>& cropBox, const TResourcePlace* resources);
    void PlanMediaBox(const TPageValue& box, TPagePlan& plan);
    std::string BoxNumbers(const TPagePlan& plan);
    void WritePage(std::size_t m);
    void AddPageBookmark(std::size_t m, std::int32_t pageNumber);
    std::string SourceName() const;
    std::string SourceTitle() const;

    // ---- What the kept pages carry (DocumentCarrier.cpp)
    void ApplyEdits(TFeatureEdits& edits);
    std::optional<TPdfValue> FilterAnnotations(const TPdfValue& annotations,
                                               const TResourcePlace* pageResources);
    void ExcludeDeletedAnnotations();
    void PlanDocument();
    std::optional<TPdfValue> PlanOpenAction(const TPdfValue& catalog);

    // ---- Collection and renumbering (ObjectTransfer.cpp)
    void CollectCatalogEntries();
    void CollectPagePlan(const TPagePlan& plan);
    void TransferObject(std::int32_t n);
    void CopyObject(std::int32_t n, const TCopyPlan& plan);
    void CopyStreamEnd(std::int64_t dataEnd);
    void WriteEdited(std::int32_t n, const TEditedObject& edited);
    void CopySpliced(const TSplicedText& text);
    void WriteValue(const TPdfValue& value);
    void WriteNumberLine(std::int64_t value, std::string_view tail);

    // ---- The frame (FrameWriter.cpp)
    std::string ViewerPreferencesLine() const;
    std::string PageModeLine() const;
    std::string PageLayoutLine() const;
    std::string OpenActionDestination() const;
    void WriteOpenAction();
    void WriteInfoObject();
    std::int32_t WriteEncryptionObject();
    void WriteXRefTable();
    void WriteLine(std::string_view text);

    TPDFExcisor& Writer;
    TPDFAnalyst& Analyst;
    TStream& Source;
    TStream& Output;
    TPDFObjMemManager& Table;

    std::vector<std::int32_t> KeptPageNumbers;  // source page number of each kept page
    std::vector<std::int32_t> DeletedPages;     // page objects of the deleted range
    TNumberMap<TRole> Roles;                    // by source number
    TNumberMap<std::uint32_t> LookupVisits;     // by source number: last lookup that met it
    std::uint32_t LookupEpoch = 0;
    TSourceReader Sources;
    TDestinations Destinations;  // reads Roles

    std::unordered_map<std::int32_t, TNodeInfo> Nodes;
    std::vector<TPagePlan> PagePlans;  // by kept page
    // The source text of the object being copied; its room is reused.
    std::string CopyBuffer;

    std::unordered_map<std::int32_t, TEditedObject> Edited;

    std::unordered_set<std::int32_t> KeptAnnotations;
    // What the catalog carries beyond the lines the writer sets itself, in order.
    std::vector<std::pair<std::string, TPdfValue>> CatalogEntries;

    TResourceUse Resources;  // reads Roles
    TEmitter Emit;           // numbers through Collector, once it has numbered
    TCollector Collector;    // reads Roles and Edited, writes as Emit does
};

#pragma once
// What the helpers that plan one document feature each (destinations,
// outline, page labels, form, names, annotations) share: a read-only view
// of the source's objects, what the run knows each object to be, and the
// one walker of name and number trees. Each helper returns what it decided;
// the run applies it. Private to the writer.

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <unordered_set>
#include <utility>
#include <vector>

#include "analysis/PDFAnalyst.h"
#include "analysis/PDFModel.h"
#include "analysis/XrefTable.h"

// What the writer knows a source object to be.
enum class TRole : std::uint8_t {
    None,
    KeptPage,
    DeletedPage,
    TreeNode,  // page-tree nodes and the catalog: never copied
    Excluded   // belongs to deleted pages or was left out: never copied
};

// Where a destination leads.
enum class TTarget { None, Kept, Deleted };

// The source's objects as parsed values, through the analyst's cache.
class TSourceReader {
  public:
    explicit TSourceReader(TPDFAnalyst& analyst) : Analyst_(analyst) {}

    // Object n through the analyst's cache; a parse made here is shown to
    // OnParsed (the collector plans its copy from it).
    TParsedRef Read(std::int32_t n);
    std::function<void(std::int32_t, const TParsedObject&)> OnParsed;
    // The value itself, or the value of the object a reference names (none
    // for a missing object); `holder` keeps it alive.
    const TPdfValue* Resolve(const TPdfValue* value, TParsedRef& holder);
    // An integer given directly or by reference; 0 for anything else.
    std::int32_t ResolveInteger(const TPdfValue& value);
    // A stream's data as stored, and through its filters; none when it
    // cannot be read.
    std::optional<std::string> StreamBytes(const TParsedObject& object);
    std::optional<std::string> DecodedStream(const TParsedObject& object);
    TPDFAnalyst& Analyst() { return Analyst_; }

  private:
    TPDFAnalyst& Analyst_;
};

// Calls visit(key, value) for each pair of the name tree (leafKey "/Names")
// or number tree ("/Nums") at `root`, in tree order. A node met twice is
// not walked again, and nodes deeper than the document depth limit are not
// followed.
void ForEachTreeEntry(TSourceReader& source, const TPdfValue* root, std::string_view leafKey,
                      const std::function<void(const TPdfValue&, const TPdfValue&)>& visit);

// What a helper changed: objects written from a new value, and objects it
// left out (never copied, unless something the run keeps holds them).
struct TFeatureEdits {
    std::vector<std::pair<std::int32_t, TPdfValue>> Edited;
    std::vector<std::int32_t> Excluded;
};

// Which page a destination, action, link or outline item leads to; named
// destinations are looked up in the catalog's name tree and older /Dests.
class TDestinations {
  public:
    // A name's key as written (a string in the name tree, a name in the
    // older dictionary) and its value.
    struct TNamed {
        TPdfValue Key;
        TPdfValue Value;
        bool InTree = false;
    };

    TDestinations(TSourceReader& source, const TNumberMap<TRole>& roles)
        : Source_(source), Roles_(roles) {}

    TTarget Of(const TPdfValue& destination, int depth = 0);
    // The target of a GoTo action; other actions lead to no page of this file.
    TTarget OfAction(const TPdfValue* action);
    // The target of a link or outline item: its /Dest, else its action.
    TTarget OfItem(const TPdfValue& dictionary);
    // Every named destination, by the bytes of its name.
    const std::unordered_map<std::string, TNamed>& Named();

  private:
    void LoadNamed();

    TSourceReader& Source_;
    const TNumberMap<TRole>& Roles_;
    std::optional<std::unordered_map<std::string, TNamed>> Named_;
};

// The outline without the items that lead to deleted pages.
struct TOutlinePlan {
    std::optional<TPdfValue> Entry;  // the catalog's /Outlines; none when nothing is left
    TFeatureEdits Edits;
};
TOutlinePlan PlanOutline(TSourceReader& source, TDestinations& destinations,
                         const TPdfValue& catalog);

// Page labels for the kept pages (their source page numbers, from 1).
std::optional<TPdfValue> PlanPageLabels(TSourceReader& source, const TPdfValue& catalog,
                                        const std::vector<std::int32_t>& keptPageNumbers);

// The form with the fields that have a widget among the kept annotations.
struct TFormPlan {
    std::optional<TPdfValue> Entry;  // the catalog's /AcroForm
    TFeatureEdits Edits;
    std::optional<TPdfValue> Resources;  // the form's /DR, used whole
};
TFormPlan PlanForm(TSourceReader& source, const TPdfValue& catalog,
                   const std::unordered_set<std::int32_t>& keptAnnotations);

// The catalog's /Names and /Dests for what is kept: every named destination
// that leads to a kept page, the embedded files and the document's scripts.
std::vector<std::pair<std::string, TPdfValue>> PlanNames(TSourceReader& source,
                                                         TDestinations& destinations,
                                                         const TPdfValue& catalog);

// A page's annotations without the links that lead to deleted pages and
// their pop-ups.
struct TAnnotationPlan {
    // A kept annotation: its object number (-1 for a direct one) and its
    // dictionary (null when it is none).
    struct TKept {
        std::int32_t Number = -1;
        const TPdfValue* Dictionary = nullptr;
    };
    std::optional<TPdfValue> Changed;  // the kept list; none when nothing is left out
    std::vector<TKept> Kept;
    std::vector<std::int32_t> Dropped;
    std::vector<TParsedRef> Holders;  // keep the dictionaries alive
};
TAnnotationPlan PlanAnnotations(TSourceReader& source, TDestinations& destinations,
                                const TPdfValue& annotations);

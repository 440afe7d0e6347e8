#pragma once
// What the kept pages use of their resource dictionaries, and the pruning
// that follows from it. Private to the writer.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <unordered_set>
#include <utility>
#include <vector>

#include "writer/Collector.h"
#include "writer/ContentScanner.h"
#include "writer/Planning.h"

// A resource dictionary and where it lives: object and key path.
struct TResourcePlace {
    const TPdfValue* Dictionary = nullptr;
    TParsedRef Holder;  // keeps Dictionary alive
    std::int32_t Object = -1;
    std::vector<std::string> Path;
};

class TResourceUse {
  public:
    TResourceUse(TSourceReader& source, const TNumberMap<TRole>& roles)
        : Source_(source), Roles_(roles) {}

    // Reads what the page draws with its resources (`resources`, held by
    // object `owner`); returns them as a place, for what else draws with them.
    std::optional<TResourcePlace> UsePageResources(const TParsedObject& page,
                                                   const TPdfValue* resources, std::int32_t owner);
    // What an annotation's appearance streams draw; one without resources of
    // its own draws with its page's.
    void UseAppearances(const TPdfValue& annotation, const TResourcePlace* pageResources);
    // Resources used as a whole (a form's default resources).
    void UseWholeResources(const TPdfValue& value);
    // Turns the usage into pruning. Returns the objects copied as a whole
    // whose value changes; inline dictionaries are pruned as their pages
    // are written (PrunedResources).
    std::vector<std::pair<std::int32_t, TEditedObject>> BuildPrunedObjects();
    // The inline resources `text` of a page or a node (object `owner`),
    // when something of them is pruned.
    std::optional<TPdfValue> PrunedResources(std::int32_t owner, std::string_view text) const;
    // How many content streams could not be read (their resources stay whole).
    std::int32_t UnreadableContents() const { return UnreadableContents_; }

  private:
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
    const TResourcePlace* DrawingPlace(const TPdfValue& dictionary, std::int32_t n,
                                       const TResourcePlace* outer, std::string_view kind,
                                       std::optional<TResourcePlace>& ownPlace);
    void UseGraphicsState(const TPdfValue& state, const TResourcePlace* outer, int depth);
    bool ApplyPlans(std::int32_t object, const std::vector<std::string>& prefix,
                    TPdfValue& value) const;
    TParsedRef ReadObject(std::int32_t n) { return Source_.Read(n); }
    TParsedObject ParseObject(std::int32_t n) { return Source_.Analyst().ParseObject(n); }
    const TPdfValue* Resolve(const TPdfValue* value, TParsedRef& holder) {
        return Source_.Resolve(value, holder);
    }

    TSourceReader& Source_;
    const TNumberMap<TRole>& Roles_;
    std::unordered_map<TPlaceKey, TUsage, TPlaceHash> Usages_;
    std::unordered_set<std::string> ScannedForms_;   // form and context already read
    std::unordered_set<std::int32_t> DrawnObjects_;  // see DrawnAlready
    std::unordered_map<std::int32_t, std::vector<TPrunePlan>> PrunePlans_;  // by object
    std::int32_t UnreadableContents_ = 0;
};

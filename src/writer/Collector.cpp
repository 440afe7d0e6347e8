// Which source objects the kept pages and the document need. Every object
// is found by its parse: the references of its value are followed, and
// what its copy changes in its source text is planned then. Deleted pages,
// page-tree nodes and what was left out are never followed.

#include "writer/Collector.h"

#include <algorithm>

#include "platform/Errors.h"

namespace {

// How much may follow the value of an object cut off by the end of the file
// for the value to be written as a whole one.
constexpr std::int64_t kCutOffWindow = 1024 * 1024;

}  // namespace

TCollector::TCollector(TPDFAnalyst& analyst, const TNumberMap<TRole>& roles,
                       const std::unordered_map<std::int32_t, TEditedObject>& edited,
                       const TEmitter& emitter)
    : Analyst_(analyst),
      Source_(*analyst.Stream()),
      Roles_(roles),
      Edited_(edited),
      Known_(analyst.DenseObjectCount(), 0),
      PlanIndex_(analyst.DenseObjectCount(), -1),
      Emitter_(emitter) {}

void TCollector::StartWith(const std::vector<std::int32_t>& keptPages) {
    Objects_ = keptPages;
    KeptCount_ = keptPages.size();
    for (const std::int32_t page : keptPages) Known_[page] = 1;
}

std::optional<TCopyPlan> TCollector::CopyPlanOf(std::int32_t n) const {
    const std::int32_t index = Analyst_.IsValidNumber(n) ? PlanIndex_.Get(n) : -1;
    if (index < 0) return std::nullopt;
    const TStoredPlan& stored = Plans_[static_cast<std::size_t>(index)];
    TCopyPlan plan{stored.From,
                   stored.To,
                   stored.Closed,
                   stored.HasStream,
                   stored.DataStart,
                   stored.DataLength,
                   {},
                   TDataSource{stored.Crypt, n, stored.Generation}};
    plan.Splices =
        std::span<const TSplice>(Splices_).subspan(stored.FirstSplice, stored.SpliceCount);
    return plan;
}

void TCollector::AppendReferences(const TPdfValue& value, std::vector<std::int32_t>& out) const {
    if (value.IsReference()) {
        if (Analyst_.IsValidNumber(value.Number)) out.push_back(value.Number);
        return;
    }
    for (const TPdfValue& item : value.Items) {
        if (value.IsDictionary() && item.IsReference() && NameEquals(item.Key, "/Parent")) continue;
        AppendReferences(item, out);
    }
}

// Depth-first pre-order, as a recursion would, with an
// explicit stack so that long reference chains cannot exhaust the call
// stack. A number met again is skipped: it was appended and scanned already,
// and every object it refers to was appended then.
void TCollector::Collect(const std::vector<std::int32_t>& candidates) {
    std::vector<std::int32_t> pending(candidates.rbegin(), candidates.rend());
    RemoveKnown(pending);
    std::vector<std::int32_t> found;
    while (!pending.empty()) {
        const std::int32_t n = pending.back();
        pending.pop_back();
        if (Known_[n]) continue;
        Objects_.push_back(n);
        Known_[n] = 1;
        found.clear();
        CollectObject(n, found);
        RemoveKnown(found);
        pending.insert(pending.end(), found.rbegin(), found.rend());
    }
}

// Follows the references of source object n and plans its copy. An object
// whose entry is free, that no section defined or that cannot be parsed is
// written as null, and nothing is collected through it.
void TCollector::CollectObject(std::int32_t n, std::vector<std::int32_t>& found) {
    if (const auto edited = Edited_.find(n); edited != Edited_.end())
        return AppendReferences(edited->second.Value, found);
    if (const std::int32_t index = PlanIndex_.Get(n); index >= 0) {
        const TStoredPlan& plan = Plans_[static_cast<std::size_t>(index)];
        const auto first = References_.begin() + plan.FirstReference;
        found.insert(found.end(), first, first + plan.ReferenceCount);
        return;
    }
    // An object read already is not read again.
    const TParsedRef cached = Analyst_.CachedParsedObject(n);
    TObjectBytes at;
    std::optional<TParsedObject> parsed;
    try {
        at = Analyst_.LocateObject(n);
        if (!at) return;
        if (!cached) parsed = Analyst_.ParseObject(n);
    } catch (const EReadFailure&) {
        throw;
    } catch (const Exception&) {
        return;  // a damaged object stream, or an entry that names none
    }
    const TParsedObject& object = cached ? *cached : *parsed;
    if (object.Found && PlanCopy(n, object, at, false)) AppendReferences(object.Value, found);
}

void TCollector::Learn(std::int32_t n, const TParsedObject& object) {
    if (!object.Found || !Analyst_.IsValidNumber(n) || PlanIndex_.Get(n) >= 0 ||
        Edited_.count(n) != 0)
        return;
    if (const TObjectBytes at = Analyst_.LocateObject(n)) PlanCopy(n, object, at, true);
}

// What the copy of an unchanged object changes in its text: its references,
// its comments, and a stream's /Length where it does not say where the data
// ends (a damaged file) or is missing.
bool TCollector::PlanCopy(std::int32_t n, const TParsedObject& object, const TObjectBytes& at,
                          bool keepReferences) {
    TCopyPlan plan;
    plan.From = object.Value.Start;
    plan.To = static_cast<std::uint32_t>(object.Text.size());
    plan.Closed = object.Closed;
    plan.HasStream = object.HasStream;
    plan.DataStart = object.DataStart;
    plan.DataLength = object.DataLength;
    switch (CutOffOf(object, at)) {
        case TCutOff::Unreadable:
            return false;
        case TCutOff::Stream:
            // Data the end of the file cut into runs to that end.
            plan.DataLength = Source_.Size() - object.DataStart;
            break;
        default:
            break;
    }
    std::vector<TSplice> splices =
        SplicesOf(object.Value, object.Text, plan.From, plan.To, Emitter_.EncryptsStrings());
    const TPdfValue& dictionary = object.Value;
    if (plan.HasStream) {
        plan.Origin = Emitter_.OriginOf(n, dictionary, object.Generation);
        const std::int64_t written =
            Emitter_.WrittenLength(Source_, plan.DataStart, plan.DataLength, plan.Origin);
        if (const TPdfValue* length = dictionary.Find("/Length")) {
            if (Analyst_.StreamLength(dictionary) != written)
                AddSplice(splices,
                          TSplice{length->Lead, length->End, TSplice::TKind::LengthValue, written});
        } else {
            // Without a /Length the output would not be a valid file.
            const std::uint32_t close = dictionary.End - 2;
            AddSplice(splices, TSplice{close, close, TSplice::TKind::LengthEntry, written});
        }
    }
    // Only an object planned before it is collected needs its references kept.
    std::vector<std::int32_t> references;
    if (keepReferences) AppendReferences(object.Value, references);
    PlanIndex_[n] = static_cast<std::int32_t>(Plans_.size());
    Plans_.push_back(TStoredPlan{plan.From, plan.To, static_cast<std::uint32_t>(Splices_.size()),
                                 static_cast<std::uint32_t>(splices.size()), plan.DataStart,
                                 plan.DataLength, plan.Closed, plan.HasStream, plan.Origin.Method,
                                 plan.Origin.Generation,
                                 static_cast<std::uint32_t>(References_.size()),
                                 static_cast<std::uint32_t>(references.size())});
    Splices_.insert(Splices_.end(), splices.begin(), splices.end());
    References_.insert(References_.end(), references.begin(), references.end());
    return true;
}

// An object that starts after the file's last "endobj" was cut off by the
// end of the file. Its value is written when it is whole, and a stream's
// dictionary with the data there is; anything less is written as null.
TCollector::TCutOff TCollector::CutOffOf(const TParsedObject& object, const TObjectBytes& at) {
    if (at.Stream != &Source_) return TCutOff::None;
    if (!LastEndobj_) LastEndobj_ = FindLastText(Source_, "endobj", 0, Source_.Size());
    if (at.Start < *LastEndobj_) return TCutOff::None;
    if (object.HasStream) return TCutOff::Stream;
    // A whole value counts only when nothing but white space follows it.
    const std::int64_t valueEnd = at.Start + static_cast<std::int64_t>(object.Value.End);
    const std::int64_t rest = Source_.Size() - valueEnd;
    if (rest > kCutOffWindow) return TCutOff::Unreadable;
    const std::string text = ReadAt(Source_, valueEnd, rest);
    std::string_view token;
    return TPdfTokenizer(text).Next(token) == TPdfToken::End ? TCutOff::Value : TCutOff::Unreadable;
}

// Numbers compared as integers: every candidate is the canonical decimal
// text of a valid object number, so this equals comparing the texts.
// Deleted pages, page-tree nodes and what was left out are never followed.
void TCollector::RemoveKnown(std::vector<std::int32_t>& candidates) const {
    std::erase_if(candidates, [this](std::int32_t n) { return Known_.Get(n) != 0 || Blocked(n); });
}

bool TCollector::Blocked(std::int32_t n) const {
    const TRole role = Roles_.Get(n);
    return role != TRole::None && role != TRole::KeptPage;
}

// Keeps the first occurrence of each number, order unchanged. The kept pages
// stay as they are: a page object that the source page tree lists twice is
// written as two page objects, and references to it name the first.
void TCollector::RemoveDuplicates() {
    TNumberMap<std::uint8_t> seen(Analyst_.DenseObjectCount(), 0);
    std::size_t kept = 0;
    for (std::size_t i = 0; i < Objects_.size(); ++i) {
        const std::int32_t n = Objects_[i];
        const bool page = i < KeptCount_;
        if (!page && seen[n]) continue;
        seen[n] = 1;
        Objects_[kept++] = n;
    }
    Objects_.resize(kept);
}

// The source object at index i becomes output object i + base;
// a number listed twice maps to its first index.
void TCollector::Number(std::int32_t base) {
    RemoveDuplicates();
    OutputNumbers_.Reset(Analyst_.DenseObjectCount(), -1);
    for (std::size_t i = 0; i < Objects_.size(); ++i) {
        std::int32_t& number = OutputNumbers_[Objects_[i]];
        if (number == -1) number = static_cast<std::int32_t>(i) + base;
    }
}

std::int32_t TCollector::OutputNumber(std::int32_t n) const {
    return Analyst_.IsValidNumber(n) ? OutputNumbers_.Get(n) : -1;
}

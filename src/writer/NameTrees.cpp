// The one walker of name trees and number trees: the leaves' pairs in tree
// order, with every node taken once.

#include "analysis/Limits.h"
#include "writer/Planning.h"

namespace {

void WalkTree(TSourceReader& source, const TPdfValue* node, std::string_view leafKey, int depth,
              std::unordered_set<std::int32_t>& seen,
              const std::function<void(const TPdfValue&, const TPdfValue&)>& visit) {
    // A missing node, or one deeper than the document depth limit, ends this branch.
    if (node == nullptr || depth > ReadLimits().MaxDocumentDepth) return;
    // Only references are recorded in seen, so a shared or looping kid object is walked once.
    // Inline kids are always walked.
    if (node->IsReference() && !seen.insert(node->Number).second) return;
    TParsedRef holder, pairsHolder, kidsHolder;
    const TPdfValue* dictionary = source.Resolve(node, holder);
    if (dictionary == nullptr || !dictionary->IsDictionary()) return;
    const TPdfValue* pairs = source.Resolve(dictionary->Find(leafKey), pairsHolder);
    // The leaf array is read two items at a time. With 5 items, pairs (0,1) and (2,3) are visited
    // and item 4 is ignored.
    if (pairs != nullptr && pairs->IsArray())
        for (std::size_t i = 0; i + 1 < pairs->Items.size(); i += 2)
            visit(pairs->Items[i], pairs->Items[i + 1]);
    // The kids are walked after this node's own pairs, so entries come in tree order.
    const TPdfValue* kids = source.Resolve(dictionary->Find("/Kids"), kidsHolder);
    if (kids != nullptr && kids->IsArray())
        for (const TPdfValue& kid : kids->Items)
            WalkTree(source, &kid, leafKey, depth + 1, seen, visit);
}

}  // namespace

void ForEachTreeEntry(TSourceReader& source, const TPdfValue* root, std::string_view leafKey,
                      const std::function<void(const TPdfValue&, const TPdfValue&)>& visit) {
    // One seen set serves the whole walk, shared by every branch.
    std::unordered_set<std::int32_t> seen;
    WalkTree(source, root, leafKey, 0, seen, visit);
}

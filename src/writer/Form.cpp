// The interactive form with the fields that have a widget on a kept page,
// each field's /Kids pruned the same way, /CO pruned, /XFA dropped (it
// describes the whole document and would override the pruned form).

#include "analysis/Limits.h"
#include "writer/Planning.h"

namespace {

class TFormPlanner {
  public:
    TFormPlanner(TSourceReader& source, const std::unordered_set<std::int32_t>& keptAnnotations,
                 TFeatureEdits& edits)
        : Source_(source), KeptAnnotations_(keptAnnotations), Edits_(edits) {}

    // True when field n has a widget on a kept page, itself or below it. A
    // field whose /Kids lose entries is written with the kept ones; a field
    // that is left out is never followed.
    bool PlanField(std::int32_t n, int depth) {
        if (depth > ReadLimits().MaxDocumentDepth || !Visiting_.insert(n).second)
            return Kept_.count(n) != 0;
        const TParsedRef field = Source_.Read(n);
        if (!field->Found || !field->Value.IsDictionary()) return false;
        bool keep = KeptAnnotations_.count(n) != 0;
        TParsedRef kidsHolder;
        const TPdfValue* kids = Source_.Resolve(field->Value.Find("/Kids"), kidsHolder);
        TPdfValue keptKids = TPdfValue::MakeArray();
        bool changed = false;
        if (kids != nullptr && kids->IsArray()) {
            for (const TPdfValue& kid : kids->Items) {
                if (kid.IsReference() && PlanField(kid.Number, depth + 1)) {
                    keptKids.Items.push_back(kid);
                    keep = true;
                } else {
                    changed = true;
                }
            }
        }
        if (!keep) {
            Edits_.Excluded.push_back(n);
            return false;
        }
        Kept_.insert(n);
        if (changed) {
            TPdfValue edited = field->Value;
            edited.Set("/Kids", std::move(keptKids));
            Edits_.Edited.emplace_back(n, std::move(edited));
        }
        return true;
    }

    bool Kept(std::int32_t n) const { return Kept_.count(n) != 0; }

  private:
    TSourceReader& Source_;
    const std::unordered_set<std::int32_t>& KeptAnnotations_;
    TFeatureEdits& Edits_;
    std::unordered_set<std::int32_t> Visiting_;
    std::unordered_set<std::int32_t> Kept_;
};

}  // namespace

TFormPlan PlanForm(TSourceReader& source, const TPdfValue& catalog,
                   const std::unordered_set<std::int32_t>& keptAnnotations) {
    TFormPlan plan;
    TParsedRef holder, fieldsHolder, orderHolder;
    const TPdfValue* form = source.Resolve(catalog.Find("/AcroForm"), holder);
    if (form == nullptr || !form->IsDictionary()) return plan;
    const TPdfValue* fields = source.Resolve(form->Find("/Fields"), fieldsHolder);
    if (fields == nullptr || !fields->IsArray()) return plan;
    TFormPlanner planner(source, keptAnnotations, plan.Edits);
    TPdfValue keptFields = TPdfValue::MakeArray();
    for (const TPdfValue& field : fields->Items)
        if (field.IsReference() && planner.PlanField(field.Number, 0))
            keptFields.Items.push_back(field);
    if (keptFields.Items.empty()) return plan;
    TPdfValue result = *form;
    result.Set("/Fields", std::move(keptFields));
    result.Erase("/XFA");
    if (const TPdfValue* order = source.Resolve(form->Find("/CO"), orderHolder);
        order && order->IsArray()) {
        TPdfValue keptOrder = TPdfValue::MakeArray();
        for (const TPdfValue& field : order->Items)
            if (field.IsReference() && planner.Kept(field.Number)) keptOrder.Items.push_back(field);
        result.Set("/CO", std::move(keptOrder));
    }
    if (const TPdfValue* resources = form->Find("/DR")) plan.Resources = *resources;
    plan.Entry = std::move(result);
    return plan;
}

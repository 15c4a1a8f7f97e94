#pragma once
// The rental document rules screen's state and its two server operations:
// the reload (asking first when there are unpublished edits) and the
// publish of the whole document against the revision it was based on. The
// view owns the model and redraws on `changed`; an answer that arrives after
// the view is gone is dropped.

#include "cache/records/inventory_item_record.h"
#include "cache/records/projections/inventory_category_registry.h"
#include "core/base/instant.h"
#include "core/base/json.h"
#include "core/errors/state_refusal_text.h"
#include "rentals/tariffs/documents/contract_rule_profiles.h"

#include <QCoroTask>

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace nurv {

// The screen's view inputs: key, load, save and the category options.
struct RentalDocumentsPanel {
    std::string key;
    std::function<QCoro::Task<Json>()> load;
    std::function<QCoro::Task<Json>(Json)> save;
    std::vector<IdTitleOption> categoryOptions;
};

struct RentalDocumentRulesScreenState {
    std::string baseTemplate;
    std::int64_t revision = 0;
    int tab = 0;  // 0 categories, 1 profiles, 2 base contract
    bool loading = false;
    bool publishing = false;
    bool unsaved = false;
    std::string errorText;
    std::vector<Json> profiles;
    std::vector<Json> rules;
    std::vector<IdTitleOption> documentOptions;
};

// Reads the document into the state in one change (unsaved off, error
// cleared); a failed read raises and leaves the state as it was.
void parseContractRuleProfiles(RentalDocumentRulesScreenState& state, const Json& document);

struct RentalDocumentRulesModel {
    RentalDocumentRulesScreenState state;
    RentalDocumentsPanel panel;
    bool shown = true;
    // The discard question ("Отменить несохранённые изменения?"); true
    // discards. Empty: never discard.
    std::function<QCoro::Task<bool>()> askDiscard;
    // The 4-second notice.
    std::function<void(const std::string&)> notice;
    // Where a failed publish leaves its own text.
    FailureLogLine log;
    // The state changed: redraw.
    std::function<void()> changed;
    std::function<Instant()> now;
    std::function<std::string()> newOperationId;
};

// True at once without unpublished edits, else the question's answer.
QCoro::Task<bool> confirmDiscardContractRuleChanges(std::shared_ptr<RentalDocumentRulesModel> model);
QCoro::Task<void> reloadContractRules(std::shared_ptr<RentalDocumentRulesModel> model);
// Publishes the unsaved rules under a new operation id at the model's now
// (nothing while one runs, loads or nothing is unsaved); a failure leaves
// kRentalDocumentsPublishFailureText and the person's text in the error
// line, the failure itself going to the model's log.
QCoro::Task<void> publishRentalDocuments(std::shared_ptr<RentalDocumentRulesModel> model);

// The catalog's categories, then the categories of inventory items the
// catalog lacks (titled with the item's category name, else the code),
// ordered by title.
std::vector<IdTitleOption> rentalDocumentCategoryOptions(const std::optional<InventoryCategoryCatalog>& catalog,
                                                         const std::vector<InventoryItemRecord>& items);

}  // namespace nurv

/*
 * Moves one document between the server and the screen state: a reload or a publish raises its
 * flag, redraws, awaits the panel's call and reads the answer with the same parser. Each operation
 * refuses to start while either flag is up, so the two do not overlap on one model. Both
 * coroutines hold the model by shared_ptr, which keeps it alive while they are suspended.
 * Separately, the category choices are merged from the catalog and the inventory items.
 */
#include "rentals/tariffs/documents/rental_document_rules_model.h"

#include "core/base/exception_text.h"
#include "core/base/text.h"
#include "core/crypto/identifiers.h"
#include "core/errors/state_refusal_text.h"

#include <algorithm>
#include <exception>
#include <utility>

namespace nurv {

namespace {

void notifyChanged(const RentalDocumentRulesModel& model) {
    if (model.shown && model.changed) model.changed();
}

}  // namespace

void parseContractRuleProfiles(RentalDocumentRulesScreenState& state, const Json& document) {
    // Reading into a local comes first because it may raise; the state is touched once the whole
    // document is in hand. The loading and publishing flags stay with the caller.
    ContractRuleProfilesDocument content = readContractRuleProfiles(document);
    state.revision = content.revision;
    state.baseTemplate = std::move(content.baseTemplate);
    state.profiles = std::move(content.profiles);
    state.rules = std::move(content.rules);
    state.documentOptions = std::move(content.options);
    state.unsaved = false;
    state.errorText.clear();
}

QCoro::Task<bool> confirmDiscardContractRuleChanges(std::shared_ptr<RentalDocumentRulesModel> model) {
    if (!model->state.unsaved) co_return true;
    if (!model->askDiscard) co_return false;
    // A yes does not lower `unsaved`: the edits stay in the state until a new document is read, so
    // they survive a load that then fails.
    co_return co_await model->askDiscard();
}

QCoro::Task<void> reloadContractRules(std::shared_ptr<RentalDocumentRulesModel> model) {
    if (model->state.loading || model->state.publishing || !model->panel.load) co_return;
    if (!co_await confirmDiscardContractRuleChanges(model)) co_return;
    // The question may have suspended this coroutine, so the view can be gone or another operation
    // under way; the guards are checked again before the flag goes up.
    if (!model->shown || model->state.loading || model->state.publishing) co_return;
    model->state.loading = true;
    model->state.errorText.clear();
    notifyChanged(*model);
    try {
        const Json document = co_await model->panel.load();
        if (model->shown) parseContractRuleProfiles(model->state, document);
    } catch (...) {
        model->state.errorText = rentalDocumentsLoadErrorText(std::current_exception());
    }
    model->state.loading = false;
    notifyChanged(*model);
}

QCoro::Task<void> publishRentalDocuments(std::shared_ptr<RentalDocumentRulesModel> model) {
    RentalDocumentRulesScreenState& state = model->state;
    if (state.publishing || state.loading || !state.unsaved || !model->panel.save) co_return;
    state.publishing = true;
    state.errorText.clear();
    notifyChanged(*model);
    try {
        // Inside the try, so a failure while making the id or the body also reaches the error line
        // and lowers the flag.
        const std::string operationId = model->newOperationId ? model->newOperationId() : generateUuidV4();
        const Instant at = (model->now ? model->now() : Instant::fromMicrosSinceEpoch(0)).toUtc();
        Json body = rentalDocumentsPublishRequest(state.revision, toLowerText(operationId), at.toIso8601(),
                                                  state.baseTemplate, state.profiles, state.rules);
        const Json answer = co_await model->panel.save(std::move(body));
        if (model->shown) {
            // The answer is read as the full new document, so the next publish is based on its
            // revision.
            parseContractRuleProfiles(model->state, answer);
            if (model->notice) model->notice("Правила опубликованы · версия " + std::to_string(model->state.revision));
        }
    } catch (...) {
        model->state.errorText =
            std::string(kRentalDocumentsPublishFailureText) + "\n" +
            personRefusalShown(std::current_exception(), "rental documents publish failed:", model->log);
    }
    model->state.publishing = false;
    notifyChanged(*model);
}

std::vector<IdTitleOption> rentalDocumentCategoryOptions(const std::optional<InventoryCategoryCatalog>& catalog,
                                                         const std::vector<InventoryItemRecord>& items) {
    std::vector<IdTitleOption> options;
    // Entries already collected win: with "a" in the catalog, an item with category " a " adds
    // nothing, while an item "b" with a blank category name adds "b" titled "b". Among items
    // sharing a code the first gives the title.
    const auto known = [&](const std::string& id) {
        return std::any_of(options.begin(), options.end(), [&](const IdTitleOption& o) { return o.id == id; });
    };
    if (catalog)
        for (const InventoryCategory& category : catalog->categories)
            if (!known(category.id)) options.push_back({category.id, category.name});
    for (const InventoryItemRecord& item : items) {
        const std::string id = trimText(item.category);
        if (id.empty() || known(id)) continue;
        const std::string title = trimText(item.category_name);
        options.push_back({id, title.empty() ? id : title});
    }
    sortOptionsByTitle(options);
    return options;
}

}  // namespace nurv

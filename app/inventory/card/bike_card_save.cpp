/*
 * Saves the inventory card form as a new bike or an edit, picking one of four writes by backend
 * and by whether the form holds an edited item. saveBikeCardEdit checks the form, then hands
 * saveBikeCardBody to the shell's exclusive busy action. The two share a BikeCardSaveRun, through
 * which the body tells the caller how far it got before any failure.
 */
#include "inventory/card/bike_card_save.h"

#include "core/base/errors.h"
#include "inventory/card/bike_details_update.h"
#include "rentals/operations/store/business_operation_store.h"

#include <memory>

namespace nurv {

namespace {

// Held by both the caller and the body, because the busy action reports a failure itself and gives
// nothing back. operationId is filled only by an edit on the next backend.
struct BikeCardSaveRun {
    bool done = false;
    std::optional<std::string> operationId;
};

QCoro::Task<void> saveBikeCardBody(BikeCardSaveShell* shell, std::shared_ptr<BikeCardSaveRun> run) {
    InventoryCardForm& form = shell->inventoryCardForm();
    std::optional<RentalPoint> point = form.point;
    if (!point) point = shell->currentScopedPoint();
    NewBikeInput fields = newInventoryItemFromForm(form);
    fields.point = point;
    // Both flags are taken before the form is reset, as the notice at the end still depends on
    // them.
    const bool editing = form.editedItem.has_value();
    const bool next = shell->usesNextBackend();
    if (next && editing) {
        // Only this branch insists on a point, since its command carries a point id; the other
        // three pass the optional on.
        if (!point) throw StateError(kInventoryPointNeededText);
        BikeDetailsUpdateInputs inputs;
        inputs.operationId = shell->newOperationId();
        inputs.bikeLocalRef = form.editedItem->local_ref;
        inputs.point = *point;
        inputs.name = form.name;
        inputs.category = form.category;
        inputs.size = form.size;
        inputs.hasChildSeat = form.hasChildSeat;
        inputs.description = form.description;
        run->operationId = recordBikeDetailsUpdate(shell->businessOperationStore(), inputs).operationId;
    } else if (next) {
        createBikeOnNext(shell->bikeEntityWrites(), fields, shell->categoryRegistry());
    } else if (editing) {
        saveBikeLegacy(shell->legacyFleetWrites(), *form.editedItem, fields, form.price);
    } else {
        createBikeLegacy(shell->legacyFleetWrites(), fields, form.price);
    }
    resetInventoryForm(shell->inventoryCardForm(), shell->currentScopedPoint());
    // Set before the awaits below, so a reload that throws still ends as saved.
    run->done = true;
    co_await shell->showInventorySection();
    co_await shell->reloadWorkspaceData();
    if (next) {
        shell->showStatusNotice(editing ? kNextInventorySavedText : kNextInventoryCreatedText);
    } else {
        shell->showStatusNotice(editing ? kLegacyInventorySavedText : kLegacyInventoryCreatedText);
    }
}

}  // namespace

QCoro::Task<BikeCardSaveOutcome> saveBikeCardEdit(BikeCardSaveShell* shell) {
    if (const std::optional<std::string> refusal = inventoryFormRefusal(shell->inventoryCardForm())) {
        shell->showStatusNotice(*refusal);
        co_return BikeCardSaveOutcome::refused;
    }
    auto run = std::make_shared<BikeCardSaveRun>();
    std::function<QCoro::Task<void>()> action = [shell, run] { return saveBikeCardBody(shell, run); };
    co_await shell->runExclusiveBusyAction(std::move(action));
    // The operation is recorded once its transaction committed, even when a
    // later step (the reload) failed: it is confirmed all the same.
    if (run->operationId) shell->startBusinessAutoConfirmation(*run->operationId);
    co_return run->done ? BikeCardSaveOutcome::saved : BikeCardSaveOutcome::failed;
}

}  // namespace nurv

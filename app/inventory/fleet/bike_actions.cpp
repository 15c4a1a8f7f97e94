/*
 * Runs status changes and deletions of a bike against the backend in use. The public entry points
 * wrap a body in the shell's exclusive busy action; each body writes locally first, then reloads
 * the workspace and shows a notice. The order matters, since the status notice takes its label
 * from the reloaded list and the form must let go of a deleted bike.
 */
#include "inventory/fleet/bike_actions.h"

#include "core/base/text.h"
#include "session/access/section_permissions.h"

namespace nurv {

namespace {

// The reloaded copy of the item in the workspace list, else the item.
InventoryItemRecord reloadedCopy(FleetActionShell& shell, const InventoryItemRecord& item) {
    for (const InventoryItemRecord& listed : shell.workspaceInventory()) {
        if (listed.id == item.id) return listed;
    }
    return item;
}

// Tells whether the card form holds this item, by id or, when matchLocalRef is set, by local ref.
// Two items that both lack a local ref do not match, because a must have a value.
bool formEdits(FleetActionShell& shell, const InventoryItemRecord& item, bool matchLocalRef) {
    const std::optional<InventoryItemRecord> edited = shell.editedInventoryItem();
    if (!edited) return false;
    if (edited->id == item.id) return true;
    if (!matchLocalRef) return false;
    const std::optional<std::string> a = bikeLocalRefOrNull(&*edited);
    return a && a == bikeLocalRefOrNull(&item);
}

QCoro::Task<void> changeBikeStatusBody(FleetActionShell* shell, InventoryItemRecord item, std::string status) {
    if (shell->usesNextBackend()) {
        writeNextBikeStatus(shell->bikeEntityWrites(), item, status);
        // Comes after the status write, so a status that could not be written creates no task.
        // Case and outer spaces are ignored: " Repair " counts as well.
        if (toLowerText(trimText(status)) == "repair") createAutomaticBikeRepairTask(*shell, item);
        co_await shell->reloadWorkspaceData();
        shell->showStatusNotice(kNextBikeStatusQueuedText + shell->bikeStatusLabel(reloadedCopy(*shell, item)));
        co_return;
    }
    queueLegacyBikeStatus(shell->legacyFleetWrites(), item, status);
    co_await shell->reloadWorkspaceData();
    shell->showStatusNotice(kLegacyBikeStatusChangedText + shell->bikeStatusLabel(reloadedCopy(*shell, item)));
}

}  // namespace

void createAutomaticBikeRepairTask(FleetActionShell& shell, const InventoryItemRecord& item) {
    BikeRepairTaskInputs inputs;
    inputs.debugLog = [&shell](const std::string& text) { shell.debugLog(text); };
    // Failing to find the point or the employees only skips the task; the status change that led
    // here goes on to its reload and notice.
    try {
        inputs.point = shell.findRecordRentalPoint(item);
        inputs.employees = shell.workspaceEmployees();
    } catch (const std::exception& error) {
        shell.debugLog(std::string("automatic bike repair task skipped: ") + error.what());
        return;
    }
    createAutomaticBikeRepairTask(shell.bikeRepairTasks(), shell.clock(), item, inputs);
}

QCoro::Task<void> changeBikeStatus(FleetActionShell* shell, InventoryItemRecord item, std::string status) {
    // The lambda copies the item and status, and the body takes them by value, so its coroutine
    // keeps its own copies across each await.
    std::function<QCoro::Task<void>()> action = [shell, item, status]() {
        return changeBikeStatusBody(shell, item, status);
    };
    co_await shell->runExclusiveBusyAction(std::move(action));
}

std::string bikeDisplayName(const InventoryItemRecord& item) {
    // The trim only decides whether a name exists; the name itself is returned with its spaces.
    if (!trimText(item.name).empty()) return item.name;
    return "велосипед #" + std::to_string(item.id);
}

QCoro::Task<void> deleteBikeWithConfirmation(FleetActionShell* shell, InventoryItemRecord item) {
    // The right is checked before the question is asked. deleteBikeAction does neither, so a
    // caller that goes to it directly must have done both.
    if (!canDeleteInSection(shell->login(), "inventory")) {
        shell->showOperationError(kBikeNotDeletedTitle, kNoInventoryDeleteRightText);
        co_return;
    }
    const bool confirmed = co_await shell->confirmDeletion(kDeleteBikeQuestion, bikeDisplayName(item));
    if (!confirmed) co_return;
    std::function<QCoro::Task<void>()> action = [shell, item]() { return deleteBikeAction(shell, item); };
    co_await shell->runExclusiveBusyAction(std::move(action));
}

QCoro::Task<void> deleteBikeAction(FleetActionShell* shell, InventoryItemRecord item) {
    const bool next = shell->usesNextBackend();
    if (next) {
        deleteNextBike(shell->bikeEntityWrites(), item);
    } else {
        deleteLegacyBike(shell->legacyFleetWrites(), item);
    }
    // Runs only after the deletion went through, so a refused one leaves the form as it was. Local
    // refs are compared on the next backend only.
    if (formEdits(*shell, item, next)) shell->resetInventoryForm();
    co_await shell->reloadWorkspaceData();
    shell->showStatusNotice(next ? kNextBikeDeletedText : kLegacyBikeDeletedText);
}

}  // namespace nurv

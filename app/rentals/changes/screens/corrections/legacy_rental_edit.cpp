/*
 * Sorts the rows of a rental group against the items left in the edit dialog into retained,
 * removed and added ones, and hands them to applyRentalEdit inside the exclusive busy action. The
 * prompts and the start check come first, so a cancelled or refused edit ends before anything is
 * written. The inputs and a done flag are shared with the action through shared pointers. The log
 * lines, selection, reload and status message follow only when that flag was set.
 */
#include "rentals/changes/screens/corrections/legacy_rental_edit.h"

#include "core/base/errors.h"
#include "core/base/text.h"
#include "rentals/changes/corrections/apply_rental_edit.h"
#include "rentals/changes/screens/flows/rental_change_flow_steps.h"
#include "rentals/operations/rules/rental_durations.h"
#include "rentals/operations/rules/rental_edit_flow_rules.h"
#include "rentals/operations/rules/rental_edit_values.h"
#include "rentals/operations/rules/rental_row_predicates.h"

#include <algorithm>
#include <exception>
#include <memory>
#include <set>
#include <string>
#include <vector>

namespace nurv {

namespace {

constexpr const char* kLegacyEditTitle = "Прокат не изменён";

// The prefix keeps ids and names apart: id 7 gives "id:7", while an item without an id that is
// named "7" gives "nm:7".
std::string legacyInventoryKey(const InventoryItemRecord& item) {
    if (item.id >= 1) return "id:" + std::to_string(item.id);
    return "nm:" + toLowerText(trimText(item.name));
}

// Either sign is enough, and a blank reopened_at counts as none.
bool legacyRowWasReopened(const RentalRecord& row) {
    return row.reopen_count >= 1 || !trimText(row.reopened_at.value_or(std::string())).empty();
}

QCoro::Task<void> writeLegacyRentalEdit(RentalCorrectionShell* shell, std::shared_ptr<LegacyRentalEditInputs> inputs,
                                        std::shared_ptr<bool> done, ProtectedActionAppliedMarker* applied) {
    applyRentalEdit(shell->legacyRentalCache(), shell->mainDatabase(), shell->clock(), *inputs);
    // Reached only when applyRentalEdit returned, so an edit that throws leaves both the marker
    // and the flag unset.
    markProtectedActionApplied(applied);
    *done = true;
    co_return;
}

}  // namespace

QCoro::Task<void> editLegacyRentalGroup(RentalCorrectionShell* shell, std::vector<RentalRecord> rows,
                                        RentalEditDialogResult result, ProtectedActionAppliedMarker* applied) {
    if (rows.empty()) co_return;
    bool reasonGiven = false;
    // The legacy rows carry no reason: the application's log keeps each one
    // with the rows it concerns, once the edit is stored.
    std::vector<std::string> reasonLines;
    // One reopened row makes the reason necessary for the whole group.
    if (std::any_of(rows.begin(), rows.end(), legacyRowWasReopened)) {
        const std::optional<std::string> reason = co_await shell->promptTextInputFromWorkspace(
            "Этот прокат уже закрывали и возвращали в работу. Укажите причину изменения.",
            "Причина изменения возобновлённого проката");
        if (!reason || !shell->viewShown()) co_return;
        reasonGiven = true;
        reasonLines.push_back("rental.edit reopened rental=" + std::to_string(rows.front().id) + " reason=" + *reason);
    }
    const RentalRecord& first = rows.front();
    // When neither the start nor the creation time can be parsed, there is nothing to compare with
    // and the check below is skipped.
    std::optional<Instant> storedStart = parseDateTextLocal(first.start_time);
    if (!storedStart) storedStart = parseDateTextLocal(first.created_at);
    // An unchanged start passes even with closed rows; moving 10:00 to 10:15 needs the edit right
    // and every row open.
    if (storedStart && *storedStart != result.start) {
        const bool allActive = std::all_of(rows.begin(), rows.end(), isRentalOpen);
        if (!canEditRentals(shell->loginRecord()) || !allActive) {
            co_await shell->showOperationError(
                kLegacyEditTitle,
                std::make_exception_ptr(StateError("Время старта можно менять только у действующего проката с правом "
                                                   "редактирования.")));
            co_return;
        }
    }
    const std::vector<InventoryItemRecord> inventory = shell->workspaceBikes();
    std::set<std::string> chosen;
    for (const InventoryItemRecord& item : result.items) chosen.insert(legacyInventoryKey(item));
    std::set<std::string> present;
    auto in = std::make_shared<LegacyRentalEditInputs>();
    // With rows A and B and the dialog returning B and C, B is retained, A is removed and the next
    // loop adds C.
    for (const RentalRecord& row : rows) {
        const std::string key = legacyInventoryKey(inventoryItemForRental(row, inventory));
        present.insert(key);
        (chosen.contains(key) ? in->retained : in->removed).push_back(row);
    }
    for (const InventoryItemRecord& item : result.items) {
        if (!present.contains(legacyInventoryKey(item))) in->added.push_back(item);
    }
    // A reason already given for a reopened rental covers the removal too, so the user is asked at
    // most once.
    if (!in->removed.empty() && !reasonGiven) {
        const std::optional<std::string> reason = co_await shell->promptTextInputFromWorkspace(
            // The legacy server keeps no reason, so the prompt promises no
            // history.
            "Укажите, почему клиент отказался от выбранного инвентаря.", "Причина частичной отмены проката");
        if (!reason || !shell->viewShown()) co_return;
        std::string ids;
        for (const RentalRecord& row : in->removed) ids += (ids.empty() ? "" : ",") + std::to_string(row.id);
        reasonLines.push_back("rental.partial_cancel rows=" + ids + " reason=" + *reason);
    }
    // This is false only when the dialog returned no items. In that case all rows go back to
    // retained and none counts as removed.
    in->keepsItems = !result.items.empty() && (!in->retained.empty() || !in->added.empty());
    if (in->retained.empty() && !in->keepsItems) {
        in->retained = rows;
        in->removed.clear();
    }
    in->client = findClientForRental(shell->loadedClients(), first);
    in->minutes = rentalEditResultMinutes(result);
    in->inventory = inventory;
    in->clients = shell->loadedClients();
    in->deviceId = shell->legacyDeviceId();
    // Moved last, because the minutes above are still read from the result.
    in->result = std::move(result);
    // Copied before the action runs. When every old row was replaced by new items, the group's
    // first row is selected instead.
    const RentalRecord selected = in->retained.empty() ? first : in->retained.front();
    auto done = std::make_shared<bool>(false);
    std::function<QCoro::Task<void>()> action = [shell, in, done, applied] {
        return writeLegacyRentalEdit(shell, in, done, applied);
    };
    co_await shell->runExclusiveBusyAction(std::move(action), kLegacyEditTitle);
    if (!*done) co_return;
    // The reasons are logged even if the view has closed meanwhile; only the steps on the screen
    // depend on it.
    for (const std::string& line : reasonLines) shell->appendDebugLog(line);
    if (!shell->viewShown()) co_return;
    shell->selectRental(selected);
    co_await shell->reloadWorkspaceData();
    shell->postStatus("Прокат обновлен локально и поставлен в очередь");
}

}  // namespace nurv

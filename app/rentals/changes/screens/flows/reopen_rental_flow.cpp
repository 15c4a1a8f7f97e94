/*
 * Reopens finished rentals in two stages. reopenRentalFromList checks the permission, filters the
 * rows and, on the next backend, settles one rental id and a reason. performRentalReopen then
 * stores the reopen inside the shell's exclusive busy action. Both work on one shared
 * RentalReopenRun, which carries the input in and the operation id back out. That id decides
 * whether a confirmation follows, so the legacy branch, which sets none, ends with the banner.
 */
#include "rentals/changes/screens/flows/reopen_rental_flow.h"

#include "cache/lists/cached_rental_tests.h"
#include "core/base/errors.h"
#include "core/base/text.h"
#include "rentals/changes/actions/rental_change_pieces.h"
#include "rentals/changes/legacy/reopen_legacy_rental.h"
#include "rentals/changes/reopen/build_rental_reopen_operation.h"
#include "rentals/changes/screens/flows/rental_change_flow_steps.h"
#include "rentals/operations/rules/rental_edit_flow_rules.h"
#include "session/records/role_words.h"

#include <memory>
#include <set>

namespace nurv {

namespace {

constexpr const char* kReopenTitle = "Статус проката не изменён";

// What the two stages share. `kept` must hold at least one row before performRentalReopen starts,
// since that reads its front row; `rentalId` and `reason` are filled on the next backend alone.
struct RentalReopenRun {
    std::vector<RentalRecord> kept;
    std::optional<RentalPoint> point;
    std::string rentalId;
    std::string reason;
    // Borrowed from the caller and written after suspension points, so the marker has to live
    // until the flow has finished.
    ProtectedActionAppliedMarker* applied = nullptr;
    std::optional<std::string> operationId;
};

// Either id is enough: a row with inventory_id 0 and a local id of blanks fails, while one without
// inventory_id but with a non-blank local id passes.
bool hasReopenableBike(const RentalRecord& row) {
    return (row.inventory_id && *row.inventory_id > 0) || !trimText(row.local_inventory_id.value_or("")).empty();
}

QCoro::Task<void> performRentalReopen(RentalChangeShell* shell, std::shared_ptr<RentalReopenRun> run) {
    if (shell->backendKind() == BackendKind::legacy) {
        LegacyRentalReopenContext context{&shell->mainDatabase(), &shell->legacyRentalCache(), &shell->clock()};
        for (const RentalRecord& row : run->kept) {
            reopenLegacyRentalAsNew(context, shell->legacyDeviceId(), shell->rememberedPaymentType(), row);
            // Marked inside the loop: if the second of three rows throws, the first is already
            // reopened and the marker has to say so.
            markProtectedActionApplied(run->applied);
        }
    } else {
        const RentalEditSelection rental =
            loadRentalEditSelection(shell->operationStore().entityCache(), run->rentalId);
        // The items come from the cached rental, not from the chosen rows, so one chosen row
        // reopens the closed items of its whole rental.
        std::vector<CachedEntityRecord> closed;
        for (const CachedEntityRecord& item : rental.items)
            if (isClosedItemStatus(item.payload)) closed.push_back(item);
        // Thrown before anything is stored, so the marker stays unset and the busy action receives
        // the failure.
        if (closed.empty()) throw StateError("В локальном кэше нет закрытых позиций проката. Нажмите «Синх».");
        const RentalResponsibleResolution scope = co_await resolveRentalCloseScope(
            shell, run->point, findLoadedEmployee(*shell, run->kept.front().employee_id));
        RentalReopenInputs in;
        in.login = shell->loginRecord();
        in.mayReopen = shell->canReopenClosedRentals();
        in.administrator = isAdministratorLogin(in.login);
        in.employee = scope.responsible;
        // Taken from the same cache load as the items, so the revision and the item list describe
        // one state of the rental.
        in.expectedRevision = rental.revision;
        in.items = buildRentalItemPriceLines(closed, std::nullopt, /*withBikeRevisions=*/true, shell->workspaceBikes());
        in.point = scope.point;
        in.reason = run->reason;
        in.rentalId = run->rentalId;
        in.shift = scope.shift;
        run->operationId = co_await buildRentalReopenOperation(&shell->operationStore(), std::move(in));
        // Reached after the awaited build has returned; a throw from it leaves both the marker and
        // operationId unset.
        markProtectedActionApplied(run->applied);
    }
    shell->clearSelectedRental();
    // The reopen is stored: a failing reload says so instead of reporting
    // the reopen as not done.
    std::string banner = "Повторное открытие проката поставлено в очередь";
    if (shell->backendKind() != BackendKind::next) {
        banner = run->kept.size() == 1 ? "Прокат открыт заново и поставлен в очередь"
                                       : "Групповой прокат открыт заново и поставлен в очередь";
    }
    startRefreshAfterCommit(shell, "rental_reopen", std::move(banner));
}

}  // namespace

QCoro::Task<void> reopenRentalFromList(RentalChangeShell* shell, std::vector<RentalRecord> rows,
                                       ProtectedActionAppliedMarker* applied) {
    if (!shell->canReopenClosedRentals()) {
        co_await shell->showOperationError(
            kReopenTitle, std::make_exception_ptr(StateError(
                              "Вернуть закрытый прокат в действующие может администратор с правом редактирования "
                              "проката.")));
        co_return;
    }
    auto run = std::make_shared<RentalReopenRun>();
    run->applied = applied;
    std::vector<RentalRecord> finished;
    for (const RentalRecord& row : rows)
        if (isRentalFinished(row) && hasReopenableBike(row)) finished.push_back(row);
    // Filtering comes first, so a row that cannot be reopened never stands in for its rental. With
    // nothing left the flow ends silently.
    run->kept = distinctRentalRowsById(finished);
    if (run->kept.empty()) co_return;
    run->point = pointByIdOrCurrent(run->kept.front(), shell->loadedPoints(), shell->selectedWorkspacePoint());
    const bool next = shell->backendKind() == BackendKind::next;
    if (next) {
        // Rows of one rental share a group id and collapse here: "g1", "g1" gives one entry and
        // goes on, "g1", "g2" gives two and is refused. An empty id throws outside the busy
        // action, straight to whoever awaits this flow.
        std::set<std::string> rentals;
        for (const RentalRecord& row : run->kept) {
            const std::string id = trimText(row.group_id.value_or(std::string()));
            if (id.empty()) throw StateError("Прокат не имеет UUID нового API");
            rentals.insert(id);
        }
        if (rentals.size() != 1) {
            shell->postStatus("Групповое открытие разных прокатов запрещено. Откройте каждый прокат отдельно.");
            co_return;
        }
        run->rentalId = *rentals.begin();
        const std::optional<std::string> reason = co_await shell->promptTextInputFromWorkspace(
            "Оплата останется в истории без изменений. Укажите, почему закрытый прокат нужно вернуть в работу.",
            "Причина повторного открытия");
        // The view may have gone while the prompt was open, so it is checked again after the wait.
        if (!reason || !shell->viewShown()) co_return;
        run->reason = *reason;
    }
    // A plain lambda, not a coroutine: shell and run are copied into performRentalReopen's own
    // frame, so the task does not depend on how long the lambda lives.
    std::function<QCoro::Task<void>()> action = [shell, run] { return performRentalReopen(shell, run); };
    co_await shell->runExclusiveBusyAction(std::move(action), kReopenTitle);
    if (run->operationId && shell->viewShown()) {
        co_await shell->confirmBusinessOperation("Возобновление проката", *run->operationId,
                                                 "Прокат возвращён в действующие");
    }
}

}  // namespace nurv

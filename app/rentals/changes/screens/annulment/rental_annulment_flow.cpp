/*
 * Takes the selected rows of one rental through annulment. annulSelectedRental checks the role and
 * the backend and starts performAnnulSelectedRental as the busy action, which reduces the rows to
 * a single group id. annulRentalWithPreview then delivers the queue, fetches and checks a preview,
 * lets the shell ask the user and, given a receipt, refreshes the workspace and tries the register
 * refund. Up to the receipt an exception stops the flow; after it, refresh and refund failures are
 * caught here, because the server has already acted.
 */
#include "rentals/changes/screens/annulment/rental_annulment_flow.h"

#include "cache/records/values/payload_values.h"
#include "core/base/errors.h"
#include "core/base/text.h"
#include "core/errors/person_error_text.h"
#include "rentals/changes/annulment/rental_annulment.h"
#include "rentals/changes/register/rental_point_lookup.h"
#include "rentals/changes/screens/flows/rental_change_flow_steps.h"
#include "session/records/role_words.h"

#include <exception>
#include <memory>
#include <set>

namespace nurv {

namespace {

constexpr const char* kAnnulmentTitle = "Аннулирование не выполнено";

// Held by shared_ptr so the rows outlive the coroutine that queued the action. The marker is
// borrowed: its owner must keep it alive until the action ends.
struct AnnulmentRun {
    std::vector<RentalRecord> rows;
    ProtectedActionAppliedMarker* applied = nullptr;
};

QCoro::Task<void> performAnnulSelectedRental(RentalAnnulmentShell* shell, std::shared_ptr<AnnulmentRun> run) {
    std::vector<RentalRecord> kept;
    std::set<std::int64_t> seen;
    // Drops repeated rows by id and keeps the first of each in order: ids 5, 7, 5 become 5, 7.
    for (const RentalRecord& row : run->rows)
        if (seen.insert(row.id).second) kept.push_back(row);
    if (kept.empty()) co_return;
    std::set<std::string> ids;
    for (const RentalRecord& row : kept) {
        const std::string id = trimText(row.group_id.value_or(std::string()));
        if (id.empty()) throw StateError("Прокат не имеет UUID нового API");
        // Lower case makes two spellings of one UUID count as the same rental; a rental of several
        // lines shares one group id, so the set must end with exactly one entry.
        ids.insert(toLowerText(id));
    }
    if (ids.size() != 1) throw StateError("Выбери один прокат целиком.");
    std::string label = trimText(kept.front().client_name);
    const std::string item = trimText(kept.front().inventory_name);
    // The separator appears only between two non-empty parts: client and item give "client ·
    // item", an item alone stands without the dot. Further lines of the rental are not named.
    if (!item.empty()) label += (label.empty() ? "" : " · ") + item;
    co_await annulRentalWithPreview(shell, *ids.begin(), label, run->applied);
}

// The register refund of what the client paid there; quiet, so it stays
// silent without a register or register payments but asks before refunding.
QCoro::Task<void> refundAfterAnnulment(RentalAnnulmentShell* shell, std::string rentalId, std::string pointId) {
    const RentalRegisterHooks& hooks = shell->annulmentRegister();
    if (!hooks.refundRentalThroughKassa) co_return;
    std::optional<std::string> failure;
    try {
        // The point may be unknown; the empty optional is still passed on, and the hook decides
        // what to do with it.
        const std::optional<RentalPoint> point = findRentalPointByExternalId(shell->annulmentPoints(), pointId);
        co_await hooks.refundRentalThroughKassa(std::move(rentalId), point, /*quiet=*/true);
    } catch (const std::exception& error) {
        failure = personErrorText(error);
    } catch (...) {
        failure = "unknown error";
    }
    if (failure) shell->appendDebugLog("kassa refund after annulment: " + *failure);
}

// The execute waits for the queue again: the dialog may stay open a while.
QCoro::Task<Json> executeRentalAnnulmentAfterQueue(RentalAnnulmentShell* shell, std::string pointId, Json request) {
    // Point id and request are taken by value, so the coroutine frame keeps them across both
    // waits.
    co_await deliverQueuedBeforeDeletion(shell, pointId);
    co_return co_await executeRentalAnnulment(shell, std::move(request));
}

}  // namespace

QCoro::Task<Json> previewRentalAnnulment(RentalAnnulmentShell* shell, std::string rentalId,
                                         std::int64_t expectedRevision) {
    const std::string token = co_await shell->accessToken();
    co_return co_await shell->postApiJson("/api/operational-deletions/rental-annulment/preview",
                                          rentalAnnulmentPreviewBody(rentalId, expectedRevision), token,
                                          std::chrono::seconds(20));
}

QCoro::Task<Json> executeRentalAnnulment(RentalAnnulmentShell* shell, Json request) {
    const std::string token = co_await shell->accessToken();
    co_return co_await shell->postApiJson("/api/operational-deletions/rental-annulment/execute", std::move(request),
                                          token, std::chrono::seconds(30));
}

QCoro::Task<void> annulRentalWithPreview(RentalAnnulmentShell* shell, std::string rentalId, std::string label,
                                         ProtectedActionAppliedMarker* applied) {
    const RentalEditSelection rental = loadRentalEditSelection(shell->deletionEntityCache(), rentalId);
    const std::string pointId = payloadText(rental.rental, "point_id");
    co_await deliverQueuedBeforeDeletion(shell, pointId);
    const Json preview = co_await previewRentalAnnulment(shell, rentalId, rental.revision);
    // The check gets the same id and revision the preview was asked for, and a refusal here comes
    // before any dialog opens.
    if (!rentalAnnulmentPreviewConfirms(preview, rentalId, rental.revision))
        throw StateError("Сервер не подтвердил предварительный просмотр аннулирования.");
    // The view can disappear during the waits above; nothing has been executed yet, so leaving
    // quietly is enough.
    if (!shell->annulmentViewShown()) co_return;
    // A plain lambda that hands its captures to a coroutine as arguments. Were the lambda itself a
    // coroutine, its captures would dangle once the function object was destroyed.
    RentalAnnulmentExecute execute = [shell, pointId](Json request) {
        return executeRentalAnnulmentAfterQueue(shell, pointId, std::move(request));
    };
    const std::optional<Json> receipt = co_await shell->askRentalAnnulment(label, preview, std::move(execute));
    if (!receipt) co_return;
    // Marked before the refresh and the refund, so trouble in those steps cannot hide that the
    // annulment took place.
    markProtectedActionApplied(applied);
    shell->bumpWorkspaceRefreshGeneration();
    bool refreshed = true;
    // A failed refresh changes only the status text; the refund below still runs.
    try {
        co_await shell->syncThenRefreshCashDrawer();
        co_await shell->reloadWorkspaceData();
    } catch (...) {
        refreshed = false;
    }
    shell->postStatus(refreshed ? "Прокат аннулирован. Договор и история сохранены."
                                : "Аннулирование сохранено на сервере; экран обновится после синхронизации.");
    co_await refundAfterAnnulment(shell, rentalId, pointId);
}

QCoro::Task<void> annulSelectedRental(RentalAnnulmentShell* shell, std::vector<RentalRecord> rows,
                                      ProtectedActionAppliedMarker* applied) {
    const LoginRecord* login = shell->loginRecord();
    if (login == nullptr || !isSuperAdminRoleWord(login->role) || !shell->usesNextBackend()) co_return;
    auto run = std::make_shared<AnnulmentRun>();
    run->rows = std::move(rows);
    run->applied = applied;
    std::function<QCoro::Task<void>()> action = [shell, run] { return performAnnulSelectedRental(shell, run); };
    co_await shell->runExclusiveBusyAction(std::move(action), kAnnulmentTitle);
}

}  // namespace nurv

/*
 * Carries out the permanent deletion of a rental or a repair through the server. Two entry points
 * turn the chosen rows into a common target, using the cached record for its revision, its point
 * and the access decision, and one runner refuses or starts the work as an exclusive busy action.
 * The work itself sends the queued changes, requests a preview, asks for confirmation, sends the
 * queue again and executes with the preview's revision and token. A lost answer is settled by
 * asking for the preview once more. Local effects are applied after the server is known to have
 * removed the record.
 */
#include "rentals/changes/screens/deletion/operational_deletion_flow.h"

#include "cache/lists/cash_drawer_snapshot_store.h"
#include "core/base/errors.h"
#include "core/base/text.h"
#include "core/crypto/identifiers.h"
#include "core/errors/errors_http.h"
#include "core/errors/person_error_text.h"
#include "core/net/api_error_mapping.h"
#include "rentals/changes/actions/rental_lifecycle_snapshot.h"
#include "rentals/changes/screens/flows/rental_change_flow_steps.h"
#include "sync/outbox/queued_before_direct.h"

#include <exception>
#include <memory>
#include <optional>
#include <set>

namespace nurv {

namespace {

constexpr const char* kPreviewPath = "/api/operational-deletions/preview";
constexpr const char* kExecutePath = "/api/operational-deletions/execute";
constexpr std::chrono::seconds kPreviewTimeout{15};
// Twice the preview's limit. When it runs out the server may still have done the work, which is
// what the lost answer branch below is for.
constexpr std::chrono::seconds kExecuteTimeout{30};

constexpr const char* kDeletionUnconfirmedTitle = "Удаление не подтверждено";
constexpr const char* kDeletionUnconfirmedText =
    "Удаление отправлено, но сервер не подтвердил его, и проверить запись сейчас не удалось. Нажмите «Синх» и "
    "посмотрите, осталась ли запись в списке: если осталась, удалите её снова.";
constexpr const char* kDeletionNotReceivedText = "Сервер не получил удаление: запись на месте. Повторите удаление.";
constexpr const char* kAlreadyDeletedText = "Запись уже удалена на сервере.";

// The server holds no such record (any more).
bool isRecordGone(const std::exception_ptr& failure) {
    try {
        std::rethrow_exception(failure);
    } catch (const ApiHttpError& error) {
        return error.status() == 404 && error.body().find("operational_record_not_found") != std::string::npos;
    } catch (...) {
    }
    return false;
}

// Shared between the busy action and the coroutines it starts, so that the target outlives each
// suspension and the references taken to it stay valid.
struct DeletionRun {
    OperationalDeletionTarget target;
    ProtectedActionAppliedMarker* applied = nullptr;
};

// The till shows the deletion at once, not only once the server's reading
// comes back; a failure to write it is only logged (that reading mends it).
void applyDeletionToStoredDrawer(OperationalDeletionShell* shell, const OperationalDeletionTarget& target,
                                 Money delta) {
    try {
        shell->deletionEntityCache().runEntityCacheTransaction(
            [&](SqliteDatabase& db) { moveStoredCashDrawer(db, target.pointId, delta); });
    } catch (const std::exception& error) {
        shell->appendDebugLog("operational_delete:drawer kind=" + target.kind + " record_id=" + target.recordId +
                              " error=" + error.what());
    }
}

// After the server deleted the record: the till, the list and the refresh;
// `text` goes to the status line.
QCoro::Task<void> finishDeletion(OperationalDeletionShell* shell, std::shared_ptr<DeletionRun> run,
                                 std::optional<DeletionDrawerImpact> drawer, std::string text) {
    const OperationalDeletionTarget& target = run->target;
    // Marked before any local step or refresh, because from here on the deletion is a fact
    // whatever happens to the screen.
    markProtectedActionApplied(run->applied);
    // Without a drawer summary there is no amount to move, and without a point no till to move it
    // in. The already deleted outcome passes no summary, so a repeat does not take the same sum
    // off twice.
    if (drawer && !target.pointId.empty()) applyDeletionToStoredDrawer(shell, target, drawer->deltaAmount);
    if (target.afterDeletion) target.afterDeletion();
    shell->bumpWorkspaceRefreshGeneration();
    std::string failure;
    // A failed refresh is caught here and turned into a longer status text. If it escaped, the
    // user would be told that a deletion which the server has carried out had failed.
    try {
        co_await shell->syncThenRefreshCashDrawer();
        co_await shell->reloadWorkspaceData();
    } catch (const std::exception& error) {
        failure = personErrorText(error);
    } catch (...) {
        // Any text will do as long as it is not empty, since an empty failure means success below.
        failure = "unknown";
    }
    if (failure.empty()) {
        shell->postStatus(text);
        co_return;
    }
    shell->appendDebugLog("operational_delete:post_commit_refresh kind=" + target.kind +
                          " record_id=" + target.recordId + " error=" + failure);
    shell->postStatus(text + ". Операция уже сохранена на сервере; данные экрана обновятся после синхронизации.");
}

// The order matters: each step relies on the one before it, and nothing is deleted until the
// execute request. Refusals are thrown as StateError and leave through the busy action, which was
// given the failure title.
QCoro::Task<void> performOperationalDeletion(OperationalDeletionShell* shell, std::shared_ptr<DeletionRun> run) {
    const OperationalDeletionTarget& target = run->target;
    if (!shell->usesNextBackend())
        throw StateError("Безвозвратное удаление доступно только при подключении к рабочему серверу.");
    if (shell->isOffline()) throw StateError("Безвозвратное удаление требует подключения к серверу.");
    // Runs ahead of the preview, so that changes still waiting on this device are dealt with
    // before the server is asked what it would remove.
    co_await deliverQueuedBeforeDeletion(shell, target.pointId);
    OperationalDeletionPreview preview;
    // Failures are kept in a pointer and handled after the catch block, because co_await is not
    // allowed inside a handler. The same pattern is used for the two later requests.
    std::exception_ptr previewFailure;
    try {
        preview =
            co_await requestOperationalDeletionPreview(shell, target.kind, target.recordId, target.expectedRevision);
    } catch (...) {
        previewFailure = std::current_exception();
    }
    if (previewFailure) {
        // A repeat of a deletion the server carried out: told as done.
        if (isRecordGone(previewFailure)) {
            co_await finishDeletion(shell, run, std::nullopt, kAlreadyDeletedText);
            co_return;
        }
        std::rethrow_exception(previewFailure);
    }
    // The answer must be about the same kind, record and revision that were asked for; otherwise
    // the user would confirm figures of something else.
    if (!previewMatchesRecord(preview, target.kind, target.recordId, target.expectedRevision))
        throw StateError("Запись изменилась во время проверки. Обновите данные и повторите.");
    if (!preview.blockers.empty()) throw StateError(operationalDeletionBlockedText(preview.blockers));
    // Copied out before the preview is moved into the dialog, as all three are needed after it
    // closes.
    const std::string revisionToken = preview.previewToken;
    const std::int64_t revision = preview.revision;
    const std::optional<DeletionDrawerImpact> drawer = preview.drawer;
    const std::optional<std::string> reason =
        co_await shell->showOperationalDeletionDialog(target.label, std::move(preview));
    // A dismissal ends the action quietly, with no status and no error; up to here no deletion has
    // been requested.
    if (!reason) co_return;
    // Sent a second time because the dialog may have stayed open for long and new changes may have
    // been queued meanwhile.
    co_await deliverQueuedBeforeDeletion(shell, target.pointId);
    std::exception_ptr sent;
    try {
        co_await executeOperationalDeletion(shell, target.kind, target.recordId, revision, revisionToken, *reason);
    } catch (...) {
        sent = std::current_exception();
    }
    // Gone already, for instance through another device while the dialog was open. The preview's
    // drawer change is not applied then, since it was not this request that is known to have moved
    // the money.
    if (sent && isRecordGone(sent)) {
        co_await finishDeletion(shell, run, std::nullopt, kAlreadyDeletedText);
        co_return;
    }
    if (sent) {
        // Any failure other than a lost answer goes straight to the caller and no local data is
        // touched.
        if (!isLostAnswer(sent)) std::rethrow_exception(sent);
        // The answer was lost: the server is asked whether the record is
        // still there before anything is told or offered again.
        shell->appendDebugLog("operational_delete:answer_lost kind=" + target.kind + " record_id=" + target.recordId);
        std::exception_ptr asked;
        try {
            static_cast<void>(
                co_await requestOperationalDeletionPreview(shell, target.kind, target.recordId, revision));
        } catch (...) {
            asked = std::current_exception();
        }
        // Three outcomes: a preview that succeeds proves the record is still there, so a repeat is
        // offered; a record gone falls through to the normal finish with the drawer change; any
        // other failure leaves the result unknown and is shown as unconfirmed, with nothing
        // applied locally.
        if (!asked) throw StateError(kDeletionNotReceivedText);
        if (!isRecordGone(asked)) {
            co_await shell->showOperationError(kDeletionUnconfirmedTitle,
                                               std::make_exception_ptr(StateError(kDeletionUnconfirmedText)));
            co_return;
        }
    }
    co_await finishDeletion(shell, run, drawer, target.successText);
}

// Wraps a plain text as a StateError, because the shell's error display takes an exception.
QCoro::Task<void> showRefusal(OperationalDeletionShell* shell, std::string title, std::string text) {
    co_await shell->showOperationError(std::move(title), std::make_exception_ptr(StateError(text)));
}

}  // namespace

// The point id is held by value across the wait, while the shell is a bare pointer that both
// callbacks use, so it must outlive the whole delivery. Log lines get the same prefix as the other
// entries of this flow.
QCoro::Task<void> deliverQueuedBeforeDeletion(OperationalDeletionShell* shell, std::string pointId) {
    std::function<QCoro::Task<void>()> sendQueue = [shell] { return shell->syncThenRefreshCashDrawer(); };
    std::function<void(const std::string&)> log = [shell](const std::string& line) {
        shell->appendDebugLog("operational_delete:" + line);
    };
    co_await deliverQueuedBeforeDirect(shell->deletionEntityCache(), std::move(pointId), DirectRequestKind::record,
                                       std::move(sendQueue), std::move(log));
}

// Used both for the first preview and as the probe after a lost answer. The token is asked for on
// each call instead of being kept, as minutes can pass in the dialog between two requests.
QCoro::Task<OperationalDeletionPreview> requestOperationalDeletionPreview(OperationalDeletionShell* shell,
                                                                          std::string kind, std::string recordId,
                                                                          std::int64_t expectedRevision) {
    const std::string token = co_await shell->accessToken();
    const Json answer = co_await shell->postApiJson(
        kPreviewPath, operationalDeletionPreviewBody(kind, recordId, expectedRevision), token, kPreviewTimeout);
    co_return readOperationalDeletionPreview(answer);
}

// Every call puts a newly generated UUID into the body, so calling this again makes a different
// request, not a resend of the first. The answer's content is dropped: returning without an
// exception is what counts as success.
QCoro::Task<void> executeOperationalDeletion(OperationalDeletionShell* shell, std::string kind, std::string recordId,
                                             std::int64_t expectedRevision, std::string previewToken,
                                             std::string reason) {
    const std::string token = co_await shell->accessToken();
    const Json body =
        operationalDeletionExecuteBody(kind, recordId, expectedRevision, generateUuidV4(), previewToken, reason);
    static_cast<void>(co_await shell->postApiJson(kExecutePath, body, token, kExecuteTimeout));
}

std::string operationalDeletionAccessText(AccessDenialReason reason) {
    switch (reason) {
        case AccessDenialReason::unauthenticated:
            return "Войдите в систему, чтобы удалить запись.";
        case AccessDenialReason::sectionForbidden:
            return "Нет доступа к этому разделу.";
        // Leaves the switch for the text after it, which also serves a value outside the listed
        // ones, so the function returns a text in every case.
        case AccessDenialReason::administratorRequired:
            break;
    }
    return "Закрытую, возвращённую в работу или неоднозначную запись может удалить только администратор или "
           "суперадминистратор.";
}

QCoro::Task<void> runOperationalDeletion(OperationalDeletionShell* shell, OperationalDeletionTarget target,
                                         ProtectedActionAppliedMarker* applied) {
    // Decided before the busy action starts, so a refused user causes no queue delivery and no
    // request.
    if (!target.access.allowed) {
        co_await showRefusal(shell, target.failureTitle, operationalDeletionAccessText(target.access.reason));
        co_return;
    }
    auto run = std::make_shared<DeletionRun>();
    run->target = std::move(target);
    run->applied = applied;
    const std::string title = run->target.failureTitle;
    // The lambda is not a coroutine itself; it passes the shell and the shared run by value, so
    // the started task does not depend on the lambda staying alive.
    std::function<QCoro::Task<void>()> action = [shell, run] { return performOperationalDeletion(shell, run); };
    co_await shell->runExclusiveBusyAction(std::move(action), title);
}

// Accepts the selected rows of one rental, which can be several items sharing a group id. The
// group id, not the row's number, is what the server gets as the record id.
QCoro::Task<void> deleteRentalWithPreview(OperationalDeletionShell* shell, std::vector<RentalRecord> rows,
                                          ProtectedActionAppliedMarker* applied,
                                          std::function<void(const std::string& rentalId)> afterDeletion) {
    const std::string title = "Прокат не удалён";
    std::vector<RentalRecord> kept;
    std::set<std::int64_t> seen;
    for (RentalRecord& row : rows)
        if (seen.insert(row.id).second) kept.push_back(std::move(row));
    if (kept.empty()) co_return;
    std::set<std::string> ids;
    for (const RentalRecord& row : kept) {
        const std::string id = trimText(row.group_id.value_or(std::string()));
        if (id.empty()) {
            co_await showRefusal(shell, title, "Прокат не имеет UUID нового API");
            co_return;
        }
        // Lowercased so that the same UUID in different letter case counts as one rental; two
        // distinct ids in the set mean rows of different rentals, which are refused as a whole.
        ids.insert(toLowerText(id));
    }
    if (ids.size() != 1) {
        co_await showRefusal(shell, title, "Выбраны записи разных прокатов. Удалите каждый прокат отдельно.");
        co_return;
    }
    const std::string rentalId = *ids.begin();
    std::optional<RentalEditSelection> rental;
    std::exception_ptr loadFailure;
    try {
        rental = loadRentalEditSelection(shell->deletionEntityCache(), rentalId);
    } catch (...) {
        loadFailure = std::current_exception();
    }
    if (loadFailure) {
        co_await shell->showOperationError(title, loadFailure);
        co_return;
    }
    std::vector<RecordLifecycleSnapshot> items;
    for (const CachedEntityRecord& item : rental->items) items.push_back(recordLifecycleSnapshot(item.payload));
    // Both the rental's own row and its items must be untouched and open; one changed item is
    // enough to make it not ordinary, and the access decision then takes that into account.
    const bool ordinary = isUntouchedOpenRentalRow(rental->payload) && isUntouchedOpenRental(items);
    OperationalDeletionTarget target;
    target.access = decideSectionActionAccess(shell->loginRecord(), ordinary, "rental");
    target.kind = "rental";
    target.recordId = rentalId;
    // Taken from the cached record, so a rental changed on the server since the last sync can be
    // noticed when the preview is compared with it.
    target.expectedRevision = rental->revision;
    target.failureTitle = title;
    target.label =
        operationalDeletionTitle(kept.front().client_name, kept.front().inventory_name, "Прокат #", kept.front().id);
    target.successText = "Прокат и связанные доходы удалены";
    target.pointId = toLowerText(trimText(jsonTextForm(rental->payload.value("point_id", Json()))));
    // The callback may be empty, so it is tested when called. The id is captured by value because
    // this function's locals are not what the shared run keeps.
    target.afterDeletion = [afterDeletion, rentalId] {
        if (afterDeletion) afterDeletion(rentalId);
    };
    co_await runOperationalDeletion(shell, std::move(target), applied);
}

QCoro::Task<void> deleteRepairWithPreview(OperationalDeletionShell* shell, RepairRecord repair,
                                          ProtectedActionAppliedMarker* applied,
                                          std::function<void(const std::string& repairId)> afterDeletion) {
    const std::string title = "Ремонт не удалён";
    const std::string repairId = trimText(repair.local_repair_id.value_or(std::string()));
    if (repairId.empty()) {
        co_await showRefusal(shell, title, "У ремонта нет серверного идентификатора. Обновите данные и повторите.");
        co_return;
    }
    const std::optional<CachedEntityRecord> row =
        shell->deletionEntityCache().findCachedEntityById("repairs", repairId);
    // A cached row whose last operation is a deletion is treated like a missing one: neither gives
    // a current revision to send.
    if (!row || row->operation == "delete") {
        co_await showRefusal(shell, title, "Ремонт не найден в локальном кэше. Нажмите «Синх».");
        co_return;
    }
    OperationalDeletionTarget target;
    // A repair is judged by its one cached row, unlike a rental, whose items count too. The
    // payload comes from the cache and not from the list record, which supplies the names for the
    // title.
    target.access = decideSectionActionAccess(shell->loginRecord(), isOpenFirstLifeRepairRow(row->payload), "repair");
    target.kind = "repair";
    target.recordId = repairId;
    target.expectedRevision = row->revision;
    target.failureTitle = title;
    target.label = operationalDeletionTitle(repair.client_name, repair.bike_name, "Ремонт #", repair.id);
    target.successText = "Ремонт, связанные доходы и начисление зарплаты удалены";
    target.pointId = toLowerText(trimText(jsonTextForm(row->payload.value("point_id", Json()))));
    target.afterDeletion = [afterDeletion, repairId] {
        if (afterDeletion) afterDeletion(repairId);
    };
    co_await runOperationalDeletion(shell, std::move(target), applied);
}

}  // namespace nurv

/*
 * Returns some of a rental's running items while the rest ride on. The entry point filters the
 * picked rows down to one rental, asks the dialog what came back, then hands a shared run to the
 * shell's busy action. That action reads the rental again from the cache, resolves who is
 * responsible, collects odometer readings and stages either a refund or a plain partial close. The
 * operation id left in the run tells the entry point whether there is anything to deliver.
 */
#include "rentals/changes/screens/flows/partial_close_flow.h"

#include "core/base/errors.h"
#include "core/base/text.h"
#include "core/crypto/identifiers.h"
#include "core/errors/person_error_text.h"
#include "core/text/money_format.h"
#include "rentals/changes/actions/rental_change_pieces.h"
#include "rentals/changes/partial/build_rental_partial_close_operation.h"
#include "rentals/changes/refund/build_rental_refund_operation.h"
#include "rentals/changes/screens/flows/cash_refund_receipt.h"
#include "rentals/changes/screens/flows/rental_change_flow_steps.h"
#include "rentals/operations/rules/rental_edit_flow_rules.h"
#include "rentals/operations/rules/rental_money.h"
#include "rentals/operations/store/require_non_negative_money.h"
#include "session/records/role_words.h"

#include <map>
#include <set>

namespace nurv {

namespace {

constexpr const char* kPartialTitle = "Инвентарь не возвращён";

// Shared by the entry point and the busy action. `operationId` is filled only after an operation
// has been built, so it stays empty when the person backs out or a step throws.
struct PartialReturnRun {
    Instant now;
    std::vector<RentalRecord> kept;
    std::string rentalId;
    PartialReturnResult choice;
    ProtectedActionAppliedMarker* applied = nullptr;
    std::optional<std::string> operationId;
};

// Clears the flag on every way out.
struct PartialCloseFlag {
    // Shared ownership keeps the bool alive until the coroutine frame is gone, even if the caller
    // has dropped its own copy.
    std::shared_ptr<bool> flag;
    ~PartialCloseFlag() { *flag = false; }
};

// The status is compared trimmed and in lower case, so " Active" counts as running; a word other
// than these two leaves the row out of the return.
bool isPartialRunningRow(const RentalRecord& row) {
    const std::string status = toLowerText(trimText(row.status));
    return status == "active" || status == "open";
}

// Wraps the text in a StateError so that a refusal goes through the same report as a failed
// operation, without being thrown at the caller.
QCoro::Task<void> reportPartialRefusal(RentalChangeShell* shell, std::string text) {
    co_await shell->showOperationError(kPartialTitle, std::make_exception_ptr(StateError(text)));
}

// The refund over the chosen items; false when the terminal refund was not
// made (nothing is staged then).
QCoro::Task<bool> partialRefund(RentalChangeShell* shell, std::shared_ptr<PartialReturnRun> run,
                                RentalResponsibleResolution scope, RentalEditSelection rental,
                                std::vector<std::string> itemIds, std::optional<Json> readings) {
    // A client made up from the row carries no server id, so a rental whose client is not loaded
    // stops here, before any money moves.
    const std::string clientId = trimText(
        findClientForRental(shell->loadedClients(), run->kept.front()).local_client_id.value_or(std::string()));
    if (clientId.empty()) throw StateError("Не найден серверный идентификатор клиента для возврата");
    // Administrators may refund without a shift, so `scope.shift` can still be empty further down.
    if (!isAdministratorLogin(shell->loginRecord()) && !scope.shift) {
        throw StateError("Для возврата клиенту сначала откройте смену.");
    }
    // Dereferenced without a check: the caller comes here only when a method is chosen and the
    // amount is positive.
    const std::string method = *run->choice.refundMethod;
    const Money amount = run->choice.refundAmount;
    RentalRegisterPort& port = shell->registerPort();
    std::optional<KassaBinding> binding;
    // A refund to the client's balance involves no register, so no binding is looked up for it.
    if (method != "balance") binding = port.findKassaBindingForPoint(scope.point);
    RentalRefundInputs in;
    in.login = shell->loginRecord();
    if (!run->choice.reason.empty()) in.auditReason = run->choice.reason;
    in.clientId = clientId;
    in.employee = scope.responsible;
    in.occurredAt = run->now;
    in.refundAmount = amount;
    in.shift = scope.shift;
    in.itemIds = itemIds;
    in.rentalId = run->rentalId;
    in.refundMethod = method;
    in.point = scope.point;
    in.odometerReadings = std::move(readings);
    in.rentalRevision = rental.revision;
    std::optional<std::string> terminal;
    if (method == "card" && binding) {
        // The refund's own checks run before the money leaves.
        checkRentalRefundOperation(&shell->operationStore(), in);
        RentalKassaRefundRequest request;
        // The key is built from the rental, the items and the amount, so repeating the same refund
        // sends the same key, which is what the retry message further down relies on.
        request.idempotencyKey = rentalCardRefundKey(run->rentalId, itemIds, amount);
        request.subjectId = run->rentalId;
        request.subjectKind = "rental";
        request.amount = amount;
        request.cancelText = "Не возвращать инвентарь";
        // No value means the refund was not made, and the flow leaves before anything is stored.
        // An empty string still counts as made; it only leaves no status to show.
        terminal = co_await port.refundToCardThroughKassa(*binding, request);
        if (!terminal) {
            shell->postStatus("Возврат на карту не сделан — инвентарь не возвращён.");
            co_return false;
        }
    }
    // From here a failure has two meanings. Without a terminal refund the error passes on
    // unchanged; after one, the person must learn that the money has already gone back and only
    // the record is lacking.
    try {
        run->operationId = co_await buildRentalRefundOperation(&shell->operationStore(), std::move(in));
    } catch (const std::exception& error) {
        if (!terminal) throw;
        throw StateError(std::string("Деньги уже возвращены на карту клиента, но возврат не записан: ") +
                         personErrorText(error) + " Повторите возврат — повторно деньги не вернутся.");
    }
    // Marked only once the operation is built, so a cancelled or failed refund does not count as
    // an applied protected action.
    markProtectedActionApplied(run->applied);
    if (terminal && !terminal->empty()) {
        port.showKassaOperationStatus(*terminal);
    } else if (method == "cash") {
        startRefundReceiptStep(shell, binding, run->rentalId, amount);
    }
    co_return true;
}

// Runs inside the busy action. Everything that can refuse or be cancelled comes before the
// operation is staged; clearing the selection and refreshing come after it.
QCoro::Task<void> partialReturnFromList(RentalChangeShell* shell, std::shared_ptr<PartialReturnRun> run) {
    // Read again because the cache may have changed while the dialog was open. The revision found
    // here goes into the operation.
    const RentalEditSelection rental = loadRentalEditSelection(shell->operationStore().entityCache(), run->rentalId);
    // Item ids are matched whatever their case: a server UUID is the same id
    // in upper case.
    const auto keyOf = [](const std::string& id) { return toLowerText(trimText(id)); };
    std::map<std::string, CachedEntityRecord> open;
    for (const CachedEntityRecord& item : rental.items) {
        if (!isFinishedRentalStatus(item.payload.value("status", Json()))) open.emplace(keyOf(item.entity_id), item);
    }
    // Being a set, it folds ids that differ only in case and gives the items one order, whatever
    // order they were ticked in.
    std::set<std::string> chosenKeys;
    for (const std::string& id : run->choice.returnedItemKeys) {
        chosenKeys.insert(keyOf(id));
        // An item that was finished or removed since the dialog opened is not in `open`, and the
        // whole return is refused rather than shortened.
        if (!open.contains(keyOf(id))) {
            throw StateError(
                "Состав проката уже изменился на другом устройстве. Обновите список и выберите возвращённый "
                "инвентарь ещё раз.");
        }
    }
    // Each chosen key is known to be open by now, so comparing sizes is enough: with three open
    // items, two may come back here, but three must go through the ordinary close.
    if (chosenKeys.size() >= open.size()) {
        throw StateError("Для возврата всего инвентаря используйте обычное закрытие проката.");
    }
    // The kept rows belong to one rental, so the first one supplies the point and the employee.
    // The entry point guarantees at least two rows.
    const RentalRecord& first = run->kept.front();
    const std::optional<RentalPoint> point =
        pointByIdOrCurrent(first, shell->loadedPoints(), shell->selectedWorkspacePoint());
    const RentalResponsibleResolution scope =
        co_await resolveRentalCloseScope(shell, point, findLoadedEmployee(*shell, first.employee_id));
    std::vector<CachedEntityRecord> chosen;
    std::vector<std::string> itemIds;
    // The operation gets the ids as the cache spells them, trimmed; the lower-case keys serve only
    // for matching.
    for (const std::string& key : chosenKeys) {
        chosen.push_back(open.at(key));
        itemIds.push_back(trimText(open.at(key).entity_id));
    }
    const Json entries = listOdometerItems(chosen, shell->workspaceBikes());
    const std::optional<Json> readings =
        co_await collectOdometerReadings(shell->odometerContext(), entries, /*returnMode=*/true);
    // No value means the person cancelled the readings, and nothing has been stored or refunded
    // yet.
    if (!readings) co_return;
    // The return happens when the person confirms it, not when the dialog
    // opened: the prices were read then, the moment is taken now.
    run->now = shell->clock().now();
    // An empty set of readings means there was nothing to record, so it is passed on as absent.
    const std::optional<Json> given = readings->empty() ? std::nullopt : readings;
    // A chosen method with a zero amount is not a refund and goes down the plain partial close.
    const bool withRefund = run->choice.refundMethod && run->choice.refundAmount.isPositive();
    if (withRefund) {
        const bool done = co_await partialRefund(shell, run, scope, rental, itemIds, given);
        if (!done) co_return;
    } else {
        RentalPartialCloseInputs in;
        in.login = shell->loginRecord();
        in.administrator = isAdministratorLogin(in.login);
        in.employee = scope.responsible;
        // Ties the close to the state of the rental that the item checks above were made against.
        in.expectedRevision = rental.revision;
        in.itemIds = itemIds;
        in.now = run->now;
        in.odometerReadings = given;
        in.operationId = generateUuidV4();
        in.point = scope.point;
        if (!run->choice.reason.empty()) in.reason = run->choice.reason;
        in.rentalId = run->rentalId;
        in.shift = scope.shift;
        const RentalPartialCloseResult result =
            co_await buildRentalPartialCloseOperation(&shell->operationStore(), std::move(in));
        run->operationId = result.operationId;
        markProtectedActionApplied(run->applied);
    }
    // Reached only after an operation was staged; both ways of backing out return earlier and keep
    // the selection.
    shell->clearSelectedRental();
    const std::string count = std::to_string(itemIds.size());
    const std::string banner =
        withRefund
            ? "Возврат " + count + " поз. инвентаря и " + formatRublesExact(run->choice.refundAmount) +
                  " клиенту поставлен в очередь. Остальной прокат продолжает действовать"
            : "Возврат " + count + " поз. инвентаря поставлен в очередь. Остальной прокат продолжает действовать";
    startRefreshAfterCommit(shell, "rental_partial_close", banner);
}

}  // namespace

QCoro::Task<void> beginPartialCloseFromList(RentalChangeShell* shell, std::shared_ptr<bool> inProgress,
                                            std::vector<RentalRecord> rows, ProtectedActionAppliedMarker* applied) {
    // There is no suspension between this test and setting the flag, so a second click handled on
    // the same thread cannot slip in between. The flag also covers the time the dialog is open,
    // before the busy action starts.
    if (*inProgress || shell->isBusy()) co_return;
    *inProgress = true;
    const PartialCloseFlag clear{inProgress};
    if (shell->backendKind() != BackendKind::next) {
        co_await reportPartialRefusal(shell, "Частичное закрытие доступно только после подключения нового API.");
        co_return;
    }
    auto run = std::make_shared<PartialReturnRun>();
    run->applied = applied;
    std::set<std::string> keys;
    for (const RentalRecord& row : rows) {
        if (!isPartialRunningRow(row)) continue;
        const std::string key = trimText(row.local_rental_item_id.value_or(std::string()));
        // Rows without an item id are dropped and repeated ones count once: rows A, A and B leave
        // two items.
        if (key.empty() || !keys.insert(key).second) continue;
        run->kept.push_back(row);
    }
    // At least one item must ride on, so a single running item cannot be returned partially.
    if (keys.size() < 2) {
        co_await reportPartialRefusal(
            shell,
            "Частичное закрытие доступно, когда в одном действующем прокате есть минимум две позиции инвентаря.");
        co_return;
    }
    std::set<std::string> rentals;
    for (const RentalRecord& row : run->kept) {
        const std::string id = trimText(row.group_id.value_or(std::string()));
        // Unlike the refusals around it, this one is thrown to the caller; the flag is still
        // cleared on the way out.
        if (id.empty()) throw StateError("Прокат не имеет UUID нового API");
        rentals.insert(id);
    }
    if (rentals.size() != 1) {
        co_await reportPartialRefusal(shell, "Выбранные позиции относятся к разным прокатам. Верните их по очереди.");
        co_return;
    }
    run->rentalId = *rentals.begin();
    run->now = shell->clock().now();
    // Copied into the callback so that the items in the dialog are priced at the same moment.
    const Instant now = run->now;
    const PartialReturnDialogInput input = preparePartialReturnDialog(
        run->kept, [shell, now](const RentalRecord& row) { return currentRentalItemPrice(*shell, row, now); });
    const std::optional<PartialReturnResult> choice = co_await shell->openPartialReturnDialog(input);
    // The view may have gone while the dialog was open; then the choice is dropped.
    if (!choice || !shell->viewShown()) co_return;
    run->choice = *choice;
    // The lambda is a plain function that returns the task; the coroutine copies `shell` and `run`
    // into its own frame and does not depend on the lambda's captures.
    std::function<QCoro::Task<void>()> action = [shell, run] { return partialReturnFromList(shell, run); };
    co_await shell->runExclusiveBusyAction(std::move(action), kPartialTitle);
    // The busy action reports failures without raising them, so the operation id is the only sign
    // of success here. Delivery starts after the action has ended.
    if (run->operationId) shell->runOnNextBackend(*run->operationId);
}

}  // namespace nurv

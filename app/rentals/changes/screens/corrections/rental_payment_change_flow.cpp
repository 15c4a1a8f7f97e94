/*
 * Changes the payment method of a rental in one of three ways, which changeRentalPaymentFromList
 * chooses between. Money already accepted is redistributed between methods by an administrative
 * correction, an open rental in the next data mode gets an update operation, and legacy rows are
 * patched in the local database. Each way runs as an exclusive busy action over a shared run
 * object that carries the inputs in and the staged operation id out. Callers read that id
 * afterwards: none means there is no operation to send or confirm.
 */
#include "rentals/changes/screens/corrections/rental_payment_change_flow.h"

#include "core/base/errors.h"
#include "core/base/text.h"
#include "core/crypto/identifiers.h"
#include "core/json/lenient_values.h"
#include "core/text/money_format.h"
#include "rentals/changes/corrections/load_accepted_payment_composition.h"
#include "rentals/changes/screens/corrections/edit_rental_group.h"
#include "rentals/changes/screens/flows/rental_change_flow_steps.h"
#include "rentals/operations/bodies/build_rental_admin_correction_operation.h"
#include "rentals/operations/legacy/queue_legacy_rental_create.h"
#include "rentals/operations/pricing/allocate_rental_payment_over_items.h"
#include "rentals/operations/rules/rental_edit_flow_rules.h"
#include "rentals/operations/rules/rental_money.h"
#include "rentals/operations/rules/rental_row_predicates.h"
#include "rentals/operations/update/build_rental_update_operation.h"
#include "session/records/role_words.h"
#include "sync/legacy/queued_table_operations.h"

#include <cmath>
#include <memory>
#include <set>

namespace nurv {

namespace {

constexpr const char* kPaymentTitle = "Способ оплаты не изменён";
constexpr const char* kAllocationTitle = "Распределение оплаты не изменено";

// Takes the label shown to the user as well as the code. Any other word gives an empty code, which
// the allocation treats as no preset.
std::string labelCode(const std::string& label) {
    if (label == "Наличные" || label == "cash") return "cash";
    if (label == "Карта" || label == "card") return "card";
    if (label == "Перевод" || label == "transfer") return "transfer";
    return {};
}

// A missing key and a null value both read as empty text, so callers test only for emptiness.
std::string payloadText(const Json& payload, const char* key) {
    const auto found = payload.find(key);
    if (found == payload.end() || found->is_null()) return {};
    return trimText(jsonTextForm(*found));
}

bool finishedItemStatus(const std::string& status) {
    const std::string word = toLowerText(trimText(status));
    return word == "completed" || word == "closed" || word == "returned";
}

bool cancelledItemStatus(const std::string& status) {
    const std::string word = toLowerText(trimText(status));
    return word == "cancelled" || word == "canceled";
}

// The first row of each id stays and the order is kept: ids 5, 7, 5 become 5, 7.
std::vector<RentalRecord> distinctRowsById(std::vector<RentalRecord> rows) {
    std::vector<RentalRecord> kept;
    std::set<std::int64_t> seen;
    for (RentalRecord& row : rows)
        if (seen.insert(row.id).second) kept.push_back(std::move(row));
    return kept;
}

// The one rental UUID of the rows: "Прокат не имеет UUID нового API" for a
// row without one, none for rows of several rentals.
std::optional<std::string> singleRentalId(const std::vector<RentalRecord>& rows) {
    std::set<std::string> ids;
    for (const RentalRecord& row : rows) {
        const std::string id = trimText(row.group_id.value_or(std::string()));
        if (id.empty()) throw StateError("Прокат не имеет UUID нового API");
        // Lower case makes two spellings of the same UUID count as one rental.
        ids.insert(toLowerText(id));
    }
    // An empty list of rows also ends here with none.
    if (ids.size() != 1) return std::nullopt;
    return *ids.begin();
}

std::optional<RentalPoint> rowPoint(RentalChangeShell* shell, const RentalRecord& row) {
    return pointByIdOrCurrent(row, shell->loadedPoints(), shell->selectedWorkspacePoint());
}

// A row without an employee and an employee missing from the loaded list both give none; the
// caller decides whether that is an error.
std::optional<EmployeeRecord> rowEmployee(RentalChangeShell* shell, const RentalRecord& row) {
    if (!row.employee_id) return std::nullopt;
    for (const EmployeeRecord& employee : shell->loadedEmployees())
        if (employee.id == *row.employee_id) return employee;
    return std::nullopt;
}

Money cachedPaid(const RentalEditSelection& rental, const std::string& label) {
    const auto paid = rental.payload.find("paid_amount");
    return Money::fromRoubles(requireCachedNonNegativeNumber(paid == rental.payload.end() ? Json() : *paid, label));
}

// Shared between the flow and its busy actions. `finished` says the check ran to its end,
// `accepted` that the rental has paid money; the operation id stays empty in the legacy mode.
struct PaymentChangeRun {
    RentalPaymentChangeHooks hooks;
    std::vector<RentalRecord> rows;
    std::string label;
    std::optional<std::string> reopenReason;
    ProtectedActionAppliedMarker* applied = nullptr;
    bool finished = false;
    bool accepted = false;
    std::optional<std::string> operationId;
};

// Only reads the entity cache and stores nothing. `finished` is set last, so when something throws
// the caller stops instead of taking zero paid for an answer.
QCoro::Task<void> checkRentalHasAcceptedPayment(RentalChangeShell* shell, std::shared_ptr<PaymentChangeRun> run) {
    const std::optional<std::string> rentalId = singleRentalId(run->rows);
    if (!rentalId) throw StateError("Выберите один прокат.");
    const RentalEditSelection rental = loadRentalEditSelection(shell->operationStore().entityCache(), *rentalId);
    run->accepted = cachedPaid(rental, "Оплачено").isPositive();
    run->finished = true;
    co_return;
}

// Stores the change for the open rows: a patch for each row in the legacy mode, one update
// operation for the whole rental in the next mode.
QCoro::Task<void> performRentalPaymentMethodChange(RentalChangeShell* shell, std::shared_ptr<PaymentChangeRun> run) {
    const RentalRecord& first = run->rows.front();
    if (shell->backendKind() != BackendKind::next) {
        for (const RentalRecord& row : run->rows) {
            patchLegacyRentalPayment(shell->mainDatabase(), shell->clock(), shell->legacyDeviceId(), run->label, row);
            // Each row commits in its own transaction, so the marker is set from the first stored
            // row on, even if a later row fails.
            markProtectedActionApplied(run->applied);
        }
    } else {
        const RentalResponsibleResolution scope = co_await resolveRentalActionScope(
            shell, "изменить оплату проката", rowPoint(shell, first), rowEmployee(shell, first));
        const std::string rentalId = toLowerText(trimText(first.group_id.value_or(std::string())));
        // Loaded after the scope is resolved, because that step may wait. The items, total and
        // revision then all come from the same read of the cache.
        const RentalEditSelection rental = loadRentalEditSelection(shell->operationStore().entityCache(), rentalId);
        std::vector<const CachedEntityRecord*> open;
        // One returned item refuses the whole change, while cancelled items are merely left out.
        // The pointers lead into `rental.items`, so `rental` must stay alive and unchanged until
        // the lines are built.
        for (const CachedEntityRecord& item : rental.items) {
            const std::string status = payloadText(item.payload, "status");
            if (finishedItemStatus(status))
                throw StateError(
                    "Часть инвентаря этого проката уже возвращена. Изменить срок, цену или оплату такого проката "
                    "нельзя: закройте его — оплата примется при закрытии, а продление оформите новым прокатом.");
            if (!cancelledItemStatus(status)) open.push_back(&item);
        }
        const auto total = rental.payload.find("total_amount");
        // The cached total read to the kopeck; none when it is past the bound
        // of money (the amount to collect then counts the bound).
        const std::optional<Money> totalAmount = exactMoneyOf(
            requireCachedNonNegativeNumber(total == rental.payload.end() ? Json() : *total, "Сумма проката"));
        const RentalCollectAmount collect =
            computeRentalCollectAmount(rental.payload, run->label, true, totalAmount.value_or(Money::bound()), false);
        if (open.empty()) throw StateError("В прокате нет позиций.");
        std::vector<Money> prices;
        for (const CachedEntityRecord* item : open) {
            const auto price = item->payload.find("price");
            prices.push_back(Money::fromRoubles(
                requireCachedNonNegativeNumber(price == item->payload.end() ? Json() : *price, "Цена позиции")));
        }
        // A total past the bound of money is refused, never spread over the
        // items as the bound.
        if (!totalAmount) throw StateError("Сумма проката некорректна.");
        // The cached prices go in together with the total, and each amount that comes back becomes
        // the new price of the open item at the same position.
        const std::vector<Money> amounts = allocateRentalPaymentOverItems(prices, *totalAmount);
        // The loop below indexes the amounts by item position, so both lists must have the same
        // length.
        if (amounts.size() != open.size()) throw StateError("Не удалось распределить сумму по позициям проката.");
        RentalUpdateInputs in;
        in.login = shell->loginRecord();
        in.administrator = isAdministratorLogin(in.login);
        in.employee = scope.responsible;
        in.point = scope.point;
        in.shift = scope.shift;
        in.rentalId = rental.rental.entity_id;
        // The revision the prices and total were read at goes with the operation, tying the new
        // prices to that state of the rental.
        in.expectedRevision = rental.revision;
        in.auditReason = run->reopenReason;
        for (std::size_t i = 0; i < open.size(); ++i) {
            RentalItemPriceLine line;
            line.item_id = open[i]->entity_id;
            line.bike_id = payloadText(open[i]->payload, "bike_id");
            line.price = amounts[i];
            in.items.push_back(std::move(line));
        }
        // A cash entry is added only for a positive amount with a known method. With nothing left
        // to collect, the update carries the item prices alone.
        if (collect.amount.isPositive() && !collect.method.empty()) {
            in.cashEntries.push_back(
                CashEntryDraft{std::nullopt, collect.amount, collect.method, "Прокат", "Оплата проката"});
        }
        run->operationId = co_await buildRentalUpdateOperation(&shell->operationStore(), std::move(in));
        markProtectedActionApplied(run->applied);
    }
    // The hook is optional, and calling an empty std::function would throw after the change is
    // already stored.
    if (run->hooks.selectRental) run->hooks.selectRental(first);
    // The change is stored: a failing reload only says so, it does not
    // report the change as not made.
    std::string notice = run->rows.size() == 1 ? "Оплата проката обновлена локально и поставлена в очередь"
                                               : "Оплата группового проката обновлена локально и поставлена в очередь";
    startRefreshAfterCommit(shell, "rental_payment_change", std::move(notice));
}

// Inputs of one allocation and its result. Without a preset label the editor opens on the current
// composition.
struct AllocationRun {
    RentalPaymentChangeHooks hooks;
    std::vector<RentalRecord> rows;
    std::optional<std::string> presetLabel;
    ProtectedActionAppliedMarker* applied = nullptr;
    std::optional<std::string> operationId;
};

// Loads the accepted composition, lets the administrator edit it, asks for a reason and stages a
// correction. Cancelling either dialog ends the action with nothing stored and no operation id.
QCoro::Task<void> performRentalPaymentAllocation(RentalChangeShell* shell, std::shared_ptr<AllocationRun> run) {
    const LoginRecord* login = shell->loginRecord();
    // Checked here because the "payment_allocation" choice arrives without any earlier check of
    // the mode or the role.
    if (shell->backendKind() != BackendKind::next || !isAdministratorLogin(login))
        throw StateError("Распределение оплаты доступно администратору.");
    const std::optional<std::string> rentalId = singleRentalId(run->rows);
    if (!rentalId) throw StateError("Выберите один прокат.");
    const RentalEditSelection rental = loadRentalEditSelection(shell->operationStore().entityCache(), *rentalId);
    const Money paid = cachedPaid(rental, "Оплачено");
    if (!paid.isPositive()) throw StateError("У проката нет принятой оплаты.");
    // The composition is looked up for exactly this revision and paid amount. It serves both as
    // the editor's starting point and as the correction's current state, so the flow cannot go on
    // without it.
    const std::optional<std::vector<PaymentMethodAmount>> current = loadAcceptedPaymentComposition(
        shell->operationStore(), rental.revision, payloadText(rental.payload, "payment_method"), *rentalId, paid);
    if (!current || current->empty())
        throw StateError("Состав оплаты не подтверждён локально. Синхронизируйте прокат и повторите.");
    const std::string preset = run->presetLabel ? labelCode(*run->presetLabel) : std::string();
    const std::vector<PaymentMethodAmount> proposal =
        preset.empty() ? *current : presetPaymentProposal(*current, preset, paid);
    // The reference stays valid while the dialog is open, because the coroutine holds its own
    // shared pointer to the run.
    const PaymentCompositionEditor& editor = run->hooks.composition;
    if (!editor) throw StateError("Распределение оплаты недоступно на этом рабочем месте.");
    const std::optional<std::vector<PaymentMethodAmount>> chosen = co_await editor(paid, proposal, false);
    if (!chosen || !shell->viewShown()) co_return;
    const std::optional<std::string> reason = co_await shell->promptTextInputFromWorkspace(
        "Меняются только способы уже принятой оплаты. Общая сумма и статус проката сохранятся. Укажи причину "
        "исправления.",
        "Причина исправления оплаты");
    if (!reason) co_return;
    const RentalRecord& first = run->rows.front();
    const std::optional<RentalPoint> point = rowPoint(shell, first);
    const std::optional<EmployeeRecord> employee = rowEmployee(shell, first);
    // The correction names two people: the logged-in administrator as the actor and the employee
    // of the rental's first row as the operator. A row without a known employee therefore stops
    // here.
    if (!point || !employee) throw StateError("Не найдены точка или ответственный сотрудник проката.");
    RentalAdminCorrectionInputs in;
    in.actor = login;
    in.currentComposition = *current;
    in.expectedRevision = rental.revision;
    // Every item goes in with its cached price, status and end time, cancelled and returned ones
    // included, since only the payment methods are to change.
    for (const CachedEntityRecord& item : rental.items) {
        RentalItemState state;
        state.item_id = item.entity_id;
        state.bike_id = payloadText(item.payload, "bike_id");
        const auto price = item.payload.find("price");
        state.price = Money::fromRoubles(
            requireCachedNonNegativeNumber(price == item.payload.end() ? Json() : *price, "Цена позиции"));
        state.status = payloadText(item.payload, "status");
        const std::string end = payloadText(item.payload, "actual_end_time");
        // The end time is set only when the cache has one, so an item still in use stays without
        // it.
        if (!end.empty()) state.actual_end_time = parseDateTextLocal(std::optional(end));
        in.items.push_back(std::move(state));
    }
    in.operationId = generateUuidV4();
    in.paidAmount = paid;
    const auto total = rental.payload.find("total_amount");
    in.totalAmount =
        Money::fromRoubles(requireCachedNonNegativeNumber(total == rental.payload.end() ? Json() : *total, "Итого"));
    in.operatorEmployee = *employee;
    in.newComposition = *chosen;
    in.point = *point;
    in.reason = *reason;
    in.rentalId = rental.rental.entity_id;
    // Together with the paid amount and total copied from the cache, this marks the correction as
    // one of methods only.
    in.paymentAllocationOnly = true;
    run->operationId =
        (co_await buildRentalAdminCorrectionOperation(&shell->operationStore(), std::move(in))).operationId;
    // Set once the builder has returned; an error or a cancelled dialog before this point leaves
    // the action unmarked.
    markProtectedActionApplied(run->applied);
    startRefreshAfterCommit(shell, "rental_payment_allocation",
                            "Распределение оплаты сохранено локально и ожидает синхронизации");
}

QCoro::Task<void> refuse(RentalChangeShell* shell, std::string text) {
    co_await shell->showOperationError(kPaymentTitle, std::make_exception_ptr(StateError(text)));
}

}  // namespace

// Keeps the part paid from the client balance and puts the rest on one method. With 500 paid, 200
// of it from the balance, "card" gives card 300 and client_balance 200. If the balance covers all
// 500, the proposal is client_balance alone.
std::vector<PaymentMethodAmount> presetPaymentProposal(const std::vector<PaymentMethodAmount>& current,
                                                       const std::string& method, Money paid) {
    Money balance;
    for (const PaymentMethodAmount& part : current)
        if (part.payment_method == "client_balance") balance += part.amount;
    const Money rest = paid - balance;
    std::vector<PaymentMethodAmount> proposal;
    if (rest.isPositive()) proposal.push_back(PaymentMethodAmount{method, rest});
    if (balance.isPositive()) proposal.push_back(PaymentMethodAmount{"client_balance", balance});
    return proposal;
}

// Queues the new payment type for one legacy row and shows it in the cache at once. A blank label
// means "Наличные", and one timestamp serves both writes.
void patchLegacyRentalPayment(MainDatabase& database, const Clock& clock, const std::string& deviceId,
                              const std::string& label, const RentalRecord& row) {
    const std::string type = trimText(label).empty() ? std::string("Наличные") : trimText(label);
    const std::string now = clock.now().toUtc().toIso8601();
    const Json patch = Json::object({{"payment_type", type}, {"payment_status", "paid"}, {"updated_at", now}});
    const std::string groupId = trimText(row.group_id.value_or(std::string()));
    const std::shared_ptr<SqliteDatabase> db = database.open();
    // The queued patch and the row's cache change commit together: a failing
    // row leaves neither.
    db->transaction([&] {
        // An id below 1 belongs to a row that exists only locally: its change is folded into the
        // pending create, since there is no server row to patch yet.
        if (row.id < 1) {
            // Each bike of an offline group has its own pending create: the
            // bike's row takes the patch.
            Json fold = patch;
            if (row.inventory_id) fold["inventory_id"] = *row.inventory_id;
            if (!groupId.empty()) mergePendingLegacyRentalCreate(*db, clock, groupId, fold);
        } else {
            queueTablePatch(*db, clock, deviceId, patch, row.id, "rentals");
        }
        // The local state follows the same split: row 42 becomes "pending_patch", row -3
        // "pending_create".
        db->execute(
            "UPDATE rental_cache SET payment_type = ?, payment_status = 'paid', local_state = ?, cached_at = ? "
            "WHERE id = ?",
            {type, std::string(row.id > 0 ? "pending_patch" : "pending_create"), now, row.id});
    });
}

QCoro::Task<void> allocateRentalPaymentFromList(RentalChangeShell* shell, RentalPaymentChangeHooks hooks,
                                                std::vector<RentalRecord> rows, std::optional<std::string> presetLabel,
                                                ProtectedActionAppliedMarker* applied) {
    auto run = std::make_shared<AllocationRun>();
    run->hooks = std::move(hooks);
    run->rows = std::move(rows);
    run->presetLabel = std::move(presetLabel);
    run->applied = applied;
    std::function<QCoro::Task<void>()> action = [shell, run] { return performRentalPaymentAllocation(shell, run); };
    co_await shell->runExclusiveBusyAction(std::move(action), kAllocationTitle);
    // The id is set only when the correction was staged, so a cancelled or failed action starts
    // nothing on the backend.
    if (run->operationId) shell->runOnNextBackend(*run->operationId);
}

// `choice` is either "payment_allocation" or a payment method. The questions and refusals come in
// a fixed order before the storing action, so each early return leaves the rental as it was.
QCoro::Task<void> changeRentalPaymentFromList(RentalChangeShell* shell, RentalPaymentChangeHooks hooks,
                                              std::vector<RentalRecord> rows, std::string choice,
                                              ProtectedActionAppliedMarker* applied) {
    // Without this a row selected twice would be patched twice in the legacy mode and reported as
    // a group.
    std::vector<RentalRecord> kept = distinctRowsById(std::move(rows));
    if (kept.empty()) {
        co_await refuse(shell, "Прокат не выбран.");
        co_return;
    }
    if (choice == "payment_allocation") {
        co_await allocateRentalPaymentFromList(shell, hooks, std::move(kept), std::nullopt, applied);
        co_return;
    }
    auto run = std::make_shared<PaymentChangeRun>();
    run->hooks = hooks;
    run->label = choice;
    run->applied = applied;
    bool reopened = false;
    // One reopened row is enough to ask for a reason, and it is asked once for the whole
    // selection.
    for (const RentalRecord& row : kept) reopened = reopened || wasRentalReopened(row);
    if (reopened) {
        run->reopenReason = co_await shell->promptTextInputFromWorkspace(
            "Этот прокат уже закрывали и возвращали в работу. Укажите причину изменения способа оплаты.",
            "Причина изменения возобновлённого проката");
        if (!run->reopenReason || !shell->viewShown()) co_return;
    }
    const bool next = shell->backendKind() == BackendKind::next;
    // For an administrator the paid amount decides the way. With 500 already paid the choice
    // becomes the preset of an allocation; with 0 paid the flow continues as an ordinary change.
    if (next && isAdministratorLogin(shell->loginRecord())) {
        // Copied, not moved, because `kept` is still needed whichever way the check turns out.
        run->rows = kept;
        std::function<QCoro::Task<void>()> check = [shell, run] { return checkRentalHasAcceptedPayment(shell, run); };
        co_await shell->runExclusiveBusyAction(std::move(check), kPaymentTitle);
        if (!run->finished) co_return;
        if (run->accepted) {
            co_await allocateRentalPaymentFromList(shell, hooks, std::move(kept), choice, applied);
            co_return;
        }
    }
    // The check above may have filled the rows with closed ones too, so the list is rebuilt from
    // the open rows only.
    run->rows.clear();
    for (RentalRecord& row : kept)
        if (isRentalOpen(row)) run->rows.push_back(std::move(row));
    if (run->rows.empty()) {
        co_await refuse(shell, "У закрытого проката нет единственного оплаченного платежа, который можно исправить.");
        co_return;
    }
    if (next) {
        // Looked for before singleRentalId, which throws on a missing UUID; here, outside a busy
        // action, the refusal is shown directly.
        bool withoutId = false;
        for (const RentalRecord& row : run->rows) withoutId = withoutId || trimText(row.group_id.value_or("")).empty();
        if (withoutId) {
            co_await refuse(shell, "Прокат не имеет UUID нового API");
            co_return;
        }
        // One update operation covers one rental, so rows of two rentals stop here. Legacy rows
        // are patched one by one and skip this test.
        if (!singleRentalId(run->rows)) {
            shell->postStatus("Одним действием можно изменить оплату только одного проката.");
            co_return;
        }
    }
    // Applies in both modes and uses the point of the first open row. Without an open shift
    // nothing is stored.
    if (!co_await shell->requireOpenShiftForAction(rowPoint(shell, run->rows.front()), "изменить оплату проката"))
        co_return;
    std::function<QCoro::Task<void>()> action = [shell, run] { return performRentalPaymentMethodChange(shell, run); };
    co_await shell->runExclusiveBusyAction(std::move(action), kPaymentTitle);
    // There is an id only after a staged update in the next mode, so legacy patches and failed
    // actions skip the confirmation.
    if (run->operationId && shell->viewShown()) {
        co_await shell->confirmBusinessOperation("Изменение способа оплаты", *run->operationId,
                                                 "Способ оплаты подтверждён сервером");
    }
}

}  // namespace nurv

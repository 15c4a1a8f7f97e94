/*
 * Takes a rental picked in the list to a stored close. closeRentalFromList collects and prices the
 * items, asks every question and puts the answers into one shared RentalCloseRun, which
 * performRentalClose then works through as the exclusive busy action. Each group goes to
 * refundOnClose when paid money must come back, otherwise to closeOnClose; the legacy backend
 * closes row by row instead. Card money moves before the operation is stored, so a failed close
 * reverses the charge, while a failed refund is repeated under the same key. Receipts come last
 * and cannot undo the close.
 */
#include "rentals/changes/screens/flows/close_rental_flow.h"

#include "cache/lists/cached_rental_tests.h"
#include "core/base/errors.h"
#include "core/base/text.h"
#include "core/errors/person_error_text.h"
#include "core/json/lenient_values.h"
#include "core/text/money_format.h"
#include "rentals/changes/actions/rental_change_pieces.h"
#include "rentals/changes/actions/rental_item_row_pieces.h"
#include "rentals/changes/close/close_rental_dialog_model.h"
#include "rentals/changes/legacy/close_legacy_rental_item.h"
#include "rentals/changes/refund/build_rental_refund_operation.h"
#include "rentals/changes/screens/flows/cash_refund_receipt.h"
#include "rentals/changes/screens/flows/rental_change_flow_steps.h"
#include "rentals/operations/close/build_rental_close_operation.h"
#include "rentals/operations/contracts/rental_operation_result.h"
#include "rentals/operations/debts/record_client_debt_payment.h"
#include "rentals/operations/pricing/allocate_rental_payment_over_items.h"
#include "rentals/operations/rules/payment_methods.h"
#include "rentals/operations/rules/rental_edit_flow_rules.h"
#include "rentals/operations/rules/rental_money.h"
#include "rentals/operations/rules/rental_row_predicates.h"
#include "rentals/operations/store/require_non_negative_money.h"
#include "rentals/screens/signing/ensure_rental_contract_signed.h"
#include "session/records/role_words.h"

#include <algorithm>
#include <map>
#include <memory>
#include <set>

namespace nurv {

namespace {

constexpr const char* kCloseTitle = "Прокат не закрыт";

// Everything a close keeps from its start to its end.
struct RentalCloseRun {
    // Set twice: at the start, as the moment the prices are computed for, and again after the last
    // question, as the moment the operations record.
    Instant now;
    // Never empty once the dialog opens, and no group is added or removed after that, so indexes
    // and references into it hold across awaits.
    std::vector<RentalCloseGroup> groups;
    // True when the rental has partner or additional items. The groups then hold running rows
    // alone and the charge covers just those; when false, the charge covers the returned rows too.
    bool perItem = false;
    // Filled only for a whole-rental close on the next backend. It is taken off the planned total
    // before the dialog and added back wherever the rental's full total is needed.
    Money refundedBefore;
    CloseRentalDialogResult decision;
    // In roubles, one per group, at the same index as in groups.
    std::vector<double> charges;
    // The surcharge's payment type when the dialog gave one, otherwise the main payment type; the
    // collected amount and the old debt both use it.
    std::string dueType;
    std::string legacyType;
    // Keyed by trimmed rental id, as is odometer. A missing key means that no reason was asked
    // for, and the operation then carries none.
    std::map<std::string, std::string> reasons;
    std::map<std::string, Json> odometer;
    ProtectedActionAppliedMarker* applied = nullptr;
    // A step after the stored close that failed: reported on its own.
    std::string laterFailureTitle;
    std::exception_ptr laterFailure;
};

// The first item speaks for the whole group, so the group must not be empty. A missing or blank id
// comes back as an empty string, which callers have to check.
std::string groupRentalId(const RentalCloseGroup& group) {
    return trimText(group.items.front().group_id.value_or(std::string()));
}

// Case and outer spaces are ignored, so " Active " counts as running; a status other than these
// two does not.
bool isRunningRow(const RentalRecord& row) {
    const std::string status = toLowerText(trimText(row.status));
    return status == "active" || status == "open";
}

// The refund's item ids, the close's price lines and the odometer questions all come from this one
// filter, so they agree on which items are still out.
std::vector<CachedEntityRecord> runningItemRows(const RentalEditSelection& rental) {
    std::vector<CachedEntityRecord> rows;
    for (const CachedEntityRecord& item : rental.items)
        if (!isFinishedRentalStatus(item.payload.value("status", Json()))) rows.push_back(item);
    return rows;
}

// The prices of the items returned earlier, added in kopecks.
Money returnedItemsTotal(const RentalEditSelection& rental) {
    std::int64_t kopecks = 0;
    for (const CachedEntityRecord& item : rental.items) {
        if (!isClosedItemStatus(item.payload)) continue;
        kopecks = sumReturnedItemPricesKopecks(kopecks, item.payload);
    }
    return Money::fromKopecks(kopecks);
}

// Empty when no server id is known for the client. Each caller turns that into a refusal, because
// refunds and debt payments are recorded against this id.
std::string clientServerId(RentalChangeShell& shell, const RentalRecord& row) {
    return trimText(findClientForRental(shell.loadedClients(), row).local_client_id.value_or(std::string()));
}

std::optional<RentalPoint> pointOfRow(RentalChangeShell& shell, const RentalRecord& row) {
    return pointByIdOrCurrent(row, shell.loadedPoints(), shell.selectedWorkspacePoint());
}

// The refund path: the terminal first for a card, then the refund
// operation. False when the close ends here without an error.
QCoro::Task<bool> refundOnClose(RentalChangeShell* shell, std::shared_ptr<RentalCloseRun> run, std::size_t index,
                                RentalResponsibleResolution scope, RentalEditSelection rental, Money refund) {
    // The reference survives the awaits because this coroutine holds its own share of the run.
    const RentalCloseGroup& group = run->groups[index];
    const RentalRecord& first = group.items.front();
    const std::string rentalId = groupRentalId(group);
    const std::string clientId = clientServerId(*shell, first);
    // This check and the ones on the method and the items come before the terminal is touched, so
    // a refusal here leaves no money to bring back.
    if (clientId.empty()) throw StateError("Не найден серверный идентификатор клиента для возврата");
    const std::string method = trimText(run->decision.refundMethod.value_or(std::string()));
    if (method != "cash" && method != "card" && method != "balance") {
        throw StateError("Не выбран способ возврата клиенту");
    }
    std::vector<std::string> itemIds;
    for (const CachedEntityRecord& item : runningItemRows(rental)) itemIds.push_back(item.entity_id);
    if (itemIds.empty()) throw StateError("В прокате нет активного инвентаря для возврата");
    RentalRegisterPort& port = shell->registerPort();
    // Stays empty for a balance refund, which needs no register. For a card it opens the terminal
    // path; for cash it is handed to the receipt step, which does nothing without it.
    std::optional<KassaBinding> binding;
    if (method != "balance") binding = port.findKassaBindingForPoint(scope.point);
    RentalRefundInputs in;
    in.login = shell->loginRecord();
    const auto reason = run->reasons.find(rentalId);
    if (reason != run->reasons.end()) in.auditReason = reason->second;
    in.clientId = clientId;
    in.employee = scope.responsible;
    in.occurredAt = run->now;
    in.refundAmount = refund;
    const auto readings = run->odometer.find(rentalId);
    if (readings != run->odometer.end() && !readings->second.empty()) in.odometerReadings = readings->second;
    in.point = scope.point;
    in.refundMethod = method;
    in.rentalId = rentalId;
    // Copied rather than moved, since the card refund's key is built from the same list further
    // down.
    in.itemIds = itemIds;
    in.shift = scope.shift;
    // The revision read from the cache just before this call, so the refund names the state of the
    // rental it was worked out from.
    in.rentalRevision = rental.revision;
    if (run->decision.depositAction) {
        in.deposit = RentalCloseDepositResolution{*run->decision.depositAction, run->decision.depositForfeitReason,
                                                  run->decision.depositReturnMethod};
    }
    std::optional<std::string> terminal;
    if (binding && method == "card") {
        // The refund's own checks run before the money leaves: a refund the
        // operation would refuse never reaches the terminal.
        checkRentalRefundOperation(&shell->operationStore(), in);
        RentalKassaRefundRequest request;
        // Made from the rental, its running items and the amount, with no time or random part
        // passed in, so a retry of the same refund reaches the terminal under the same key.
        request.idempotencyKey = rentalCardRefundKey(rentalId, itemIds, refund);
        request.subjectId = rentalId;
        request.subjectKind = "rental";
        request.amount = refund;
        request.cancelText = "Не закрывать прокат";
        terminal = co_await port.refundToCardThroughKassa(*binding, request);
        // No value means the money was not returned, and nothing has been stored yet. An empty
        // string is different: the refund went through, but there is no operation to show.
        if (!terminal) {
            shell->postStatus("Возврат на карту не сделан — прокат не закрыт.");
            co_return false;
        }
    }
    try {
        co_await buildRentalRefundOperation(&shell->operationStore(), std::move(in));
    } catch (const std::exception& error) {
        // Without a terminal refund no money has left, so the original error goes up unchanged.
        // Otherwise the person must learn that the card already has the money.
        if (!terminal) throw;
        // The money is already back on the card; a retry refunds and
        // records it once (the refund's ids come from its key).
        throw StateError(std::string("Деньги уже возвращены на карту клиента, но возврат не записан: ") +
                         personErrorText(error) + " Повторите закрытие — повторно деньги не вернутся.");
    }
    // Set only once the refund is stored, so a refusal or a refund not made at the terminal leaves
    // the marker untouched.
    markProtectedActionApplied(run->applied);
    if (terminal && !terminal->empty()) {
        port.showKassaOperationStatus(*terminal);
    } else if (method == "cash") {
        // Reached for cash alone: a balance refund has no receipt, and a card refund is handled by
        // the terminal. The step is not awaited, so the close goes on while its question may still
        // be open.
        startRefundReceiptStep(shell, binding, rentalId, refund);
    }
    co_return true;
}

// Whether the close settles the client's older debt too.
bool collectsOldDebt(const RentalCloseRun& run) {
    // Sending this rental to debt rules out collecting the older one in the same close, even if
    // the dialog returned an amount for it.
    return run.decision.oldDebtToCollect.isPositive() && !run.decision.sendToDebt;
}

// The client_debt_payment of the older debt settled with the close, in the
// close's payment method; its prerequisite is set by the caller.
ClientDebtPaymentInputs closeDebtPaymentInputs(RentalChangeShell& shell, const RentalCloseRun& run,
                                               const RentalCloseGroup& group,
                                               const RentalResponsibleResolution& scope) {
    // When this throws depends on the caller: for a card debt it runs before the charge and stops
    // the close, for other methods it runs after the stored close and becomes a later failure.
    const std::string clientId = clientServerId(shell, group.items.front());
    if (clientId.empty()) throw StateError("Не найден серверный идентификатор клиента для погашения долга.");
    ClientDebtPaymentInputs in;
    in.login = shell.loginRecord();
    // A single cash line carries the whole older debt; it is not split by rental.
    in.lines = {CashEntryDraft{std::nullopt, run.decision.oldDebtToCollect, run.dueType, "Погашение долга клиента",
                               "Автоматически при следующем прокате"}};
    in.clientId = clientId;
    in.comment = "Погашение долга при закрытии проката";
    in.employee = scope.responsible;
    in.occurredAt = run.now;
    in.point = scope.point;
    in.shift = scope.shift;
    return in;
}

// The receipts and the old debt after a stored close (unless the close
// wrote the debt itself); their failure is kept for a report of its own.
QCoro::Task<void> afterStoredClose(RentalChangeShell* shell, std::shared_ptr<RentalCloseRun> run,
                                   RentalCloseGroup group, RentalResponsibleResolution scope, std::string operationId,
                                   std::optional<std::string> card, std::optional<KassaBinding> binding,
                                   RentalCollectAmount collect, bool debtRecorded) {
    const std::string rentalId = groupRentalId(group);
    RentalRegisterPort& port = shell->registerPort();
    try {
        // The card value has three states. With an id, the terminal's operation is shown; empty,
        // the charge was made but there is nothing to show; absent, no terminal payment took place
        // and the register's cash payment is tried instead.
        if (card && !card->empty()) {
            port.showKassaOperationStatus(*card);
        } else if (!card) {
            RentalKassaPaymentRequest request;
            request.method = collect.method;
            request.purpose = "rental";
            request.subjectId = rentalId;
            request.subjectKind = "rental";
            request.title = "Оплата проката";
            request.amount = collect.amount;
            // The port may decide that no receipt is due and return none; nothing is shown then
            // and it is not a failure.
            if (const std::optional<std::string> receipt = port.buildKassaCashPayment(binding, request)) {
                port.showKassaOperationStatus(*receipt);
            }
        }
    } catch (...) {
        // Kept instead of thrown because the close is already stored: an exception here would skip
        // the refresh and be reported as a rental that was not closed.
        run->laterFailureTitle = "Чек не пробит";
        run->laterFailure = std::current_exception();
    }
    // A card debt was already written together with the close, so recording it here again would
    // pay it twice.
    if (debtRecorded || !collectsOldDebt(*run)) co_return;
    try {
        ClientDebtPaymentInputs in = closeDebtPaymentInputs(*shell, *run, group, scope);
        // Makes the stored close the payment's prerequisite, which is why this payment can be
        // recorded only after the close has an id.
        in.dependsOnOperationId = operationId;
        co_await recordClientDebtPayment(&shell->operationStore(), std::move(in));
    } catch (...) {
        // The run has one slot for a later failure, so when the receipt failed too, the debt is
        // the one reported.
        run->laterFailureTitle = "Долг клиента не погашен";
        run->laterFailure = std::current_exception();
    }
}

// The rental_close inputs of the close path; its refusals are raised here.
RentalCloseInputs closeInputsOf(RentalChangeShell& shell, const RentalCloseRun& run, const std::string& rentalId,
                                const RentalResponsibleResolution& scope, const RentalEditSelection& rental,
                                const std::vector<CachedEntityRecord>& active, const std::vector<Money>& allocation,
                                const std::vector<Money>& prices, const RentalCollectAmount& collect, bool noSurcharge,
                                const RentalRecord& first) {
    RentalCloseInputs in;
    in.login = shell.loginRecord();
    // A missing login counts as an empty role.
    in.administrator = isAdministratorRole(in.login != nullptr ? in.login->role : std::string());
    in.employee = scope.responsible;
    in.point = scope.point;
    in.shift = scope.shift;
    in.rentalId = rentalId;
    in.expectedRevision = rental.revision;
    // The two lists are matched by position: the allocation was made from the prices of these same
    // rows in this same order.
    in.items = buildRentalItemPriceLines(active, allocation);
    // With nothing to collect the close carries no cash entry at all, rather than an entry of
    // zero.
    if (collect.amount.isPositive() && !collect.method.empty()) {
        in.cashEntries = {CashEntryDraft{std::nullopt, collect.amount, collect.method, "Прокат",
                                         noSurcharge ? "Оплата проката" : "Доплата проката"}};
    }
    in.occurredAt = run.now;
    const std::int64_t minutes = elapsedRentalMinutes(first, run.now);
    // A rental closed before its first full minute has passed is refused, since the paid hours
    // below are derived from these minutes.
    if (minutes < 1) throw StateError("Длительность проката должна быть больше нуля.");
    // The division is by 60.0 to keep the fraction: 90 minutes are passed as 1.5 hours, not 1.
    in.paidHours = partnerCloseHours(allocation, rental.payload.value("rental_contract", Json()).is_object(), prices,
                                     static_cast<double>(minutes) / 60.0);
    in.debtMode = run.decision.sendToDebt;
    in.debtReason = run.decision.debtReason;
    const auto reason = run.reasons.find(rentalId);
    // The reason, the readings and the deposit's fate are set only when they were gathered;
    // otherwise the fields keep their defaults.
    if (reason != run.reasons.end()) in.priceAdjustmentReason = reason->second;
    const auto readings = run.odometer.find(rentalId);
    if (readings != run.odometer.end() && !readings->second.empty()) in.odometerReadings = readings->second;
    if (run.decision.depositAction) {
        in.depositResolution = RentalCloseDepositResolution{
            *run.decision.depositAction, run.decision.depositForfeitReason, run.decision.depositReturnMethod};
    }
    in.contractRules = shell.contractRules();
    return in;
}

// The close path: the card payment first, then rental_close (through the
// signing step when the contract must be signed again). False when the
// close ends here without an error.
QCoro::Task<bool> closeOnClose(RentalChangeShell* shell, std::shared_ptr<RentalCloseRun> run, std::size_t index,
                               RentalResponsibleResolution scope, RentalEditSelection rental, double surcharge) {
    const RentalCloseGroup group = run->groups[index];
    const RentalRecord& first = group.items.front();
    const std::string rentalId = groupRentalId(group);
    const std::vector<CachedEntityRecord> active = runningItemRows(rental);
    // Brings the charge back to the rental's full total. With 1000 planned and 200 refunded
    // earlier, the dialog worked from 800; a charge of 800 gives 800 + 200 = 1000 here.
    Money total = Money::fromRoubles(run->charges[index]) + run->refundedBefore;
    std::vector<Money> prices;
    for (const CachedEntityRecord& item : active) {
        // A price that is missing, negative or not a number stops the close here, before the card
        // is charged.
        prices.push_back(
            Money::fromRoubles(requireCachedNonNegativeNumber(item.payload.value("price", Json()), "Цена позиции")));
    }
    // The items returned earlier keep their prices in the close's total (the
    // close counts them back in), so the active rows take what is left of it:
    // a per-item close charges the active rows alone and adds the returned
    // prices; any other charge covers every row, the returned ones included.
    const Money returned = returnedItemsTotal(rental);
    // With 300 already returned, a whole-rental total of 1000 leaves 700 for the active rows. A
    // per-item charge of 700 is that share already. The floor of zero covers a total below the
    // returned prices.
    const Money activeShare = run->perItem ? total : std::max(total - returned, Money());
    const std::vector<Money> allocation = allocateRentalPaymentOverItems(prices, activeShare);
    // Must follow the allocation: added earlier, the returned prices would be spread over the
    // active rows. In the per-item example the total now becomes 700 + 300 = 1000.
    if (run->perItem) total += returned;
    // Chooses only the wording of the payment, not its amount. An unpaid rental arrives with a
    // surcharge of zero and so reads as a plain payment.
    const bool noSurcharge = !(surcharge > 0);
    const bool sendToDebt = run->decision.sendToDebt;
    // Needs the final total, with earlier refunds and returned items already included.
    const RentalCollectAmount collect =
        computeRentalCollectAmount(rental.payload, run->dueType, !sendToDebt, total, sendToDebt);
    // An older debt paid by card goes through the terminal in one charge
    // with the rental and is written in the close's transaction: the books
    // split the one charge, and a failed charge or close books neither.
    std::optional<ClientDebtPaymentInputs> cardDebt;
    // The inputs are built before the terminal is used, so a client without a server id stops the
    // close while the card is still untouched. A debt paid another way waits for afterStoredClose.
    if (collectsOldDebt(*run) && paymentMethodCode(run->dueType, "") == "card") {
        cardDebt = closeDebtPaymentInputs(*shell, *run, group, scope);
    }
    // For example, 500 for the rental and 300 of old debt, both by card, make one charge of 800.
    // If the rental itself needs nothing more, the debt alone is charged.
    const Money cardCharge =
        (collect.method == "card" ? collect.amount : Money()) + (cardDebt ? run->decision.oldDebtToCollect : Money());
    RentalRegisterPort& port = shell->registerPort();
    const std::optional<KassaBinding> binding = port.findKassaBindingForPoint(scope.point);
    std::optional<std::string> card;
    // Without a register binding the close goes on with no terminal charge, and card stays absent,
    // which later code reads as no terminal payment.
    if (binding && cardCharge.isPositive()) {
        RentalKassaPaymentRequest request;
        request.method = "card";
        request.purpose = "rental";
        request.subjectId = rentalId;
        request.subjectKind = "rental";
        request.title = noSurcharge ? "Оплата проката картой" : "Доплата за прокат картой";
        request.amount = cardCharge;
        card = co_await port.payByCardThroughKassa(*binding, request);
        // Nothing has been charged or stored at this point, so the close can stop without a
        // reversal.
        if (!card) {
            shell->postStatus("Оплата картой не прошла — прокат не закрыт.");
            co_return false;
        }
    }
    std::string operationId;
    // Failures are carried out of the handlers in this variable because C++ does not allow
    // co_await inside a catch block, and the reversal has to be awaited.
    std::exception_ptr failure;
    std::optional<RentalContractIntent> waiting;
    try {
        RentalCloseInputs in = closeInputsOf(*shell, *run, rentalId, scope, rental, active, allocation, prices, collect,
                                             noSurcharge, first);
        in.debtPayment = cardDebt;
        operationId = co_await buildRentalCloseOperation(&shell->operationStore(), std::move(in));
    } catch (const RentalOperationResult& result) {
        // This thrown result is an outcome and not an error: it brings the intent of a contract to
        // be signed. Its handler must stand before the general one, which would treat it as a
        // failure.
        waiting = result.intent();
    } catch (...) {
        failure = std::current_exception();
    }
    if (waiting) {
        std::optional<std::string> signedId;
        try {
            // Register payments are skipped because the card was charged above and the receipts
            // follow in afterStoredClose. The card debt is passed along so that it is written with
            // the signed close.
            signedId = co_await ensureRentalContractSigned(shell, *waiting, /*skipRegisterPayments=*/true, cardDebt);
        } catch (...) {
            failure = std::current_exception();
        }
        // No id and no error means the contract is still unsigned. The rental stays open, so the
        // charge taken for it is reversed.
        if (!failure && !signedId) {
            co_await port.reverseCardPaymentAfterFailure(card);
            shell->postStatus("Закрытие сохранено как заявка договора. Прокат и деньги ещё не изменены.");
            co_return false;
        }
        // From here a signed close and a directly stored one are handled alike.
        if (signedId) operationId = *signedId;
    }
    if (failure) {
        // The reversal comes before the rethrow, as nothing after the rethrow would run. It is
        // called even when no card was charged, with an absent value.
        co_await port.reverseCardPaymentAfterFailure(card);
        std::rethrow_exception(failure);
    }
    // Reached only after the close is stored, so each early exit above leaves the marker unset.
    markProtectedActionApplied(run->applied);
    // The card debt was written in the close's transaction, signed or not.
    const bool debtRecorded = cardDebt.has_value();
    co_await afterStoredClose(shell, run, group, scope, operationId, card, binding, collect, debtRecorded);
    co_return true;
}

QCoro::Task<void> performRentalClose(RentalChangeShell* shell, std::shared_ptr<RentalCloseRun> run) {
    if (shell->backendKind() == BackendKind::legacy) {
        LegacyRentalCloseContext context{&shell->mainDatabase(), &shell->legacyRentalCache(), &shell->clock()};
        const std::string deviceId = shell->legacyDeviceId();
        for (std::size_t g = 0; g < run->groups.size(); ++g) {
            const RentalCloseGroup& group = run->groups[g];
            std::vector<Money> weights;
            // A negative stored price counts as zero when the group's charge is divided among its
            // rows.
            for (const RentalRecord& row : group.items) weights.push_back(std::max(row.price, Money()));
            std::vector<Money> prices;
            if (!weights.empty()) prices = allocateRentalPaymentOverItems(weights, Money::fromRoubles(run->charges[g]));
            for (std::size_t i = 0; i < group.items.size(); ++i) {
                // Rows are closed one at a time and the marker is set after each, so when a later
                // row fails, it still tells that earlier ones were closed.
                closeLegacyRentalItem(context, run->now, deviceId, run->legacyType, group.items[i], prices[i]);
                markProtectedActionApplied(run->applied);
            }
        }
    } else {
        for (std::size_t g = 0; g < run->groups.size(); ++g) {
            const RentalCloseGroup& group = run->groups[g];
            const RentalRecord& first = group.items.front();
            const std::string rentalId = groupRentalId(group);
            if (rentalId.empty()) throw StateError("Прокат не имеет UUID нового API");
            const std::optional<RentalPoint> point = pointOfRow(*shell, first);
            if (!point) throw StateError("Не найдена точка проката для кассовой операции");
            // Found before the rental is read, because this await can take time and the cache may
            // change meanwhile.
            RentalResponsibleResolution scope =
                co_await resolveRentalCloseScope(shell, point, findLoadedEmployee(*shell, first.employee_id));
            // Read again instead of reusing the copy loaded for the questions, so the revision and
            // the items sent are the ones the cache holds now.
            RentalEditSelection rental = loadRentalEditSelection(shell->operationStore().entityCache(), rentalId);
            // On a whole-rental close the earlier refunds are already off this figure, so they are
            // not refunded a second time.
            const Money planned = std::max(group.plannedTotal, Money());
            const Money charge = Money::fromRoubles(run->charges[g]);
            const bool paid = groupHasPaidItem(group.items);
            // An unpaid group has neither a surcharge nor a refund, whatever its charge: it goes
            // to closeOnClose with a surcharge of zero, and the amount due is worked out there.
            const double surcharge = paid ? kopecksToRoubles(closeSurchargeKopecks(planned, charge)) : 0.0;
            const Money refund = paid ? Money::fromKopecks(closeRefundKopecks(planned, charge)) : Money();
            bool goOn = false;
            // The refund operation stands in place of the close here; no separate close is built
            // for the same group.
            if (refund.isPositive()) {
                goOn = co_await refundOnClose(shell, run, g, std::move(scope), std::move(rental), refund);
            } else {
                goOn = co_await closeOnClose(shell, run, g, std::move(scope), std::move(rental), surcharge);
            }
            // The step has already told the person why it stopped, so the remembered payment type,
            // the selection and the list stay as they were.
            if (!goOn) co_return;
        }
    }
    shell->rememberPaymentType(run->decision.paymentType);
    shell->clearSelectedRental();
    const std::string queuedText = run->groups.size() == 1 ? "Закрытие проката поставлено в очередь"
                                                           : "Закрытие группового проката поставлено в очередь";
    // Started before a later failure is shown, so the list does not wait for that message to be
    // dismissed.
    startRefreshAfterCommit(shell, "rental_close", queuedText);
    if (run->laterFailure) co_await shell->showOperationError(run->laterFailureTitle, run->laterFailure);
}

// The charge of each group by the chosen basis.
std::vector<double> closeCharges(const std::vector<RentalCloseGroup>& groups, const CloseRentalDialogResult& decision) {
    std::vector<double> charges;
    // A custom amount is one sum for the whole close, so it is split by the groups' planned
    // totals, negative ones counting as zero. The other bases already have a total for each group.
    if (decision.amountBasis == CloseAmountBasis::custom) {
        std::vector<Money> weights;
        for (const RentalCloseGroup& group : groups) weights.push_back(std::max(group.plannedTotal, Money()));
        for (Money part : allocateRentalPaymentOverItems(weights, decision.amount)) charges.push_back(part.roubles());
        return charges;
    }
    for (const RentalCloseGroup& group : groups) {
        charges.push_back(
            (decision.amountBasis == CloseAmountBasis::actual ? group.actualTotal : group.plannedTotal).roubles());
    }
    return charges;
}

}  // namespace

// Everything up to the last call only reads and asks, building no close or refund, so a cancelled
// question can simply return. Rows must be the list's selection; finished ones are dropped, and an
// empty result ends the close silently.
QCoro::Task<void> closeRentalFromList(RentalChangeShell* shell, std::vector<RentalRecord> rows,
                                      ProtectedActionAppliedMarker* applied) {
    // Shared because the busy action and the coroutines under it keep using the run through their
    // awaits.
    auto run = std::make_shared<RentalCloseRun>();
    run->applied = applied;
    run->now = shell->clock().now();
    const bool next = shell->backendKind() == BackendKind::next;
    std::vector<std::string> ids;
    if (next) {
        std::set<std::string> seen;
        for (const RentalRecord& row : rows) {
            if (!isRunningRow(row)) continue;
            const std::string id = trimText(row.group_id.value_or(std::string()));
            if (id.empty()) throw StateError("Прокат не имеет UUID нового API");
            // Several selected rows of one rental give its id once, in the order first seen.
            if (seen.insert(id).second) ids.push_back(id);
        }
    }
    std::vector<RentalRecord> closing;
    std::map<std::string, RentalEditSelection> rentals;
    if (next && !ids.empty()) {
        for (const std::string& id : ids) {
            // The items come from the cache by rental id, not from the selection, so picking one
            // row of a three-item rental brings in all three.
            std::vector<RentalRecord> items = loadCachedRentalItems(*shell, id);
            if (items.empty()) {
                co_await shell->showOperationError(
                    kCloseTitle,
                    std::make_exception_ptr(StateError("Состав проката не найден в локальном кэше. Нажмите «Синх».")));
                co_return;
            }
            RentalEditSelection rental = loadRentalEditSelection(shell->operationStore().entityCache(), id);
            std::vector<Json> payloads;
            for (const CachedEntityRecord& item : rental.items) payloads.push_back(item.payload);
            // One partner or additional item is enough to switch the whole rental to per-item
            // closing.
            const bool perItem = hasPartnerOrAdditionalItems(payloads, rental.payload.value("rental_contract", Json()));
            run->perItem = run->perItem || perItem;
            // Returned rows stay in a whole-rental close, whose planned total covers them; a
            // per-item close takes the running rows alone.
            for (const RentalRecord& item : items)
                if (!perItem || isRunningRow(item)) closing.push_back(item);
            rentals.emplace(id, std::move(rental));
        }
    } else {
        // The legacy backend has no lookup by rental id here, so just the selected unfinished rows
        // are closed.
        for (const RentalRecord& row : rows)
            if (!isRentalFinished(row)) closing.push_back(row);
    }
    // The moment is captured by value, so every row is priced for the same instant.
    run->groups = groupRentalItemsForClose(
        closing, [shell, now = run->now](const RentalRecord& row) { return currentRentalItemPrice(*shell, row, now); });
    if (run->groups.empty()) co_return;
    if (next) {
        std::set<std::string> rentalIds;
        for (const RentalCloseGroup& group : run->groups) {
            const std::string id = groupRentalId(group);
            if (id.empty()) throw StateError("Прокат не имеет UUID нового API");
            rentalIds.insert(id);
        }
        // The next backend closes one rental per action, so the messages and the single figure for
        // earlier refunds below can rely on the first group.
        if (run->groups.size() != 1 || rentalIds.size() != 1) {
            shell->postStatus("Одним действием можно закрыть только один прокат. Закройте разные прокаты по очереди.");
            co_return;
        }
        // Skipped for a per-item close, whose charge covers just the running rows.
        if (!run->perItem) {
            run->refundedBefore = sumEarlierRentalRefunds(*shell->mainDatabase().open(), *rentalIds.begin());
            if (run->refundedBefore.isPositive()) {
                RentalCloseGroup& group = run->groups.front();
                // With 1000 planned and 200 already refunded, the dialog starts from 800. Refunds
                // larger than the plan leave zero, not a negative total.
                group.plannedTotal = std::max(group.plannedTotal - run->refundedBefore, Money());
            }
        }
    }
    const RentalRecord& first = run->groups.front().items.front();
    const std::optional<RentalPoint> point = pointOfRow(*shell, first);
    // Administrators may close without an open shift; the check on a cash refund below exempts
    // them in the same way.
    if (!isAdministratorLogin(shell->loginRecord())) {
        const bool open = co_await shell->requireOpenShiftForAction(point, "закрыть прокат");
        if (!open) co_return;
    }
    const Money clientDebt = findClientForRental(shell->loadedClients(), first).debt_balance;
    const std::optional<CloseRentalDialogResult> decision = co_await shell->openCloseRentalDialog(
        run->groups, run->refundedBefore, clientDebt, shell->rememberedPaymentType());
    // The view may have gone while the dialog was open, and the questions that follow need it.
    if (!decision || !shell->viewShown()) co_return;
    run->decision = *decision;
    // Computed once and reused by the checks below and by the busy action, so what was checked is
    // what gets recorded.
    run->charges = closeCharges(run->groups, run->decision);
    const std::string surchargeType = trimText(run->decision.surchargePaymentType.value_or(std::string()));
    run->dueType = surchargeType.empty() ? run->decision.paymentType : surchargeType;
    bool anyPaid = false;
    bool surchargeDue = false;
    for (std::size_t g = 0; g < run->groups.size(); ++g) {
        anyPaid = anyPaid || groupHasPaidItem(run->groups[g].items);
        if (closeSurchargeKopecks(std::max(run->groups[g].plannedTotal, Money()), Money::fromRoubles(run->charges[g])) >
            0)
            surchargeDue = true;
    }
    surchargeDue = surchargeDue && anyPaid;
    run->legacyType = surchargeDue ? run->decision.paymentType : run->dueType;

    // The refund is worked out here ahead of performRentalClose, so that its refusals come before
    // the person is asked for reasons and readings.
    std::vector<std::size_t> refundGroups;
    for (std::size_t g = 0; g < run->groups.size(); ++g) {
        if (groupHasPaidItem(run->groups[g].items) &&
            closeRefundKopecks(run->groups[g].plannedTotal, Money::fromRoubles(run->charges[g])) > 0)
            refundGroups.push_back(g);
    }
    if (!next && !refundGroups.empty()) {
        shell->postStatus("Возврат за недокат доступен только после подключения нового сервера");
        co_return;
    }
    const LoginRecord* login = shell->loginRecord();
    for (const std::size_t g : refundGroups) {
        const RentalRecord& row = run->groups[g].items.front();
        if (clientServerId(*shell, row).empty()) {
            shell->postStatus("Не найден серверный идентификатор клиента для возврата");
            co_return;
        }
        // Cash leaves the drawer of the rental's point, so a shift must be active there. Card and
        // balance refunds are not held to this.
        if (run->decision.refundMethod == std::optional<std::string>("cash") &&
            !isAdministratorRole(login != nullptr ? login->role : std::string())) {
            const std::optional<RentalPoint> refundPoint = pointOfRow(*shell, row);
            if (!refundPoint) {
                shell->postStatus("Не найдена точка проката для возврата");
                co_return;
            }
            if (!shell->activeShiftAt(*refundPoint)) {
                shell->postStatus("Для возврата наличными сначала откройте смену на точке «" + refundPoint->name + "»");
                co_return;
            }
        }
    }
    if (next) {
        for (std::size_t g = 0; g < run->groups.size(); ++g) {
            const RentalCloseGroup& group = run->groups[g];
            const std::string rentalId = groupRentalId(group);
            // The copy loaded before the dialog serves the questions; the operation itself reads
            // the rental again.
            const RentalEditSelection& rental = rentals.at(rentalId);
            const double stored =
                requireCachedNonNegativeNumber(rental.payload.value("total_amount", Json()), "Сумма проката");
            std::optional<std::string> reason;
            // Asked first because it also covers a lowered total: with this reason given, the
            // second question is skipped and the rental gets at most one prompt.
            if (std::any_of(group.items.begin(), group.items.end(), wasRentalReopened)) {
                reason = co_await shell->promptTextInputFromWorkspace(
                    "Этот прокат уже закрывали и возвращали в работу. Укажите причину повторного закрытия и "
                    "связанных кассовых действий.",
                    "Причина изменения возобновлённого проката");
                if (!reason || !shell->viewShown()) co_return;
            }
            // Follows the same sum as closeOnClose, so like is compared with like. With 1000
            // stored and 200 refunded earlier, a charge of 800 gives 1000 and no question, while
            // 700 gives 900 and asks for a reason.
            Money closeTotal = Money::fromRoubles(run->charges[g]) + run->refundedBefore;
            if (run->perItem) closeTotal += returnedItemsTotal(rental);
            if (!reason && closeTotal < Money::fromRoubles(stored)) {
                reason = co_await shell->promptTextInputFromWorkspace(
                    "Итог при закрытии меньше сохранённой суммы. Укажите причину уменьшения или возврата — она "
                    "сохранится в истории.",
                    "Причина уменьшения суммы проката");
                if (!reason || !shell->viewShown()) co_return;
            }
            if (reason) run->reasons[rentalId] = *reason;
        }
        for (const RentalCloseGroup& group : run->groups) {
            const std::string rentalId = groupRentalId(group);
            // Built from the running items, so those returned earlier are not asked about again.
            const Json entries = listOdometerItems(runningItemRows(rentals.at(rentalId)), shell->workspaceBikes());
            const std::optional<Json> readings =
                co_await collectOdometerReadings(shell->odometerContext(), entries, /*returnMode=*/true);
            // No readings means the questions were abandoned, and the whole close stops. An empty
            // result is accepted and later left out of the operation.
            if (!readings) co_return;
            run->odometer[rentalId] = *readings;
        }
    }
    // The close happens when the person confirms its last question, not when
    // its dialog opened: the prices were read then, the moment is taken now.
    run->now = shell->clock().now();
    // Captures the run by value, so its answers live as long as the action does.
    std::function<QCoro::Task<void>()> action = [shell, run] { return performRentalClose(shell, run); };
    co_await shell->runExclusiveBusyAction(std::move(action), kCloseTitle);
}

}  // namespace nurv

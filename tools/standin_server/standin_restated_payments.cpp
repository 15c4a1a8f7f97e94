/*
 * Works out how the payments of an order are held in cash rows, client balance and shifts, and
 * restates them for a new split or a new method. The held rows are read from the state along with
 * whether their shift is open, a shared rule decides which may change, and the result is applied
 * by deleting or rewriting those rows. New lines are returned, not written, so the caller must
 * write them. A correction must read the old composition before it restates, because restating
 * changes the rows the composition is read from.
 */
#include "standin_restated_payments.h"

#include "core/base/text.h"

#include <algorithm>
#include <cmath>

namespace nurv::standin {

namespace {

Money compositionAmount(const PaidComposition& composition, const std::string& method) {
    const auto found = composition.find(method);
    return found == composition.end() ? Money() : found->second;
}

// The payment rows of the order, each with what the rule reads of it.
struct HeldRows {
    // The two lists run in step: index i in both is the same payment. The restating functions rely
    // on this when they apply flags worked out from "held" to the entities in "rows".
    std::vector<StoredEntity> rows;
    std::vector<HeldPaymentRow> held;
};

HeldRows heldPaymentRows(const OperationRun& run, const std::string& parentKey, const std::string& orderId,
                         const std::function<bool(const Json&)>& isPaymentRow) {
    HeldRows result;
    for (StoredEntity& row : childrenOf(run.state, "cash_operations", parentKey, orderId)) {
        if (!isPaymentRow(row.payload)) continue;
        const std::string shiftId = operationText(row.payload, "shift_id");
        const std::optional<StoredEntity> shift = run.state.entity("cash_shifts", shiftId);
        // A row whose shift is not found counts as belonging to a shift that is not open. This
        // entry must be filled before the row is moved into the other list, as it reads the row's
        // payload.
        result.held.push_back({shiftId, operationText(row.payload, "payment_method"), signedPayment(row.payload),
                               shift && toLowerText(operationText(shift->payload, "status")) == "open"});
        result.rows.push_back(std::move(row));
    }
    return result;
}

}  // namespace

// A split of cash 3000 and client_balance 2000 gives 2000. Anything that is not an array gives
// zero.
Money splitBalancePart(const Json& splits) {
    Money part;
    for (const Json& split : splits.is_array() ? splits : Json::array())
        if (toLowerText(operationText(split, "payment_method")) == "client_balance")
            part += operationMoney(split, "amount");
    return part;
}

// The result is signed from the client's side: positive goes back onto the balance, negative is
// taken from it. If 2000 was paid from the balance and the new split holds 500 there, the result
// is 2000 - 500 = 1500 given back.
Money correctionBalanceChange(const PaidComposition& current, Money storedPaid, std::optional<Money> splitBalance,
                              const std::string& adjustment, const std::optional<std::string>& compensation,
                              Money paidChange) {
    Money held;
    for (const auto& [method, amount] : current) held += amount;
    const auto found = current.find("client_balance");
    // Balance payments leave no cash row, so without an entry of their own they are what the rows
    // do not cover: 5000 paid with rows of 3000 means 2000 from the balance. The floor of zero
    // covers rows that add up to more than the paid amount.
    const Money before = found != current.end() ? found->second
                         : current.empty()      ? Money()
                                                : std::max(Money(), storedPaid - held);
    Money after = splitBalance.value_or(before);
    // An adjustment on the balance and a move back on the balance cancel out, so the change is not
    // taken twice when the split already holds it.
    if (!paidChange.isZero()) {
        if (adjustment == "client_balance") after += paidChange;
        if (compensation == std::optional<std::string>("client_balance")) after -= paidChange;
    }
    return before - after;
}

Money signedPayment(const Json& row) {
    const Money amount = operationMoney(row, "amount");
    return isOutgoingCashRow(row) ? -amount : amount;
}

PaidComposition paidComposition(const StandinState& state, const StoredEntity& order,
                                const std::function<bool(const Json&)>& isPaymentRow) {
    PaidComposition composition;
    // Keys are lower-cased, so "Card" and "card" add up under one method. Outgoing rows subtract:
    // 3000 in and 1000 out by cash leave 2000.
    for (const StoredEntity& row : childrenOf(state, "cash_operations", "entity_id", order.id)) {
        if (isPaymentRow(row.payload))
            composition[toLowerText(operationText(row.payload, "payment_method"))] += signedPayment(row.payload);
    }
    const Money paid = operationMoney(order.payload, "paid_amount");
    const std::string method = toLowerText(operationText(order.payload, "payment_method"));
    // An order with no payment rows is taken as paid wholly by its own method. A "mixed" one
    // cannot be divided this way and stays empty. The test is on entries, not sums, so rows that
    // cancel to zero still count as known.
    if (composition.empty() && paid.isPositive() && !method.empty() && method != "mixed") composition[method] = paid;
    return composition;
}

std::optional<std::string> compensationMethod(const std::string& adjustment, const PaidComposition& current,
                                              const PaidComposition& next, Money delta) {
    if (next.empty() || delta.isZero() || adjustment.empty()) return std::nullopt;
    // When the split holds the adjustment's own method, the move back undoes the adjustment within
    // that method.
    if (next.contains(adjustment)) return adjustment;
    std::optional<std::string> candidate;
    for (const auto& [method, amount] : next) {
        if (!candidate) {
            candidate = method;
            continue;
        }
        // A method that was already paid with is preferred, whatever its size. With cash 3000 and
        // card 2000 in the split and only card paid before, card is chosen.
        const bool laterPaid = compositionAmount(current, method).isPositive();
        const bool candidatePaid = compositionAmount(current, *candidate).isPositive();
        if (laterPaid != candidatePaid) {
            if (laterPaid) candidate = method;
            continue;
        }
        const Money candidateAmount = next.at(*candidate);
        // Between equals in that respect the larger amount wins, then the later name: cash and
        // card at 2000 each give "cash". With the name as last resort, the choice does not hang on
        // the order of the map.
        if (amount > candidateAmount || (amount == candidateAmount && method > *candidate)) candidate = method;
    }
    return candidate;
}

std::vector<RestatedPaymentLine> restateKeepingOtherShifts(OperationRun& run, const std::string& orderId,
                                                           const std::function<bool(const Json&)>& isPaymentRow,
                                                           bool replaceRows) {
    std::vector<RestatedSplitPart> split;
    const Json parts = operationMember(run.payload, "payment_splits", Json::array());
    for (const Json& part : parts.is_array() ? parts : Json::array()) {
        split.push_back({operationText(part, "payment_method"), operationMoney(part, "amount"),
                         operationText(part, "cash_operation_id")});
    }
    // With no held rows passed in, the rule works from the split alone, and no stored row is
    // touched.
    if (!replaceRows) return restatePaymentsKeepingOtherShifts({}, operationText(run.payload, "shift_id"), split).lines;
    return restateRowsKeepingOtherShifts(run, "entity_id", orderId, isPaymentRow, split);
}

// "parentKey" names the field that ties a cash row to its order, so orders linked through a field
// other than "entity_id" can use the same steps.
std::vector<RestatedPaymentLine> restateRowsKeepingOtherShifts(OperationRun& run, const std::string& parentKey,
                                                               const std::string& orderId,
                                                               const std::function<bool(const Json&)>& isPaymentRow,
                                                               const std::vector<RestatedSplitPart>& split) {
    const HeldRows held = heldPaymentRows(run, parentKey, orderId, isPaymentRow);
    const RestatedPayments restated =
        restatePaymentsKeepingOtherShifts(held.held, operationText(run.payload, "shift_id"), split);
    for (std::size_t i = 0; i < held.rows.size(); ++i) {
        // Only the rows the rule marks as replaced are deleted; the others stay in the state as
        // they were.
        if (restated.replaced[i])
            run.state.writeEntity("cash_operations", held.rows[i].id, held.rows[i].payload, "delete", run.now);
    }
    return restated.lines;
}

std::vector<RestatedPaymentLine> restateMethodKeepingOtherShifts(OperationRun& run, const std::string& orderId,
                                                                 const std::function<bool(const Json&)>& isPaymentRow,
                                                                 const std::string& method) {
    const HeldRows held = heldPaymentRows(run, "entity_id", orderId, isPaymentRow);
    // The shift comes from the operation's point here, not straight from "shift_id" in the
    // command. A result that is not a string is passed on as an empty shift id.
    const Json shift = shiftOfOperation(run, operationText(run.payload, "point_id"));
    const RestatedMethod restated = nurv::restateMethodKeepingOtherShifts(
        held.held, shift.is_string() ? shift.get<std::string>() : std::string(), method,
        [&run](const std::string& name) { return derivedCashRowId(run, name); });
    for (std::size_t i = 0; i < held.rows.size(); ++i) {
        if (!restated.rewritten[i]) continue;
        // A rewritten row keeps its id, amount and shift; only the method and its display copy
        // change, and they must change together.
        Json row = held.rows[i].payload;
        row["payment_method"] = method;
        row["payment_type_display"] = method;
        mergeEntity(run, "cash_operations", held.rows[i].id, row);
    }
    return restated.lines;
}

}  // namespace nurv::standin

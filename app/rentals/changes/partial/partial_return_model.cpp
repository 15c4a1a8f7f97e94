/*
 * Keeps the decisions of the partial return dialog as free functions over a prepared input and a
 * state that changes. preparePartialReturnDialog fills the input, ticking and typing change the
 * state, and the sums, checks and labels are worked out again from the two on each call. The
 * entered refund feeds the range and method checks, these feed partialReturnMissingText, and
 * submitPartialReturn gives a result once that text is empty.
 */
#include "rentals/changes/partial/partial_return_model.h"

#include "core/base/text.h"
#include "core/text/money_format.h"
#include "core/text/typed_decimal.h"
#include "rentals/operations/rules/payment_methods.h"
#include "rentals/operations/rules/rental_money.h"
#include "rentals/operations/rules/rental_row_predicates.h"

#include <algorithm>
#include <cmath>

namespace nurv {

namespace {

// A key without a stored amount counts as zero, so an unknown ticked key adds nothing to a sum
// instead of failing.
Money valueAt(const std::map<std::string, Money>& values, const std::string& key) {
    const auto found = values.find(key);
    return found == values.end() ? Money() : found->second;
}

}  // namespace

std::string partialReturnItemKey(const RentalRecord& row) { return trimText(row.local_rental_item_id.value_or("")); }

PartialReturnDialogInput preparePartialReturnDialog(const std::vector<RentalRecord>& rows,
                                                    const std::function<Money(const RentalRecord&)>& priceNow) {
    PartialReturnDialogInput input;
    for (const RentalRecord& row : rows) {
        const std::string key = partialReturnItemKey(row);
        // A row without a key could not be ticked, and of rows sharing a key the first one wins.
        // paidByKey doubles as the set of keys seen so far, so it has to be filled for each kept
        // row in this same pass.
        if (key.empty() || input.paidByKey.contains(key)) continue;
        input.rows.push_back(row);
        // One paid row among those kept makes the whole return a paid one.
        input.isPaid = input.isPaid || isPaidPaymentStatus(row.payment_status);
        input.paidByKey[key] = std::max(Money(), row.price);
        input.priceNowByKey[key] = priceNow(row);
    }
    return input;
}

Money paidForSelected(const PartialReturnDialogInput& input, const PartialReturnDialogState& state) {
    Money sum;
    for (const std::string& key : state.selectedKeys) sum += valueAt(input.paidByKey, key);
    return sum;
}

// The floor of zero applies per item, so an item ridden past its paid time does not eat into the
// refund of another. With 500 and 300 paid and prices now of 200 and 400, the proposal is 300 + 0
// = 300, not 200.
Money refundDueByTime(const PartialReturnDialogInput& input, const PartialReturnDialogState& state) {
    Money sum;
    for (const std::string& key : state.selectedKeys)
        sum += std::max(Money(), valueAt(input.paidByKey, key) - valueAt(input.priceNowByKey, key));
    return sum;
}

Money enteredPartialRefund(const PartialReturnDialogInput& input, const PartialReturnDialogState& state) {
    if (!input.isPaid) return Money();
    // A refund the field cannot read is no usable amount (-1), never 0.
    const std::optional<Money> refund = readTypedAmount(state.refundText);
    // A negative amount makes partialRefundOutOfRange true and partialRefundNeedsMethod false, so
    // the employee is asked to correct the sum rather than to choose a method.
    return refund ? *refund : Money::fromKopecks(-100);
}

bool anyPartialRowReopened(const PartialReturnDialogInput& input) {
    return std::any_of(input.rows.begin(), input.rows.end(), wasRentalReopened);
}

void togglePartialReturnItem(const PartialReturnDialogInput& input, PartialReturnDialogState& state,
                             const std::string& key) {
    if (key.empty()) return;
    // erase returns how many keys it removed: 1 means the row was ticked and is now unticked, 0
    // means it has to be added.
    if (!state.selectedKeys.erase(key)) state.selectedKeys.insert(key);
    // Runs after the selection has changed, because the proposal is summed over the ticked keys.
    if (!state.refundEditedByHand) state.refundText = formatEditAmount(refundDueByTime(input, state));
}

void typePartialRefund(PartialReturnDialogState& state, const std::string& text) {
    state.refundText = text;
    // From here on ticking rows leaves the typed text alone; no function here sets the flag back.
    state.refundEditedByHand = true;
}

bool partialRefundOutOfRange(const PartialReturnDialogInput& input, const PartialReturnDialogState& state) {
    if (!input.isPaid) return false;
    const Money refund = enteredPartialRefund(input, state);
    // The full paid amount is still allowed: with 500.00 paid for the ticked rows, 500.00 passes
    // and 500.01 does not. With nothing ticked the upper bound is zero.
    return refund.isNegative() || refund > paidForSelected(input, state);
}

bool partialRefundNeedsMethod(const PartialReturnDialogInput& input, const PartialReturnDialogState& state) {
    return input.isPaid && enteredPartialRefund(input, state).isPositive();
}

bool isPartialRefundValid(const PartialReturnDialogInput& input, const PartialReturnDialogState& state) {
    if (!input.isPaid) return true;
    if (partialRefundOutOfRange(input, state)) return false;
    // The method "none" satisfies this check too, and submitPartialReturn then leaves the money
    // out.
    return !partialRefundNeedsMethod(input, state) || !state.refundMethod.empty();
}

std::string partialReturnMissingText(const PartialReturnDialogInput& input, const PartialReturnDialogState& state) {
    if (state.selectedKeys.empty()) return "Отметьте инвентарь, который клиент уже вернул.";
    // At least one item must keep riding: of three rows, two may be ticked and the third tick is
    // refused.
    if (state.selectedKeys.size() >= input.rows.size())
        return "Выбран весь инвентарь: для этого используйте обычное закрытие проката.";
    // The reason is counted in code points after trimming, so padding with spaces does not help,
    // and Cyrillic letters count once each although they take two bytes.
    if (anyPartialRowReopened(input) && codePointCount(trimText(state.reasonText)) <= 5)
        return "Укажите причину изменения — не короче 6 символов.";
    if (isPartialRefundValid(input, state)) return {};
    // An invalid refund has two possible causes; if the sum is within range, the method is what is
    // missing.
    return partialRefundOutOfRange(input, state) ? "Проверьте сумму возврата." : "Выберите способ возврата.";
}

bool canSubmitPartialReturn(const PartialReturnDialogInput& input, const PartialReturnDialogState& state) {
    return partialReturnMissingText(input, state).empty();
}

std::optional<PartialReturnResult> submitPartialReturn(const PartialReturnDialogInput& input,
                                                       const PartialReturnDialogState& state) {
    if (!canSubmitPartialReturn(input, state)) return std::nullopt;
    PartialReturnResult result;
    result.returnedItemKeys = state.selectedKeys;
    result.reason = trimText(state.reasonText);
    const Money refund = enteredPartialRefund(input, state);
    // A zero refund or the method "none" leaves refundAmount at zero and refundMethod unset, so
    // the two are filled together or not at all.
    if (refund.isPositive() && state.refundMethod != "none") {
        result.refundAmount = refund;
        result.refundMethod = state.refundMethod;
    }
    return result;
}

std::string partialReturnCountLine(const PartialReturnDialogInput& input, const PartialReturnDialogState& state) {
    const std::size_t ticked = state.selectedKeys.size();
    // When there are rows, getting past this check means fewer are ticked than exist, which keeps
    // the unsigned subtraction below from wrapping around.
    if (!input.rows.empty() && ticked >= input.rows.size())
        return "Выбран весь инвентарь. Для этого используйте обычное закрытие проката.";
    return "Вернётся: " + std::to_string(ticked) +
           " · продолжит кататься: " + std::to_string(input.rows.size() - ticked);
}

std::string partialReturnSubmitLabel(const PartialReturnDialogState& state) {
    return state.selectedKeys.empty() ? "Выберите инвентарь" : "Вернуть " + std::to_string(state.selectedKeys.size());
}

std::string partialReturnRowTitle(const RentalRecord& row) {
    // Trimming only decides whether there is a name; the name itself is shown as stored.
    if (!trimText(row.inventory_name).empty()) return row.inventory_name;
    return "Инвентарь #" + std::to_string(row.inventory_id.value_or(row.id));
}

std::string partialReturnRowSubtitle(const RentalRecord& row, bool ticked) {
    const std::string state = ticked ? "будет возвращён" : "продолжает кататься";
    const std::string category = trimText(row.inventory_category);
    return category.empty() ? state : category + " · " + state;
}

}  // namespace nurv

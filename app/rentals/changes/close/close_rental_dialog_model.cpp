/*
 * Holds the logic of the close dialog as plain functions over an input that stays fixed and a
 * state the employee changes. closeRentalDialogInput gathers the groups, initCloseRentalDialog
 * opens the state, and the choosing and typing functions change it. Refund and surcharge are
 * worked out afresh from the typed text at each call, so they can't lag behind the field.
 * closeRentalMissingText is the one gate: the button and submitCloseRental both depend on it.
 */
#include "rentals/changes/close/close_rental_dialog_model.h"

#include "core/base/text.h"
#include "core/text/typed_decimal.h"
#include "rentals/operations/rules/format_amount_trimmed.h"
#include "rentals/operations/rules/payment_methods.h"
#include "rentals/operations/rules/rental_deposits.h"
#include "rentals/operations/rules/rental_money.h"

#include <set>

namespace nurv {
namespace {

bool closeDepositHeld(const CloseRentalDialogInput& input) { return heldDepositLine(input.items).has_value(); }

// The codes are matched exactly, without trimming or case folding.
bool closeReturnMethodValid(const std::string& method) {
    return method == "cash" || method == "card" || method == "transfer";
}

}  // namespace

bool hasPaidStatusWord(const std::vector<RentalRecord>& items) {
    for (const RentalRecord& item : items) {
        const std::string s = normalizedKey(item.payment_status);
        if (s == "paid" || s == "оплачен" || s == "оплачено") return true;
    }
    return false;
}

CloseRentalDialogInput closeRentalDialogInput(const std::vector<RentalCloseGroup>& groups, Money refundedBefore,
                                              Money clientDebt, const std::string& formPaymentType) {
    CloseRentalDialogInput input;
    for (const RentalCloseGroup& group : groups) {
        input.items.insert(input.items.end(), group.items.begin(), group.items.end());
        // Planned and actual totals are summed over all groups, so the dialog compares one charge
        // with the whole rental and not group by group.
        input.plannedTotal += group.plannedTotal;
        input.actualTotal += group.actualTotal;
    }
    // Only the first item of the first group is asked. If that group has no items, the payment
    // type stays empty and the form's type is not used either.
    if (!groups.empty() && !groups.front().items.empty()) {
        const std::string stored = trimText(groups.front().items.front().payment_type);
        input.paymentType = stored.empty() ? formPaymentType : paymentMethodRussianLabel(stored);
    }
    // Runs after both sources, so the placeholder is dropped whether it came from the item or from
    // the form.
    if (trimText(input.paymentType) == "Не указано") input.paymentType.clear();
    // One paid item makes the whole close count as paid, which turns on the refund and surcharge
    // rules for the full planned total.
    input.isPaid = hasPaidStatusWord(input.items);
    input.clientDebt = clientDebt;
    input.refundedBefore = refundedBefore;
    return input;
}

CloseRentalDialogState initCloseRentalDialog(const CloseRentalDialogInput& input) {
    const CloseRentalDialogInitialValues initial =
        closeRentalDialogInitialValues(input.items, input.plannedTotal, input.paymentType);
    // The surcharge method, refund method and deposit action stay empty here, so that the employee
    // has to choose them when the close needs them.
    CloseRentalDialogState state;
    state.amountBasis = CloseAmountBasis::planned;
    state.amountText = initial.customAmount;
    state.paymentType = initial.paymentMethod;
    state.depositReturnMethod = initial.depositReturnMethod;
    return state;
}

std::optional<Money> enteredCloseAmount(const CloseRentalDialogState& state) {
    return readTypedAmount(state.amountText);
}

std::optional<std::string> closeAmountRefusal(const CloseRentalDialogState& state) {
    // This test has to come first: the next line dereferences the amount and relies on the text
    // being readable.
    if (std::optional<std::string> refusal = typedMoneyRefusal(state.amountText)) return refusal;
    if (enteredCloseAmount(state)->isNegative()) return std::string("Сумма не может быть отрицательной.");
    return std::nullopt;
}

std::int64_t closeRefundKopecks(Money planned, Money charge) {
    const std::int64_t difference = (planned - charge).kopecks();
    // With 1000.00 planned, a charge of 999.99 differs by 1 kopeck and gives 0, while 999.98 gives
    // a refund of 2; the tolerated kopeck is not subtracted. A charge above the plan makes the
    // difference negative and also gives 0, so refund and surcharge are never both set.
    return difference > 1 ? difference : 0;
}

std::int64_t closeSurchargeKopecks(Money planned, Money charge) {
    const std::int64_t difference = (charge - planned).kopecks();
    return difference > 1 ? difference : 0;
}

namespace {

// The typed charge when the field accepts it: an amount it refuses (one it
// cannot read, or a negative one) makes neither a refund nor a surcharge, and
// the close is refused until it is mended.
std::optional<Money> acceptedCloseAmount(const CloseRentalDialogState& state) {
    if (closeAmountRefusal(state)) return std::nullopt;
    return enteredCloseAmount(state);
}

}  // namespace

Money closeRefundAmount(const CloseRentalDialogInput& input, const CloseRentalDialogState& state) {
    const std::optional<Money> charge = acceptedCloseAmount(state);
    // An unpaid rental has no earlier payment to correct: its whole charge goes by the payment
    // type or into debt.
    if (!input.isPaid || !charge) return Money();
    return Money::fromKopecks(closeRefundKopecks(input.plannedTotal, *charge));
}

Money closeSurchargeAmount(const CloseRentalDialogInput& input, const CloseRentalDialogState& state) {
    const std::optional<Money> charge = acceptedCloseAmount(state);
    if (!input.isPaid || !charge) return Money();
    return Money::fromKopecks(closeSurchargeKopecks(input.plannedTotal, *charge));
}

void chooseCloseAmountBasis(const CloseRentalDialogInput& input, CloseRentalDialogState& state,
                            CloseAmountBasis basis) {
    state.amountBasis = basis;
    // The custom basis matches neither line and leaves the text alone, so the employee goes on
    // from the amount already there.
    if (basis == CloseAmountBasis::actual) state.amountText = formatAmountTrimmed(input.actualTotal);
    if (basis == CloseAmountBasis::planned) state.amountText = formatAmountTrimmed(input.plannedTotal);
}

void typeCloseAmount(CloseRentalDialogState& state, const std::string& text) {
    state.amountText = text;
    // The basis becomes custom even when the typed number equals the planned or actual total.
    state.amountBasis = CloseAmountBasis::custom;
}

void setCloseSendToDebt(CloseRentalDialogState& state, bool on) {
    state.sendToDebt = on;
    // A surcharge sent to debt is not paid by any method now. Turning the switch off does not
    // bring the old choice back, so it must be picked again.
    if (on) state.surchargePaymentType.clear();
}

bool closeNeedsSurchargeMethod(const CloseRentalDialogInput& input, const CloseRentalDialogState& state) {
    return input.isPaid && closeSurchargeAmount(input, state).isPositive();
}

bool closeNeedsRefundMethod(const CloseRentalDialogInput& input, const CloseRentalDialogState& state) {
    return input.isPaid && closeRefundAmount(input, state).isPositive();
}

bool closeOffersDebt(const CloseRentalDialogInput& input, const CloseRentalDialogState& state) {
    // Debt is offered only where money is still to come in: the whole charge of an unpaid rental,
    // or the surcharge of a paid one.
    return !input.isPaid || closeNeedsSurchargeMethod(input, state);
}

// The amount is checked first because a refused amount yields zero refund and zero surcharge, and
// the later checks would then let it pass.
std::string closeRentalMissingText(const CloseRentalDialogInput& input, const CloseRentalDialogState& state) {
    // An amount the field cannot read, or a negative one, keeps the dialog open.
    if (closeAmountRefusal(state)) return "Введите сумму закрытия — число не меньше 0.";
    if (!state.sendToDebt && !input.isPaid && !isMeaningfulChoice(state.paymentType))
        return "Выберите тип оплаты или запишите сумму в долг.";
    // Cannot overlap with the check above: that one needs an unpaid rental, while a surcharge is
    // positive only for a paid one.
    if (!state.sendToDebt && closeSurchargeAmount(input, state).isPositive() &&
        !isMeaningfulChoice(state.surchargePaymentType)) {
        return "Выберите способ доплаты.";
    }
    if (state.sendToDebt && trimText(state.debtReason).empty()) return "Укажите, почему клиент не оплатил.";
    // Not tied to the debt switch: money owed back to the client needs a method either way.
    if (closeRefundAmount(input, state).isPositive() && trimText(state.refundMethod).empty())
        return "Выберите способ возврата.";
    // Without a held deposit the checks end here, so whatever the deposit fields contain is
    // ignored.
    if (!closeDepositHeld(input)) return {};
    if (state.depositAction == "return")
        return closeReturnMethodValid(state.depositReturnMethod) ? std::string() : "Выберите способ возврата залога.";
    if (state.depositAction == "forfeit")
        return trimText(state.depositForfeitReason).empty() ? "Укажите причину удержания залога." : std::string();
    // Reached when no action is chosen, and also for an action word other than "return" or
    // "forfeit".
    return "Укажите, что сделать с залогом.";
}

bool canSubmitCloseRental(const CloseRentalDialogInput& input, const CloseRentalDialogState& state) {
    return closeRentalMissingText(input, state).empty();
}

std::optional<CloseRentalDialogResult> submitCloseRental(const CloseRentalDialogInput& input,
                                                         const CloseRentalDialogState& state) {
    // Checked again here and not left to the button alone; the dereference of the entered amount
    // below depends on it.
    if (!canSubmitCloseRental(input, state)) return std::nullopt;
    CloseRentalDialogResult result;
    result.amountBasis = state.amountBasis;
    result.amount = *enteredCloseAmount(state);
    // May be empty: a close sent to debt passes the checks without a payment type.
    result.paymentType = trimText(state.paymentType);
    const std::string surcharge = trimText(state.surchargePaymentType);
    // A method can outlive its reason in the state. If one was picked for a surcharge and the
    // amount then went back to the planned total, the method is still stored but must not reach
    // the result.
    if (input.isPaid && !surcharge.empty() && closeSurchargeAmount(input, state).isPositive()) {
        result.surchargePaymentType = surcharge;
    }
    if (input.isPaid && closeRefundAmount(input, state).isPositive())
        result.refundMethod = trimText(state.refundMethod);
    if (closeDepositHeld(input)) {
        result.depositAction = state.depositAction;
        if (state.depositAction == "forfeit") result.depositForfeitReason = trimText(state.depositForfeitReason);
        // The state has a return method from the start, so it is passed on only for "return";
        // otherwise a forfeited deposit would carry one too.
        if (state.depositAction == "return") result.depositReturnMethod = state.depositReturnMethod;
    }
    result.sendToDebt = state.sendToDebt;
    if (state.sendToDebt) result.debtReason = trimText(state.debtReason);
    // A client who is not paying this close is not asked for the old debt either. With 500 owed
    // before, the result holds 0 when the switch is on and 500 when it is off.
    result.oldDebtToCollect = state.sendToDebt ? Money() : input.clientDebt;
    return result;
}

std::string closeRentalClientLine(const std::vector<RentalRecord>& items) {
    const std::string name = items.empty() ? std::string() : trimText(items.front().client_name);
    return name.empty() ? "Клиент не указан" : name;
}

std::string closeRentalBikesLine(const std::vector<RentalRecord>& items) {
    std::string line;
    std::set<std::string> seen;
    for (const RentalRecord& item : items) {
        const std::string name = trimText(item.inventory_name);
        // The set only detects repeats; the line keeps the order of the items. Two different bikes
        // with the same name appear once.
        if (name.empty() || !seen.insert(name).second) continue;
        if (!line.empty()) line += "; ";
        line += name;
    }
    return line.empty() ? "Велосипеды не указаны" : line;
}

}  // namespace nurv

/*
 * Turns an opened rental into editable state, applies each change to that state, and works out
 * what a save would produce. initRentalEditDialog fills the state once; the change functions then
 * edit it in place and set totalRecomputed when the stored price no longer holds, which makes
 * rentalEditTotal price the items anew. Amounts stay as typed text until they are parsed, so input
 * that can't be read reaches planRentalEditSave, which refuses it or builds the result without
 * touching the state. If the plan asks for an additional payment, applyAdditionalPaymentAnswer
 * takes the answer, and settleRentalEditPaymentStatus has to run after it because the answer can
 * change the paid amount.
 */
#include "rentals/screens/edit/rental_edit_dialog_state.h"

#include "core/base/errors.h"
#include "core/base/text.h"
#include "core/errors/person_error_text.h"
#include "core/text/money_format.h"
#include "core/text/typed_decimal.h"
#include "core/words/payment_method_catalog.h"
#include "rentals/operations/pricing/compute_rental_item_price.h"
#include "rentals/operations/pricing/resolve_category_tariff.h"
#include "rentals/operations/rules/apply_category_tariff_to_form.h"
#include "rentals/operations/rules/bike_availability.h"
#include "rentals/operations/rules/booking_tariff_rules.h"
#include "rentals/operations/rules/payment_composition.h"
#include "rentals/operations/rules/payment_methods.h"
#include "rentals/operations/rules/rental_durations.h"
#include "rentals/operations/rules/rental_item_kinds.h"
#include "rentals/operations/rules/rental_money.h"
#include "rentals/operations/rules/tariff_kinds.h"
#include "rentals/screens/form/new_rental_form_parameters.h"
#include "rentals/screens/initial/rental_edit_dialog_initial_state.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <set>

namespace nurv {

namespace {

Money editCompositionSum(const std::vector<PaymentMethodAmount>& composition) {
    Money sum;
    for (const PaymentMethodAmount& part : composition) sum += part.amount;
    return sum;
}

// Text that can't be read and a negative amount both come back as none, so callers can't tell them
// apart; rentalEditAmountRefusal gives the separate wording.
std::optional<Money> readEditAmountText(const std::string& text) {
    const std::optional<Money> amount = readTypedAmount(text);
    if (!amount || amount->isNegative()) return std::nullopt;
    return amount;
}

// The paid amount is above zero (and reads).
bool editPaidPositive(const std::string& text) {
    const std::optional<Money> paid = parseRentalEditPaid(text);
    return paid && paid->isPositive();
}

// After a change of the items: the category tariff or the SUP preset that
// fits them, as the new-rental form decides it.
void rederiveEditTariffForItems(RentalEditDialogState& state) {
    applyCategoryTariffToForm(state.terms.form);
    // The SUP preset is tried only when the tariff kind left by the call above resolves to no
    // category tariff for these items, so a fitting category tariff wins.
    if (!resolveCategoryTariff(state.terms.form.selectedItems, state.terms.form.tariffKind)) {
        applySupTariffFallback(state.terms.form);
    }
}

std::string editRubles(Money amount) { return formatRublesExact(amount); }

}  // namespace

RentalEditDialogState initRentalEditDialog(const RentalEditDialogOpening& view, const Clock& clock) {
    RentalEditDialogInputs inputs;
    inputs.lines = view.rentals;
    inputs.inventoryItems = view.inventoryItems;
    inputs.clients = view.clients;
    inputs.points = view.points;
    inputs.storedPaidAmount = view.storedPaidAmount;
    inputs.storedComposition = view.storedComposition;
    inputs.storedComment = view.storedComment;
    inputs.storedDeposit = view.storedDeposit;
    const RentalEditDialogInitialState initial = rentalEditDialogInitialState(inputs, clock);
    RentalEditDialogState state;
    NewRentalFormValues& form = state.terms.form;
    form.selectedItems = initial.items;
    form.tariffKind = initial.tariffKind;
    form.start = initial.start;
    form.end = initial.end;
    form.point = initial.point;
    form.points = view.points;
    form.bikes = view.inventoryItems;
    form.rentals = view.rentals;
    form.bikesChosenByHand = true;
    form.autoPickApplied = false;
    state.terms.client = initial.client;
    state.terms.clubCardDiscount = initial.clubCardApplied;
    state.terms.employeeId = initial.employeeId;
    state.paymentMethodLabel = initial.paymentMethod;
    state.paymentStatus = initial.paymentStatus;
    state.paidText = initial.paidAmountText;
    state.composition = initial.composition;
    state.commentText = initial.commentText;
    // An empty stored status becomes "none", so the rest of the code can compare against one word.
    state.depositStatus = initial.depositStatus.empty() ? std::string("none") : initial.depositStatus;
    state.depositAmountText = initial.depositAmountText;
    state.depositReceiveMethod = initial.depositReceiveMethod;
    state.depositSettlementMethod = initial.depositSettlementMethod;
    state.depositReceivedAt = initial.depositReceivedAt;
    state.depositResolvedAt = initial.depositResolvedAt;
    // A negative row price counts as zero: rows of 500 and -100 give a stored total of 500, not
    // 400.
    for (const RentalRecord& row : view.rentals) state.storedTotal += std::max(Money(), row.price);
    // These two copies are what the save compares the form with to tell whether the period was
    // changed. They are taken from the form as shown, while storedEnd keeps the stored end
    // separately, since the two need not be equal.
    state.openedStart = form.start;
    state.openedEnd = form.end;
    state.storedEnd = initial.storedEnd;
    return state;
}

// Either reason alone locks the dialog: the shell being busy, which may pass, or the card being
// that of a closed rental.
bool rentalEditLocked(const RentalEditDialogOpening& view) { return view.shellBusy || view.readOnlyCard; }

std::string rentalEditDialogTitle(const RentalEditDialogOpening& view) {
    const bool card = view.readOnlyCard;
    // Only a single row has one number to show; a group gets a title without an id.
    if (view.rentals.size() == 1) {
        return std::string(card ? "Карточка закрытого проката #" : "Редактирование проката #") +
               std::to_string(view.rentals.front().id);
    }
    return card ? "Карточка закрытого группового проката" : "Редактирование группового проката";
}

std::int64_t rentalEditDurationMinutes(const RentalEditDialogState& state) {
    return newRentalDurationMinutes(state.terms);
}

std::int64_t rentalEditDayCount(const RentalEditDialogState& state) { return rentalDayCount(state.terms); }

std::string rentalEditDurationLabel(const RentalEditDialogState& state) { return rentalDurationLabel(state.terms); }

// SUP pricing needs at least one SUP item and a selection within one category; a SUP board
// together with an item of another category does not count.
bool rentalEditSupPricing(const RentalEditDialogState& state) {
    const std::vector<InventoryItemRecord>& items = state.terms.form.selectedItems;
    return anySupItem(items) && !spansSeveralCategories(items);
}

// The stored total is shown until a change sets totalRecomputed, so opening and saving an
// untouched rental keeps its agreed price even if today's tariffs would give another. No function
// here clears the flag again, so undoing a change does not bring the stored total back.
Money rentalEditTotal(const RentalEditDialogState& state, const RentalEditDialogOpening& view) {
    if (!state.totalRecomputed && !state.storedTotal.isNegative()) return state.storedTotal;
    return recomputeRentalEditTotal(state, view);
}

// Prices each selected item for the same duration and tariff, then takes off the promotion
// discounts of the rows that belong to that item. It only reads the state; the caller decides
// through totalRecomputed whether this figure is used.
Money recomputeRentalEditTotal(const RentalEditDialogState& state, const RentalEditDialogOpening& view) {
    const std::int64_t minutes = rentalEditDurationMinutes(state);
    const ClientRecord* client = state.terms.client ? &*state.terms.client : nullptr;
    Money total;
    for (const InventoryItemRecord& item : state.terms.form.selectedItems) {
        Money price;
        try {
            // The price calculation may throw for an item it can't price. That item then enters
            // the sum with a zero price, so the dialog can still draw a total for the others.
            price = computeRentalItemPrice(client, minutes, item, state.terms.form.tariffKind,
                                           state.terms.clubCardDiscount);
        } catch (const std::exception&) {
            price = Money();
        }
        Money discount;
        for (const RentalRecord& row : view.rentals) {
            // Discounts of all matching rows add up: rows with 100 and 50 for the same bike give
            // 150. An item added during the edit matches no row and gets no discount.
            if (rentalIsForBike(row, item)) discount += row.promotion_discount;
        }
        total += subtractRentalDiscount(price, discount);
    }
    return total;
}

void chooseEditedRentalTariff(RentalEditDialogState& state, const std::string& value, bool startEditable) {
    // A fixed SUP selection is not sent to the night switch; its "night" goes through
    // chooseRentalTariff like other values.
    if (value == "night" && !value.starts_with("ct_") && !isFixedSupSelection(state.terms)) {
        switchEditedRentalToNight(state, startEditable);
        return;
    }
    // A category tariff that does not resolve for the current items is ignored before anything
    // changes, so the total is not marked for recomputing either.
    if (value.starts_with("ct_") && !resolveCategoryTariff(state.terms.form.selectedItems, value)) return;
    // The form's rule reads "now" only for the night switch handled above.
    chooseRentalTariff(state.terms, value, state.terms.form.start);
    state.totalRecomputed = true;
}

// SUP and partner items get one day (1440 minutes, "daily") in place of the night tariff. For the
// rest the end is derived from the start, so the start must be settled first.
void switchEditedRentalToNight(RentalEditDialogState& state, bool startEditable) {
    NewRentalFormValues& form = state.terms.form;
    if (anySupItem(form.selectedItems) || selectionHasPartnerItem(state.terms)) {
        applyRentalDuration(state.terms, 1440, "daily");
    } else {
        // The start moves to 20:00 of its day only when it may change.
        const Instant nightStart = nightTariffStart(form.start);
        // With an editable start, 18:00 moves to 20:00 and 21:00 stays. With a fixed start, 18:00
        // stays and only the end and the tariff follow from it.
        if (startEditable && form.start < nightStart) form.start = nightStart;
        form.tariffKind = "night";
        form.end = nightTariffEnd(form.start);
    }
    state.totalRecomputed = true;
}

void changeEditedRentalStart(RentalEditDialogState& state, const Instant& start) {
    const bool sup = anySupItem(state.terms.form.selectedItems);
    changeRentalStart(state.terms, start);
    // A new start alone marks the total for recomputing only when a SUP item is selected;
    // otherwise a stored total still in use stays.
    if (sup) state.totalRecomputed = true;
}

void changeEditedRentalEnd(RentalEditDialogState& state, const Instant& end) {
    changeRentalEnd(state.terms, end);
    state.totalRecomputed = true;
}

void stepEditedRentalDuration(RentalEditDialogState& state, std::int64_t delta) {
    // A full copy is needed because stepRentalDuration changes the form in place. A step that
    // leaves both the end and the tariff as they were must not replace the stored total.
    const NewRentalFormValues before = state.terms.form;
    stepRentalDuration(state.terms, delta);
    const NewRentalFormValues& after = state.terms.form;
    if (after.end != before.end || after.tariffKind != before.tariffKind) state.totalRecomputed = true;
}

void setEditedRentalItems(RentalEditDialogState& state, std::vector<InventoryItemRecord> items) {
    state.terms.form.selectedItems = std::move(items);
    // Runs after the items are replaced, since the tariff is derived from the new selection.
    rederiveEditTariffForItems(state);
    state.totalRecomputed = true;
}

void removeEditedRentalItem(RentalEditDialogState& state, const InventoryItemRecord& item) {
    std::vector<InventoryItemRecord>& items = state.terms.form.selectedItems;
    // With a single item left the call does nothing, so the rental is not emptied and its total is
    // not recomputed.
    if (items.size() < 2) return;
    items.erase(std::remove_if(items.begin(), items.end(),
                               [&](const InventoryItemRecord& other) { return isSameBike(other, item); }),
                items.end());
    rederiveEditTariffForItems(state);
    state.totalRecomputed = true;
}

void toggleEditedRentalClubCard(RentalEditDialogState& state) {
    state.terms.clubCardDiscount = !state.terms.clubCardDiscount;
    state.totalRecomputed = true;
}

// Sets the label and status from the chosen key, and, when the payment section is shown, brings
// the paid text and the composition into line with them. A key that is neither a known method nor
// the unpaid one clears both label and status.
void applyRentalEditPaymentChoice(RentalEditDialogState& state, const std::string& value, bool paymentSectionShown) {
    const bool unpaid = value == kUnpaidPaymentKey;
    const bool method = value == "Карта" || value == "Наличные" || value == "Перевод";
    // Kept apart from the status because it also overrides the shown choice in
    // rentalEditPaymentChoiceKey and stops planRentalEditSave from asking for an additional
    // payment.
    state.markedUnpaid = unpaid;
    state.paymentMethodLabel = method ? value : std::string();
    state.paymentStatus = unpaid ? "unpaid" : (method ? "paid" : "");
    if (!paymentSectionShown) return;
    const std::optional<Money> paid = parseRentalEditPaid(state.paidText);
    if (!unpaid && paid && paid->isPositive()) {
        // The whole paid amount moves to the chosen method: with 500 paid as cash 300 and card
        // 200, choosing "Карта" leaves one card part of 500.
        if (method) state.composition = {PaymentMethodAmount{paymentMethodCode(value, "cash"), *paid}};
        return;
    }
    // Reached by the unpaid choice, and also by any other choice when the paid text is empty, zero
    // or can't be read; such text is replaced by "0".
    state.paidText = "0";
    state.composition.clear();
}

std::string rentalEditPaymentChoiceKey(const RentalEditDialogState& state, bool paymentSectionShown) {
    const bool paid = paymentSectionShown && editPaidPositive(state.paidText);
    // The explicit unpaid mark wins even if a positive amount has been typed since, until another
    // choice is made.
    if (state.markedUnpaid) return kUnpaidPaymentKey;
    // A positive paid amount in a shown section counts as "paid" here, whatever status is stored,
    // so the method is what selects the key.
    return paymentMethodFilterKey(paid ? std::string("paid") : state.paymentStatus, state.paymentMethodLabel);
}

void applyEditedRentalComposition(RentalEditDialogState& state, std::vector<PaymentMethodAmount> composition) {
    state.composition = std::move(composition);
    // A composition of several parts, or an empty one, has no single method to show, so the label
    // and status stay as they were.
    if (state.composition.size() != 1) return;
    const std::string& code = state.composition.front().payment_method;
    if (code == "cash" || code == "card" || code == "transfer")
        state.paymentMethodLabel = rentalEditPaymentMethodLabel(code);
    state.paymentStatus = editPaidPositive(state.paidText) ? "paid" : "unpaid";
}

// Keeps the dates consistent with the status. Dates already set are preserved: going from
// "returned" to "forfeited" keeps the first resolution date, while going back to a status that is
// neither of them clears it.
void setEditedRentalDepositStatus(RentalEditDialogState& state, const std::string& status, const Instant& now) {
    state.depositStatus = status;
    if (status == "none") {
        state.depositAmountText = "0";
        state.depositReceivedAt.reset();
        state.depositResolvedAt.reset();
        return;
    }
    if (!state.depositReceivedAt) state.depositReceivedAt = now;
    if (status == "returned" || status == "forfeited") {
        if (!state.depositResolvedAt) state.depositResolvedAt = now;
    } else {
        state.depositResolvedAt.reset();
    }
}

std::optional<Money> parseRentalEditPaid(const std::string& text) {
    // An empty field means nothing paid, that is zero, whereas none is kept for text that can't be
    // used.
    if (trimText(text).empty()) return Money();
    return readEditAmountText(text);
}

std::optional<std::string> rentalEditAmountRefusal(const std::string& text) {
    if (trimText(text).empty()) return std::nullopt;
    if (std::optional<std::string> refusal = typedMoneyRefusal(text)) return refusal;
    // The dereference relies on typedMoneyRefusal having already refused any text that
    // readTypedAmount can't read, so the order of these checks matters.
    if (readTypedAmount(text)->isNegative()) return std::string("Сумма не может быть отрицательной.");
    return std::nullopt;
}

// The two levels carry three answers: an empty outer value means no total was typed, an empty
// inner value means the text is not a usable amount, and a full one is the override.
std::optional<std::optional<Money>> parseRentalTotalOverride(const std::string& text) {
    if (trimText(text).empty()) return std::nullopt;
    // The returned optional becomes the inner value, so a failed read yields a filled outer
    // optional holding none rather than "no override".
    return readEditAmountText(text);
}

std::string rentalEditPaymentMethodLabel(const std::string& code) { return paymentMethodName(code); }

std::string paymentCompositionText(const std::vector<PaymentMethodAmount>& composition) {
    std::vector<std::string> parts;
    for (const PaymentMethodAmount& part : composition) {
        parts.push_back(rentalEditPaymentMethodLabel(part.payment_method) + " " + editRubles(part.amount));
    }
    return joinTexts(parts, " + ");
}

std::string rentalEditBalanceText(const RentalEditDialogState& state, const RentalEditDialogOpening& view) {
    const std::optional<std::optional<Money>> override = parseRentalTotalOverride(state.totalText);
    const std::optional<Money> total = override ? *override : std::optional<Money>(rentalEditTotal(state, view));
    const std::optional<Money> paid = parseRentalEditPaid(state.paidText);
    if (!total || !paid) return "Проверь суммы проката и оплаты.";
    // With a total of 1000, 400 paid leaves 600 due, and 1200 paid gives -200, which the last
    // branch negates to show 200 to refund.
    const Money due = *total - *paid;
    if (due.isZero()) return "Полностью оплачено: " + editRubles(*paid) + ".";
    if (due.isPositive()) {
        return std::string(paid->isPositive() ? "Частично оплачено" : "Не оплачено") + ": учтено " + editRubles(*paid) +
               ", к доплате " + editRubles(due) +
               ". Ранее внесённая оплата сохранена. При сохранении можно учесть доплату или оставить задолженность.";
    }
    return "Учтено " + editRubles(*paid) + ". К возврату: " + editRubles(-due) +
           ". При сохранении выбери способ возврата.";
}

std::string rentalEditClientLine(const ClientRecord& client) {
    std::string name = trimText(clientDisplayName(client));
    if (name.empty()) name = "Без имени";
    // The normalized phone is preferred; the phone as entered is used only when that one is blank.
    std::string phone = trimText(client.phone_normalized);
    if (phone.empty()) phone = trimText(client.phone);
    return phone.empty() ? name : name + " · " + phone;
}

// Adds the unpaid rest of the total to one method and returns a new composition that sums to the
// total. The old composition must hold positive parts with distinct methods that add up exactly to
// paidBefore; otherwise it throws ArgumentError and nothing is changed.
std::vector<PaymentMethodAmount> mergeRentalFunding(const std::vector<PaymentMethodAmount>& composition,
                                                    const std::string& code, Money paidBefore, Money total) {
    if (paidBefore.isNegative() || !(paidBefore < total) || (code != "cash" && code != "card" && code != "transfer")) {
        throw ArgumentError("Invalid additional rental payment");
    }
    std::set<std::string> seen;
    std::vector<std::int64_t> kopecks;
    std::int64_t sum = 0;
    for (const PaymentMethodAmount& part : composition) {
        if (!part.amount.isPositive() || !isPaymentCompositionMethod(part.payment_method) ||
            !seen.insert(part.payment_method).second) {
            throw ArgumentError("Invalid existing rental funding");
        }
        kopecks.push_back(part.amount.kopecks());
        sum += kopecks.back();
    }
    const std::int64_t before = paidBefore.kopecks();
    const std::int64_t target = total.kopecks();
    // Compared in whole kopecks, so a difference of even one kopeck is refused instead of being
    // hidden in the added part.
    if (sum != before || before >= target) throw ArgumentError("Rental funding does not reconcile");
    std::vector<PaymentMethodAmount> merged;
    bool added = false;
    for (std::size_t i = 0; i < composition.size(); ++i) {
        std::int64_t amount = kopecks[i];
        if (composition[i].payment_method == code) {
            // From cash 300 and card 200 with a total of 800, the code "card" gives cash 300 and
            // card 500; "transfer" is not there yet, so it is appended below as a part of 300.
            amount += target - before;
            added = true;
        }
        merged.push_back(PaymentMethodAmount{composition[i].payment_method, Money::fromKopecks(amount)});
    }
    if (!added) merged.push_back(PaymentMethodAmount{code, Money::fromKopecks(target - before)});
    return merged;
}

// Keeps parts from the front until the paid amount is used up, so the order of the composition
// decides which methods lose money. Cash 300 and card 400 cut to 500 become cash 300 and card 200;
// a paid amount of zero or less gives an empty composition.
std::vector<PaymentMethodAmount> trimPaymentComposition(const std::vector<PaymentMethodAmount>& composition,
                                                        Money paid) {
    std::int64_t remaining = std::max(paid, Money()).kopecks();
    std::vector<PaymentMethodAmount> trimmed;
    if (remaining <= 0) return trimmed;
    for (const PaymentMethodAmount& part : composition) {
        if (remaining <= 0) break;
        const std::int64_t amount = std::max<std::int64_t>(0, part.amount.kopecks());
        if (amount <= 0) continue;
        const std::int64_t kept = std::min(amount, remaining);
        trimmed.push_back(PaymentMethodAmount{part.payment_method, Money::fromKopecks(kept)});
        remaining -= kept;
    }
    // The parts ran out before the paid amount did, for example cash 300 against 500. Nothing says
    // which method took the other 200, so it throws.
    if (remaining > 0) {
        throw StateError(
            "Нельзя автоматически распределить оставшуюся оплату: текущий состав меньше оплаченной суммы.");
    }
    return trimmed;
}

namespace {

// Returns none only when the amount text can't be used. The text is read before the status is
// looked at, so this applies to "none" as well.
std::optional<RentalDepositState> editDepositOfState(const RentalEditDialogState& state, const Instant& now) {
    const std::optional<Money> amount = parseRentalEditPaid(state.depositAmountText);
    if (!amount) return std::nullopt;
    RentalDepositState deposit;
    deposit.status = state.depositStatus.empty() ? std::string("none") : state.depositStatus;
    if (deposit.status == "none") return deposit;
    deposit.amount = *amount;
    deposit.receive_payment_method = state.depositReceiveMethod;
    deposit.received_at = state.depositReceivedAt.value_or(now);
    // The settlement method is carried only for a returned deposit; a forfeited one gets a
    // resolution time but no such method.
    if (deposit.status == "returned") deposit.settlement_payment_method = state.depositSettlementMethod;
    if (deposit.status == "returned" || deposit.status == "forfeited") {
        deposit.resolved_at = state.depositResolvedAt.value_or(now);
    }
    return deposit;
}

}  // namespace

// Checks in order the total, the paid amount, the composition and the deposit, and stops at the
// first refusal. The result is complete only when refusal is not set.
RentalEditSavePlan planRentalEditSave(const RentalEditDialogState& state, const RentalEditDialogOpening& view,
                                      const Instant& now) {
    RentalEditSavePlan plan;
    const std::optional<std::optional<Money>> override = parseRentalTotalOverride(state.totalText);
    if (override && !*override) {
        plan.refusal = "Введите корректную сумму проката";
        return plan;
    }
    const Money total = override ? **override : rentalEditTotal(state, view);
    plan.total = total;
    std::optional<Money> paid = parseRentalEditPaid(state.paidText);
    const Money earlier = view.storedPaidAmount ? *view.storedPaidAmount : editCompositionSum(view.storedComposition);
    // A lowered total under an untouched paid amount takes the paid amount down.
    if (paid && *paid > total && *paid == earlier && total < earlier) {
        paid = total;
    }
    if (!paid || *paid > total) {
        plan.refusal = "«Оплачено» должно быть числом от нуля до итоговой суммы.";
        return plan;
    }
    std::vector<PaymentMethodAmount> composition = state.composition;
    if (view.correctionMode) {
        const Money sum = editCompositionSum(composition);
        // Only a surplus is trimmed, as after the lowering above. A composition smaller than the
        // paid amount is left for the next check to refuse.
        if (sum > *paid && sum.isPositive()) {
            try {
                composition = trimPaymentComposition(composition, *paid);
            } catch (const StateError& error) {
                plan.refusal = personErrorText(error);
                return plan;
            }
        }
        // Summed again because trimming may have changed the parts. An empty composition passes
        // only with zero paid.
        const Money trimmedSum = editCompositionSum(composition);
        if (trimmedSum != *paid) {
            plan.refusal = "Состав оплаты " + editRubles(trimmedSum) + " не совпадает с полем «Оплачено» " +
                           editRubles(*paid) + ".";
            return plan;
        }
    }
    RentalEditDialogResult& result = plan.result;
    // Only a super administrator's save fills in the deposit, so a bad deposit text blocks nobody
    // else.
    if (view.superAdministrator) {
        result.deposit = editDepositOfState(state, now);
        if (!result.deposit) {
            plan.refusal = "Введите корректную сумму залога.";
            return plan;
        }
    }
    const std::int64_t minutes = rentalEditDurationMinutes(state);
    result.items = state.terms.form.selectedItems;
    result.clubCard = state.terms.clubCardDiscount;
    // A typed total counts as a price change even if it equals the computed one.
    result.priceChanged = state.totalRecomputed || override.has_value();
    if (override) result.totalOverride = *override;
    result.paid = *paid;
    result.composition = std::move(composition);
    result.start = state.terms.form.start;
    result.tariffKind = state.terms.form.tariffKind;
    result.hours = minutes / 60;
    // The rest of an hour counts as a half from 30 minutes: 150 minutes give 2 hours and a half,
    // 145 give 2 hours without it.
    result.halfHour = minutes % 60 >= 30 ? 1 : 0;
    result.days = rentalEditDayCount(state);
    // The stored end is passed on only while both times equal those at opening. The comparison is
    // by value, so moving the end away and back counts as unchanged.
    if (state.storedEnd && state.terms.form.start == state.openedStart && state.terms.form.end == state.openedEnd)
        result.plannedEnd = state.storedEnd;
    result.paymentMethodLabel = state.paymentMethodLabel;
    result.paymentStatus = state.paymentStatus;
    result.employeeId = state.terms.employeeId;
    result.point = state.terms.form.point;
    if (state.terms.client) {
        const std::string entity = trimText(state.terms.client->local_client_id.value_or(std::string()));
        if (!entity.empty()) result.clientEntityId = entity;
    }
    result.comment = trimText(state.commentText);
    // The question is for a total that now exceeds an unchanged paid amount: 500 paid before, 500
    // in the field and a total of 800. If 600 was typed instead, nothing is asked and the rental
    // is saved as partly paid.
    plan.asksAdditionalPayment = view.correctionMode && !state.markedUnpaid && total > *paid && *paid == earlier;
    // While the question is open the status must wait, since the answer can raise the paid amount
    // to the total.
    if (!plan.asksAdditionalPayment) settleRentalEditPaymentStatus(plan, state, view);
    return plan;
}

// Returns an empty text on success and the refusal otherwise. "later" leaves the plan as it was,
// and so does a failed merge, because the composition is assigned only after the merge has
// returned.
std::string applyAdditionalPaymentAnswer(RentalEditSavePlan& plan, const std::string& answer) {
    if (answer == "later") return {};
    RentalEditDialogResult& result = plan.result;
    try {
        result.composition = mergeRentalFunding(result.composition, answer, result.paid, plan.total);
    } catch (const ArgumentError&) {
        return "Состав оплаты не сходится. Обнови прокат и повтори: доплата не сохранена.";
    }
    // Must come before result.paid is raised, or the difference would be zero: total 800 with 500
    // paid records 300, and only then does paid become 800.
    result.additionalPaymentAmount = plan.total - result.paid;
    result.additionalPaymentMethod = answer;
    result.paid = plan.total;
    return {};
}

void settleRentalEditPaymentStatus(RentalEditSavePlan& plan, const RentalEditDialogState& state,
                                   const RentalEditDialogOpening& view) {
    RentalEditDialogResult& result = plan.result;
    // Outside correction mode the status chosen in the dialog stands; in correction mode it is
    // derived from the amounts alone.
    if (!view.correctionMode) {
        result.paymentStatus = state.paymentStatus;
        return;
    }
    const Money paid = result.paid;
    // The second half excludes a zero total with zero paid, which would otherwise pass as "paid";
    // it falls through to "unpaid".
    if (paid >= plan.total && !(!plan.total.isPositive() && !paid.isPositive())) {
        result.paymentStatus = "paid";
    } else if (paid.isPositive()) {
        result.paymentStatus = "partial";
    } else {
        result.paymentStatus = "unpaid";
    }
}

}  // namespace nurv

/*
 * Turns the lines of one rental into the dialog's opening state. Times, payment, client and
 * deposit come from the lead line, while the total and the items come from all lines; stored
 * values, where given, go before the line's own. Tariff kind comes first since the duration
 * depends on it, and it is settled again at the end, once the items are known: by category tariff,
 * else by SUP preset.
 */
#include "rentals/screens/initial/rental_edit_dialog_initial_state.h"

#include "core/base/text.h"
#include "rentals/operations/pricing/built_in_rental_item_price.h"
#include "rentals/operations/pricing/resolve_category_tariff.h"
#include "rentals/operations/rules/employee_points.h"
#include "rentals/operations/rules/payment_methods.h"
#include "rentals/operations/rules/rental_deposits.h"
#include "rentals/operations/rules/rental_durations.h"
#include "rentals/operations/rules/rental_edit_values.h"
#include "rentals/operations/rules/rental_item_kinds.h"
#include "rentals/operations/rules/rental_money.h"
#include "rentals/operations/rules/rule_words.h"
#include "rentals/operations/rules/tariff_kinds.h"

#include <chrono>
#include <set>

namespace nurv {

namespace {

constexpr std::size_t kPhoneMatchDigits = 10;

// Needs at least ten digits: with fewer, the unsigned subtraction wraps and substr throws
// out_of_range. Of eleven digits it drops the first.
std::string lastDigits(const std::string& digits) { return digits.substr(digits.size() - kPhoneMatchDigits); }

// Stands in for a client not found in the list, with id 0 when the line has none. The name is
// split by position: "A B C D" gives last name A, first name B and middle name "C D". Both phone
// fields get the line's phone as written.
ClientRecord substituteClient(const RentalRecord& line) {
    ClientRecord client;
    client.id = line.client_id.value_or(0);
    const std::string name = trimText(line.client_name);
    const std::vector<std::string> words = splitAtWhiteSpace(name);
    client.last_name = words.empty() ? name : words[0];
    if (words.size() >= 2) client.first_name = words[1];
    if (words.size() >= 3) {
        client.middle_name = joinTexts(std::vector<std::string>(words.begin() + 2, words.end()), " ");
    }
    client.phone = line.client_phone;
    client.phone_normalized = line.client_phone;
    client.has_card = line.has_card;
    return client;
}

// Items without a real id are told apart by name alone, so "Bike" and "bike" are one item. The
// prefix marks the keys made from ids.
std::string itemKey(const InventoryItemRecord& item) {
    return item.id >= 1 ? "id:" + std::to_string(item.id) : toLowerText(item.name);
}

}  // namespace

std::int64_t editDurationMinutes(const RentalRecord& line, const std::string& kind) {
    const std::optional<Instant> start = parseDateTextLocal(line.start_time);
    const std::optional<Instant> end = parseDateTextLocal(line.end_time);
    // An end equal to or before the start is treated like an unreadable one, so a zero or negative
    // span never reaches the snap.
    if (start && end && *end > *start) {
        return halfHourSnap(std::chrono::duration_cast<std::chrono::minutes>(*end - *start).count());
    }
    return rentalDurationMinutes(line.days, line.half_hours, line.hours, kind);
}

ClientRecord resolveRentalClient(const RentalRecord& line, const std::vector<ClientRecord>& clients) {
    if (line.client_id) {
        // An id that no listed client has is no dead end: the search goes on by phone below.
        for (const ClientRecord& client : clients) {
            if (client.id == *line.client_id) return client;
        }
    }
    // Phones match by their last ten digits, and only when both have that
    // many: a short fragment ("12") would otherwise match a stranger.
    const std::string d = digitsOnly(line.client_phone);
    if (d.size() >= kPhoneMatchDigits) {
        for (const ClientRecord& client : clients) {
            // A blank normalised phone falls back to the raw one; digitsOnly then evens out how
            // either is written.
            const std::string own = trimText(client.phone_normalized).empty() ? client.phone : client.phone_normalized;
            const std::string c = digitsOnly(own);
            if (c.size() >= kPhoneMatchDigits && lastDigits(c) == lastDigits(d)) return client;
        }
    }
    return substituteClient(line);
}

InventoryItemRecord itemForRentalLine(const RentalRecord& line, const std::vector<InventoryItemRecord>& items) {
    return inventoryItemForRental(line, items);
}

std::vector<InventoryItemRecord> editDialogItems(const std::vector<RentalRecord>& lines,
                                                 const std::vector<InventoryItemRecord>& items) {
    std::vector<InventoryItemRecord> result;
    std::set<std::string> keys;
    for (const RentalRecord& line : lines) {
        InventoryItemRecord item = itemForRentalLine(line, items);
        // The key is taken before the item is moved from. The first line with a key wins, and the
        // items keep the order of the lines.
        if (keys.insert(itemKey(item)).second) result.push_back(std::move(item));
    }
    return result;
}

RentalEditDialogInitialState rentalEditDialogInitialState(const RentalEditDialogInputs& inputs, const Clock& clock) {
    // Calling front() on an empty vector is undefined, so callers must pass at least one line.
    const RentalRecord& lead = inputs.lines.front();
    RentalEditDialogInitialState state;
    state.tariffKind = normaliseEditTariffKind(lead.tariff_type);
    std::optional<Instant> start = parseDateTextLocal(lead.start_time);
    // A start that can't be read falls back to the creation time, then to the clock's present
    // moment.
    if (!start) start = parseDateTextLocal(lead.created_at);
    state.start = start.value_or(clock.now().toLocal());
    state.durationMinutes = editDurationMinutes(lead, state.tariffKind);
    state.end = state.start + std::chrono::minutes(state.durationMinutes);
    state.paymentMethod = trimText(lead.payment_type);
    state.paymentStatus = trimText(lead.payment_status);
    // A blank status beside a meaningful payment method is shown as paid; a status that is present
    // is left alone.
    if (state.paymentStatus.empty() && isMeaningfulChoice(state.paymentMethod)) state.paymentStatus = "paid";
    state.employeeId = lead.employee_id;
    state.point = resolveRentalPoint(lead, inputs.points);
    state.client = resolveRentalClient(lead, inputs.clients);
    state.clubCardApplied = lead.has_card;
    state.rentalTotal = rentalLinesTotal(inputs.lines);
    // A stored amount wins, even a stored zero. Without one, an unpaid status gives zero and any
    // other the full total, judged by the line's own status and not by the one filled in above.
    const Money paid =
        inputs.storedPaidAmount.value_or(isUnpaidPaymentStatus(lead.payment_status) ? Money() : state.rentalTotal);
    state.paidAmountText = formatEditAmount(paid);
    state.composition = inputs.storedComposition;
    state.commentText = inputs.storedComment.value_or(std::string());

    const std::optional<RentalDepositState>& deposit = inputs.storedDeposit;
    // With a stored deposit, status and amount come wholly from it, while a missing receive method
    // or date is still filled from the lead line.
    state.depositStatus = normaliseDepositStatus(deposit ? deposit->status : lead.deposit_status);
    state.depositAmountText = formatEditAmount(deposit ? deposit->amount : lead.deposit_amount);
    const std::optional<std::string> receive = deposit && deposit->receive_payment_method
                                                   ? deposit->receive_payment_method
                                                   : std::optional<std::string>(lead.deposit_method);
    state.depositReceiveMethod = paymentMethodCode(receive, "cash");
    // Takes the receive method as its second argument, so that one has to be worked out first.
    state.depositSettlementMethod =
        paymentMethodCode(deposit ? deposit->settlement_payment_method : std::nullopt, state.depositReceiveMethod);
    state.depositReceivedAt =
        deposit && deposit->received_at ? deposit->received_at : parseDateTextLocal(lead.deposit_received_at);
    state.depositResolvedAt =
        deposit && deposit->resolved_at ? deposit->resolved_at : parseDateTextLocal(lead.deposit_resolved_at);
    state.items = editDialogItems(inputs.lines, inputs.inventoryItems);

    // The stored finish as it is: a save that leaves start and finish as
    // they opened keeps it, though the dialog shows it snapped.
    if (const std::optional<Instant> storedEnd = parseDateTextLocal(lead.end_time);
        storedEnd && *storedEnd > state.start)
        state.storedEnd = storedEnd;
    // A category tariff replaces the kind and ends here: the end stays start plus duration, and
    // the SUP steps are skipped.
    if (const std::optional<TariffDefinition> tariff = resolveCategoryTariff(state.items, state.tariffKind)) {
        state.tariffKind = tariff->id;
        return state;
    }
    if (anySupItem(state.items)) {
        // The total is split into a price per item only when every item is a SUP. In a mixed
        // rental the share would say nothing about a SUP's price, so the preset is chosen without
        // one.
        bool allSup = true;
        for (const InventoryItemRecord& item : state.items) allSup = allSup && isSupItem(item);
        // One item's share of the total, to the kopeck (halves up), in 128
        // bits: the lines' total may pass the bound of money.
        const auto count = static_cast<__int128>(state.items.size());
        // Doubling both sides and adding the count rounds halves up in whole numbers: 101 kopecks
        // over 2 items is (202 + 2) / 4 = 51, and 100 over 3 is (200 + 3) / 6 = 33. The count is
        // that of the distinct items, not of the lines.
        const std::optional<Money> price =
            allSup ? std::optional<Money>(Money::fromKopecks(static_cast<std::int64_t>(
                         (static_cast<__int128>(state.rentalTotal.kopecks()) * 2 + count) / (2 * count))))
                   : std::nullopt;
        state.tariffKind = chooseSupPreset(state.tariffKind, state.durationMinutes, "sup_daily", price);
        // The daily preset keeps the rental's own length, snapped; for the other presets the end
        // follows from the start and the chosen kind, replacing the one set earlier.
        if (state.tariffKind == "sup_daily") {
            state.end = state.start + std::chrono::minutes(halfHourSnap(state.durationMinutes));
        } else {
            state.end = rentalEndForTariff(state.start, state.tariffKind);
        }
    }
    return state;
}

}  // namespace nurv

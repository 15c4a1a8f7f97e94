/*
 * Reads deposit state and price totals from a rental's lines, and uses them to fill the close
 * dialog's opening values. Statuses and methods are compared trimmed and in lower case, and
 * unknown words fall back to a default.
 */
#include "rentals/operations/rules/rental_deposits.h"

#include "core/base/text.h"
#include "rentals/operations/rules/format_amount_trimmed.h"
#include "rentals/operations/rules/payment_methods.h"
#include "rentals/operations/rules/rule_words.h"

#include <algorithm>

namespace nurv {

std::string normaliseDepositStatus(std::string_view value) {
    const std::string s = lowerTrim(value);
    return isWordOf(s, {"none", "held", "returned", "forfeited"}) ? s : std::string("none");
}

std::optional<RentalRecord> heldDepositLine(const std::vector<RentalRecord>& lines) {
    for (const RentalRecord& line : lines) {
        if (lowerTrim(line.deposit_status) == "held" && line.deposit_amount.isPositive()) return line;
    }
    return std::nullopt;
}

Money rentalLinesTotal(const std::vector<RentalRecord>& lines) {
    Money total;
    // Clamped line by line, before adding: prices 500 and -200 total 500, not 300.
    for (const RentalRecord& line : lines) total += std::max(line.price, Money());
    return total;
}

CloseRentalDialogInitialValues closeRentalDialogInitialValues(const std::vector<RentalRecord>& lines,
                                                              Money plannedTotal,
                                                              const std::string& paymentMethodText) {
    CloseRentalDialogInitialValues values;
    values.priceBasis = ClosePriceBasis::planned;
    // A placeholder choice leaves the method empty, which the dialog shows as not chosen.
    if (isMeaningfulChoice(paymentMethodText)) values.paymentMethod = trimText(paymentMethodText);
    values.customAmount = formatAmountTrimmed(plannedTotal);
    if (const std::optional<RentalRecord> held = heldDepositLine(lines)) {
        const std::string method = lowerTrim(held->deposit_method);
        // With no held deposit, or a method outside these three, the struct's default "cash"
        // stays.
        if (isWordOf(method, {"cash", "card", "transfer"})) values.depositReturnMethod = method;
    }
    return values;
}

}  // namespace nurv

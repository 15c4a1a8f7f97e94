#pragma once
// Cash deposits and totals of a rental's lines, and the values the close and
// partial return dialogs open with.

#include "cache/records/rental_record.h"
#include "core/text/money.h"

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace nurv {

// "none", "held", "returned" or "forfeited"; anything else is "none".
std::string normaliseDepositStatus(std::string_view value);
// The first line holding a deposit: status "held" and an amount above 0.
std::optional<RentalRecord> heldDepositLine(const std::vector<RentalRecord>& lines);
// The lines' prices, each to the kopeck, a negative price counting as 0.
Money rentalLinesTotal(const std::vector<RentalRecord>& lines);

// Which amount a close charges; the close dialog's `CloseAmountBasis` is this
// type, read by position by the close flow, so the order is fixed.
enum class ClosePriceBasis { actual = 0, planned = 1, custom = 2 };

struct CloseRentalDialogInitialValues {
    ClosePriceBasis priceBasis = ClosePriceBasis::planned;
    std::string paymentMethod;  // empty: "Не выбрано"
    std::string customAmount;
    std::string unpaidNote;
    std::string depositWithheldNote;
    std::string depositReturnMethod = "cash";
};

struct PartialReturnDialogInitialValues {
    std::string reason;
    std::string amount = "0";
};

CloseRentalDialogInitialValues closeRentalDialogInitialValues(const std::vector<RentalRecord>& lines,
                                                              Money plannedTotal, const std::string& paymentMethodText);

}  // namespace nurv

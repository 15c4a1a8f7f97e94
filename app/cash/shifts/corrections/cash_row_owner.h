#pragma once
// Which operation owns a cash row, by the row's entity type and id: the
// router of a row's correction and cancellation dispatches on it.

#include "core/enums/enums_business.h"

#include <optional>
#include <string>
#include <string_view>

namespace nurv {

// First match wins on the trimmed lower-case type: no type and no id is a
// stand-alone row; "cash_correction_*" a correction's row; "rental_deposit"
// a deposit; "rental*" a rental; "repair*" a repair; "business_operations"
// or "shop_sale*" a shop sale; the advance and payout words; the drawer
// adjustment; anything else another operation.
CashRowOwner classifyCashRowOwner(std::string_view entityType, std::string_view entityId);

// What the cancel request of a row owned by `owner` explains: where the row
// is cancelled instead. None for the owners whose rows are not explained
// (a stand-alone row, a correction's row, a shop sale). `rentalName` names
// the rental of a rental's row.
std::optional<std::string> ownedCashRowExplanation(CashRowOwner owner, std::string_view entityType,
                                                   const std::string& rentalName);

}  // namespace nurv

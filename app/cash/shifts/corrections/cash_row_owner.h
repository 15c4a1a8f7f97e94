#pragma once
// Which operation owns a cash row, by the row's entity type and id: the
// router of a row's correction and cancellation dispatches on it.

#include "core/enums/enums_business.h"

#include <string_view>

namespace nurv {

// First match wins on the trimmed lower-case type: no type and no id is a
// stand-alone row; "cash_correction_*" a correction's row; "rental_deposit"
// a deposit; "rental*" a rental; "repair*" a repair; "business_operations"
// or "shop_sale*" a shop sale; the advance and payout words; the drawer
// adjustment; anything else another operation.
CashRowOwner classifyCashRowOwner(std::string_view entityType, std::string_view entityId);

}  // namespace nurv

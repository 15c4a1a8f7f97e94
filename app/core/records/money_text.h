#pragma once
// A server's amount as a person reads it.

#include "core/base/json.h"

#include <string>

namespace nurv {

// A number, or a text that reads as one (toDoubleLenient), as money to the
// kopeck (exactMoneyOf) as formatRublesExact writes it; "—" when absent,
// null or empty and for a number past the bound of money; a text that reads
// as no money within that bound as it stands with " ₽".
std::string serverMoneyText(const Json& value);

// A server's amount text ("1000.50") as a money field is prefilled with it,
// as the screen writes amounts (formatFieldAmount: "1 000,50"), which the
// field's reader takes back to the kopeck; a text no amount reads as (or an
// empty one) stays as it stands.
std::string serverFieldAmount(const std::string& text);

}  // namespace nurv

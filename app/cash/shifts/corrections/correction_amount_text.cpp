/*
 * Passes the typed text unchanged to readTypedAmount, whose rules alone apply.
 */
#include "cash/shifts/corrections/correction_amount_text.h"

#include "core/text/typed_decimal.h"

namespace nurv {

std::optional<Money> parseCorrectionAmountText(const std::string& text) { return readTypedAmount(text); }

}  // namespace nurv

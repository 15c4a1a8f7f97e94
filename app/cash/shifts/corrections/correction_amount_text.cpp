#include "cash/shifts/corrections/correction_amount_text.h"

#include "core/text/typed_decimal.h"

namespace nurv {

std::optional<double> parseCorrectionAmountText(const std::string& text) { return readTypedMoney(text); }

}  // namespace nurv

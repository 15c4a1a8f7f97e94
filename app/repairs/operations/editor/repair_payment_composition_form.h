#pragma once
// The form of the paid amount's composition: one amount per payment method
// (cash, card, transfer, client balance, in that order) whose sum must equal
// the paid amount; its starting texts and the check of "Применить".

#include "rentals/operations/bodies/validate_rental_admin_correction.h"

#include <array>
#include <optional>
#include <string>
#include <vector>

namespace nurv {

// Shown by paymentMethodName of the code.
struct RepairCompositionMethod {
    const char* code;
};
inline constexpr std::array<RepairCompositionMethod, 4> kRepairCompositionMethods = {{
    {"cash"},
    {"card"},
    {"transfer"},
    {"client_balance"},
}};

using RepairCompositionTexts = std::array<std::string, 4>;

// Each method's current amount (a later entry of the same code wins),
// without decimals when whole, else with two; "0" when none.
RepairCompositionTexts repairCompositionStartTexts(const std::vector<PaymentMethodAmount>& current);

struct RepairCompositionCheck {
    std::optional<std::vector<PaymentMethodAmount>> composition;
    std::string error;  // shown in the dialog when there is no composition
};
// Amounts rounded to kopecks in method order, those under a kopeck left
// out; a bad field or a sum other than the paid amount is refused.
RepairCompositionCheck checkRepairComposition(double paid, const RepairCompositionTexts& texts);

}  // namespace nurv

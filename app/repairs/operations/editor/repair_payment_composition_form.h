#pragma once
// The form of the paid amount's composition: one amount per payment method
// (cash, card, transfer, client balance, in that order) whose sum must equal
// the paid amount; its starting texts and the check of "Применить".

#include "core/text/money.h"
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

// The refusal under one method's field: none for an empty field (nothing by
// that method) or an amount it reads not below 0, else the amount reader's
// words (typedNonNegativeMoneyRefusal).
std::optional<std::string> repairCompositionFieldRefusal(const std::string& text);

struct RepairCompositionCheck {
    std::optional<std::vector<PaymentMethodAmount>> composition;
    // Each method's refusal, under its field.
    std::array<std::optional<std::string>, 4> fieldRefusals;
    std::string error;  // under the fields when they read but do not sum up
};
// Amounts in kopecks in method order, zero ones left out; a field that does
// not read refuses the whole, and so does a sum other than the paid amount.
RepairCompositionCheck checkRepairComposition(Money paid, const RepairCompositionTexts& texts);

}  // namespace nurv

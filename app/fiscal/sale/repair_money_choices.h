#pragma once
// What the cashier may choose when a repair takes a prepayment or gives paid
// money back on cancellation, and the status line after a prepayment.

#include <optional>
#include <string>
#include <vector>
#include "core/text/money.h"

namespace nurv {

struct RepairMoneyChoice {
    std::string code;
    std::string label;
    std::string icon;  // the icon's name: "payments", "credit_card", "swap", "wallet"
};

// Cash, card and transfer, in this order.
std::vector<RepairMoneyChoice> repairPrepaymentChoices();

// The configured method when it is one of the prepayment choices, else
// "cash".
std::string initialRepairPrepaymentMethod(const std::string& method);

struct RepairRefundChoiceInputs {
    bool hasClient = false;  // a client id or a non-blank client name
    Money paidAmount;
    // The paid amount is exactly the prepayment held for the repair (the same
    // kopecks).
    bool paidIsHeldPrepayment = false;
    std::optional<std::string> defaultMethod;
};

// Cash, card, transfer and the client's balance, in this order; the balance
// only for a repair with a client whose paid amount is not just the held
// prepayment.
std::vector<RepairMoneyChoice> repairRefundChoices(const RepairRefundChoiceInputs& inputs);

// With at least a kopeck paid: the default method when it is offered;
// otherwise nothing is preselected.
std::optional<std::string> initRepairRefundChoice(const RepairRefundChoiceInputs& inputs,
                                                  const std::vector<RepairMoneyChoice>& offered);

// The status line after a saved prepayment, by whether the workspace reload
// after it succeeded.
std::string repairPrepaymentStatusText(Money amount, bool reloaded);

}  // namespace nurv

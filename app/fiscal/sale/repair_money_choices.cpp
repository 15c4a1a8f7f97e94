/*
 * Supplies the payment choices for a repair's prepayment and refund, picks the one selected at
 * first and words the status line. The functions keep no state of their own, and
 * initRepairRefundChoice picks only out of the list it is given, so a preselection can't name a
 * choice missing from that list.
 */
#include "fiscal/sale/repair_money_choices.h"

#include "core/text/money_format.h"
#include "core/words/payment_method_catalog.h"

namespace nurv {

std::vector<RepairMoneyChoice> repairPrepaymentChoices() {
    return {{"cash", paymentMethodName("cash"), "payments"},
            {"card", paymentMethodName("card"), "credit_card"},
            {"transfer", paymentMethodName("transfer"), "swap"}};
}

std::string initialRepairPrepaymentMethod(const std::string& method) {
    // Codes are matched, not labels: "card" stays "card", while "client_balance" or an empty text
    // falls back to "cash".
    for (const RepairMoneyChoice& choice : repairPrepaymentChoices()) {
        if (choice.code == method) return method;
    }
    return "cash";
}

std::vector<RepairMoneyChoice> repairRefundChoices(const RepairRefundChoiceInputs& inputs) {
    std::vector<RepairMoneyChoice> choices = {
        {"cash", "Наличными", "payments"}, {"card", "На карту", "credit_card"}, {"transfer", "Переводом", "swap"}};
    if (inputs.hasClient && !inputs.paidIsHeldPrepayment) choices.push_back({"client_balance", "На баланс", "wallet"});
    return choices;
}

std::optional<std::string> initRepairRefundChoice(const RepairRefundChoiceInputs& inputs,
                                                  const std::vector<RepairMoneyChoice>& offered) {
    // Comes before the search because the loop dereferences the default method.
    if (!inputs.paidAmount.isPositive() || !inputs.defaultMethod) return std::nullopt;
    for (const RepairMoneyChoice& choice : offered) {
        if (choice.code == *inputs.defaultMethod) return choice.code;
    }
    // For example, a default of "client_balance" selects nothing when the balance was left out of
    // the list.
    return std::nullopt;
}

std::string repairPrepaymentStatusText(Money amount, bool reloaded) {
    if (!reloaded) return "Предоплата сохранена. Обновление данных повторится позже.";
    return "Предоплата " + formatRublesExact(amount) + " принята и поставлена в очередь";
}

}  // namespace nurv

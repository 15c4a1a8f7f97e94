/*
 * Turns the two typed amounts of the payout dialog into a sum, hint lines and a final answer. The
 * field refusal is the gate: salaryPayoutSum and salaryPayoutSubmit read an amount only after both
 * texts have passed it. Nothing is kept between calls, so they can run again on every edit.
 */
#include "staff/payroll/salary_payout_dialog_rules.h"

#include "cash/shifts/checks/cash_money_format.h"
#include "core/base/text.h"
#include "core/text/money.h"
#include "core/text/money_format.h"
#include "core/text/typed_decimal.h"

#include <cstdint>

namespace nurv {

std::string salaryPayoutAmountText(Money amount) {
    std::string text = moneyNumberText(amount);
    // Without this return the loop below would cut a whole amount: 1500 would become 15.
    if (text.find('.') == std::string::npos) return text;
    while (text.back() == '0') text.pop_back();
    return text;
}

std::optional<std::string> salaryPayoutFieldRefusal(const std::string& text) {
    return typedNonNegativeMoneyRefusal(text);
}

std::optional<Money> salaryPayoutSum(const std::string& cashText, const std::string& cardText) {
    // Must come before the dereferences below, which need both texts to read.
    if (salaryPayoutFieldRefusal(cashText) || salaryPayoutFieldRefusal(cardText)) return std::nullopt;
    return *readTypedAmount(cashText) + *readTypedAmount(cardText);
}

std::string salaryPayoutDifferenceLine(Money sum, Money offered) {
    if (sum > offered)
        return "Сверх расчётной суммы: " + formatRublesExact(sum - offered) +
               ". Разница будет учтена как аванс в следующих периодах.";
    // With 5000 offered, 3000 leaves 2000; a sum of 0 or of exactly 5000 gives an empty line.
    if (sum.isPositive() && offered > sum)
        return "После частичной выплаты останется: " + formatRublesExact(offered - sum) + ".";
    return std::string();
}

SalaryPayoutSubmit salaryPayoutSubmit(const std::string& cashText, const std::string& cardText) {
    SalaryPayoutSubmit submit;
    submit.cashRefusal = salaryPayoutFieldRefusal(cashText);
    submit.cardRefusal = salaryPayoutFieldRefusal(cardText);
    // Both refusals are already set, so both fields can show theirs at once.
    if (submit.cashRefusal || submit.cardRefusal) return submit;
    submit.cash = *readTypedAmount(cashText);
    submit.card = *readTypedAmount(cardText);
    // Neither amount can be negative here, so this means both are zero.
    if (!(submit.cash + submit.card).isPositive()) submit.validation = "Укажите сумму выплаты.";
    return submit;
}

bool salaryPayoutTaken(const SalaryPayoutSubmit& submit) {
    return !submit.cashRefusal && !submit.cardRefusal && !submit.validation;
}

}  // namespace nurv

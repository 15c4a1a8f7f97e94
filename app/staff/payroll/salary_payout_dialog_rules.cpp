#include "staff/payroll/salary_payout_dialog_rules.h"

#include "cash/shifts/checks/cash_money_format.h"
#include "core/base/text.h"
#include "core/text/money_format.h"
#include "core/text/typed_decimal.h"

#include <cmath>
#include <cstdint>

namespace nurv {

std::string salaryPayoutAmountText(double amount) {
    const double rounded = roundToKopecks(amount);
    if (rounded == std::floor(rounded)) return fixedPointText(rounded, 0);
    std::string text = fixedPointText(rounded, 2);
    while (!text.empty() && text.back() == '0') text.pop_back();
    return text;
}

std::optional<std::string> salaryPayoutFieldRefusal(const std::string& text) {
    return typedNonNegativeMoneyRefusal(text);
}

std::optional<double> salaryPayoutSum(const std::string& cashText, const std::string& cardText) {
    if (salaryPayoutFieldRefusal(cashText) || salaryPayoutFieldRefusal(cardText)) return std::nullopt;
    return static_cast<double>(*readTypedKopecks(cashText) + *readTypedKopecks(cardText)) / 100.0;
}

std::string salaryPayoutDifferenceLine(double sum, double offered) {
    if (moneyToKopecks(sum) > moneyToKopecks(offered))
        return "Сверх расчётной суммы: " + formatRublesExact(sum - offered) +
               ". Разница будет учтена как аванс в следующих периодах.";
    if (sum > 0 && moneyToKopecks(offered) > moneyToKopecks(sum))
        return "После частичной выплаты останется: " + formatRublesExact(offered - sum) + ".";
    return std::string();
}

SalaryPayoutSubmit salaryPayoutSubmit(const std::string& cashText, const std::string& cardText) {
    SalaryPayoutSubmit submit;
    submit.cashRefusal = salaryPayoutFieldRefusal(cashText);
    submit.cardRefusal = salaryPayoutFieldRefusal(cardText);
    if (submit.cashRefusal || submit.cardRefusal) return submit;
    const std::int64_t cash = *readTypedKopecks(cashText);
    const std::int64_t card = *readTypedKopecks(cardText);
    submit.cash = static_cast<double>(cash) / 100.0;
    submit.card = static_cast<double>(card) / 100.0;
    if (cash + card <= 0) submit.validation = "Укажите сумму выплаты.";
    return submit;
}

bool salaryPayoutTaken(const SalaryPayoutSubmit& submit) {
    return !submit.cashRefusal && !submit.cardRefusal && !submit.validation;
}

}  // namespace nurv

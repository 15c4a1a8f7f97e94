#include "staff/payroll/salary_payout_dialog_rules.h"

#include "cash/shifts/checks/cash_money_format.h"
#include "core/base/text.h"
#include "core/text/money_format.h"
#include "core/text/typed_decimal.h"

#include <cmath>
#include <limits>

namespace nurv {

double parseSalaryPayoutField(const std::string& text) {
    const std::optional<double> value = readTypedMoney(text);
    return value ? *value : std::numeric_limits<double>::quiet_NaN();
}

std::string salaryPayoutAmountText(double amount) {
    const double rounded = roundToKopecks(amount);
    if (rounded == std::floor(rounded)) return fixedPointText(rounded, 0);
    std::string text = fixedPointText(rounded, 2);
    while (!text.empty() && text.back() == '0') text.pop_back();
    return text;
}

double salaryPayoutSum(double cash, double card) {
    if (std::isnan(cash) || std::isnan(card)) return 0;
    return roundToKopecks(cash + card);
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
    const double cash = parseSalaryPayoutField(cashText);
    const double card = parseSalaryPayoutField(cardText);
    if (!std::isfinite(cash) || !std::isfinite(card) || cash < 0 || card < 0) {
        submit.validation = "Укажите корректные суммы наличными и картой.";
        return submit;
    }
    submit.cash = roundToKopecks(cash);
    submit.card = roundToKopecks(card);
    if (!(submit.cash > 0) && !(submit.card > 0)) submit.validation = "Укажите сумму выплаты.";
    return submit;
}

}  // namespace nurv

#pragma once
// The rules of the salary payout dialog that do not need a widget: how its
// fields read, the sum and the lines under it, the initial cash text and
// what "Выплатить" answers.

#include <optional>
#include <string>

namespace nurv {

// The typed amount (readTypedMoney: "1 500,50", "1500 ₽"); not-a-number
// when it is no amount.
double parseSalaryPayoutField(const std::string& text);

// The offered amount without decimals when whole, else with two and the
// trailing zeros removed.
std::string salaryPayoutAmountText(double amount);

// Cash plus card rounded to kopecks; 0 when either is not a number.
double salaryPayoutSum(double cash, double card);

// "Сверх расчётной суммы: …" or "После частичной выплаты останется: …", or
// empty.
std::string salaryPayoutDifferenceLine(double sum, double offered);

struct SalaryPayoutSubmit {
    std::optional<std::string> validation;  // the text when refused
    double cash = 0;
    double card = 0;
};
SalaryPayoutSubmit salaryPayoutSubmit(const std::string& cashText, const std::string& cardText);

}  // namespace nurv

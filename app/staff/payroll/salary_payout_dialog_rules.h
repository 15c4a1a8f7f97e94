#pragma once
// The rules of the salary payout dialog that do not need a widget: how its
// fields read, the sum and the lines under it, the initial cash text and
// what "Выплатить" answers.

#include "core/text/money.h"

#include <optional>
#include <string>

namespace nurv {

// The offered amount without decimals when whole, else with two and the
// trailing zeros removed.
std::string salaryPayoutAmountText(Money amount);

// The refusal under the cash or the card field: typedNonNegativeMoneyRefusal
// (the reader's words, an empty field and a negative amount refused too);
// nothing when the field reads.
std::optional<std::string> salaryPayoutFieldRefusal(const std::string& text);

// Cash plus card; none while either field is refused, so that no sum is
// shown from an amount that does not read.
std::optional<Money> salaryPayoutSum(const std::string& cashText, const std::string& cardText);

// "Сверх расчётной суммы: …" or "После частичной выплаты останется: …", or
// empty.
std::string salaryPayoutDifferenceLine(Money sum, Money offered);

struct SalaryPayoutSubmit {
    // Under each field: why it is refused.
    std::optional<std::string> cashRefusal;
    std::optional<std::string> cardRefusal;
    // Under the sum: both fields read and nothing is paid.
    std::optional<std::string> validation;
    Money cash;
    Money card;
};
SalaryPayoutSubmit salaryPayoutSubmit(const std::string& cashText, const std::string& cardText);
// True when the answer pays: no field is refused and the sum is above 0.
bool salaryPayoutTaken(const SalaryPayoutSubmit& submit);

}  // namespace nurv

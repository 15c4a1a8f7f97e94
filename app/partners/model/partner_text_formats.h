#pragma once
// The few fixed ways the partner screens write money, shares, hours, counts
// and moments, so that every page writes the same figure the same way. Each
// rule is a pure function of its arguments.

#include "core/base/json.h"
#include "core/text/money.h"

#include <string>
#include <vector>

namespace nurv {

// The value's text form as a decimal number ("12.50" gives 12.5); 0 when
// absent or unreadable (a decimal comma does not read). For counts, minutes,
// distances and the charts' drawing; an amount is read by parseMoneyValue.
double parsePlainDecimal(const Json& value);
// parsePlainDecimal of an amount in roubles, to the kopeck
// (Money::fromRoubles: held at the bound); 0 when absent or unreadable.
Money parseMoneyValue(const Json& value);
// formatRublesExact of parseMoneyValue.
std::string formatMoneyValueExact(const Json& value);
// The server's money text as every screen writes money (formatRublesExact:
// "1500.00" gives "1 500 ₽", "-12.30" "-12,30 ₽"); FormatError "Некорректная денежная
// сумма сервера" for any other value.
std::string formatSettlementMoney(const Json& value);
// Basis points as a percent: "50%", "12,50%", "0,01%".
std::string formatShareBpsPercent(long long shareBps);
// Basis points as the agreement's text and its copies write the share:
// exactly two decimals and a point, without the sign (2550 gives "25.50").
std::string documentSharePercent(long long shareBps);
// The local "DD.MM.YYYY HH:MM" of an ISO-8601 value, else the fallback.
std::string formatPartnerDateTime(const Json& value, const std::string& fallback);
// Minutes as hours: one decimal below 10 hours ("1,5 ч"), else whole ("11 ч").
std::string formatRentalHours(long long minutes);
// One Russian phrase per readiness blocker code, in order; an unfamiliar
// code or server text is shown without its closing full stops.
std::vector<std::string> describePayoutBlockers(const std::vector<std::string>& codes);
// The phrases of describePayoutBlockers joined by " и ".
std::string payoutBlockersPhrase(const std::vector<std::string>& codes);

}  // namespace nurv

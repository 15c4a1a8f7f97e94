/*
 * Converts loosely typed JSON values and plain integers into the figures and phrases shown for
 * partners. Amounts pass through one chain: the value's text, a strict decimal check, Money, then
 * the rouble formatter. Most readers are lenient and fall back to 0 or a given text, while
 * formatSettlementMoney validates first and throws. Blocker codes become phrases in
 * describePayoutBlockers, which payoutBlockersPhrase then joins.
 */
#include "partners/model/partner_text_formats.h"

#include "core/base/instant.h"
#include "core/base/text.h"
#include "core/json/lenient_double.h"
#include "core/text/money.h"
#include "partners/client/partner_rentals_api_client.h"

#include <cmath>
#include <cstdlib>

namespace nurv {

namespace {

// Null, booleans, arrays and objects give an empty text, which the callers then treat as
// unreadable.
std::string valueText(const Json& value) {
    if (value.is_string()) return value.get<std::string>();
    if (value.is_number()) return value.dump();
    return {};
}

std::string twoDigits(int value) { return (value < 10 ? "0" : "") + std::to_string(value); }

std::string withDecimalComma(std::string text) {
    for (char& c : text)
        if (c == '.') c = ',';
    return text;
}

}  // namespace

double parsePlainDecimal(const Json& value) {
    // A JSON number is checked through its dumped text too, so one that dumps with an exponent
    // reads as 0.
    const std::string text = trimText(valueText(value));
    // Only plain decimals: no exponents, names or commas.
    if (text.empty() || text.find_first_not_of("+-0123456789.") != std::string::npos) return 0;
    // The character check still admits text such as "1.2.3", so the parse result is tested as well
    // before it is used.
    const std::optional<double> parsed = parseDecimalReal(text);
    return parsed && std::isfinite(*parsed) ? *parsed : 0;
}

Money parseMoneyValue(const Json& value) { return Money::fromRoubles(parsePlainDecimal(value)); }

std::string formatMoneyValueExact(const Json& value) { return formatRublesExact(parseMoneyValue(value)); }

std::string formatSettlementMoney(const Json& value) {
    // The value is wrapped in an object because the check reads a named field. It has to run
    // before parseMoneyValue, which would turn a malformed amount into 0 instead of an error.
    const std::string text = requirePartnerMoneyText(Json{{"amount", value}}, "amount");
    return formatRublesExact(parseMoneyValue(Json(text)));
}

std::string formatShareBpsPercent(long long shareBps) {
    // Whole percents drop the decimals: 5000 gives "50%", while 1250 gives 12.50 and then
    // "12,50%".
    const int decimals = shareBps % 100 == 0 ? 0 : 2;
    return withDecimalComma(fixedPointText(static_cast<double>(shareBps) / 100.0, decimals)) + "%";
}

std::string documentSharePercent(long long shareBps) {
    // Integer arithmetic keeps the two decimals exact, and the padding keeps the zero: 2505 splits
    // into 25 and 5 and gives "25.05".
    const long long rest = shareBps % 100;
    return std::to_string(shareBps / 100) + "." + (rest < 10 ? "0" : "") + std::to_string(rest);
}

std::string formatPartnerDateTime(const Json& value, const std::string& fallback) {
    const std::optional<Instant> parsed = Instant::parseIso8601(trimText(valueText(value)));
    if (!parsed) return fallback;
    const CalendarFields local = parsed->toLocal().fields();
    return twoDigits(local.day) + "." + twoDigits(local.month) + "." + std::to_string(local.year) + " " +
           twoDigits(local.hour) + ":" + twoDigits(local.minute);
}

std::string formatRentalHours(long long minutes) {
    const double hours = static_cast<double>(minutes) / 60.0;
    // Whole hours skip the decimal: 90 minutes give "1,5 ч", but 120 give "2 ч". From ten hours on
    // the value is rounded, so 630 minutes, 10.5 hours, give "11 ч".
    if (hours < 10 && hours != std::floor(hours)) {
        // Rounded on the double's exact value (the long double product is
        // exact), halves away from zero: 597 minutes, just below 9.95, stay 9,9.
        const auto tenths = static_cast<long long>(std::round(static_cast<long double>(hours) * 10.0L));
        const long long whole = std::llabs(tenths) / 10;
        // The sign is written separately because the whole part of a value under one hour is 0 and
        // would lose it: -30 minutes give -5 tenths and then "-0,5 ч".
        const std::string sign = tenths < 0 ? "-" : "";
        return sign + std::to_string(whole) + "," + std::to_string(std::llabs(tenths) % 10) + " ч";
    }
    return std::to_string(static_cast<long long>(std::round(hours))) + " ч";
}

std::vector<std::string> describePayoutBlockers(const std::vector<std::string>& codes) {
    std::vector<std::string> phrases;
    for (const std::string& code : codes) {
        if (code == "partner_requisites_required") {
            phrases.emplace_back("заполнить реквизиты");
        } else if (code == "partner_agreement_required") {
            phrases.emplace_back("подписать договор");
        } else {
            // A server may send its own sentence instead of a code: its closing
            // stop would end the notice twice ("не подписан.).").
            std::string reason = trimText(code);
            while (!reason.empty() && reason.back() == '.') reason = trimText(reason.substr(0, reason.size() - 1));
            // Text that held only stops and spaces adds no phrase, so the result can be shorter
            // than the list of codes.
            if (!reason.empty()) phrases.push_back("выполнить условие сервера (" + reason + ")");
        }
    }
    return phrases;
}

std::string payoutBlockersPhrase(const std::vector<std::string>& codes) {
    std::string text;
    for (const std::string& phrase : describePayoutBlockers(codes)) text += (text.empty() ? "" : " и ") + phrase;
    return text;
}

}  // namespace nurv

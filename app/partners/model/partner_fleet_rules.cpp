/*
 * Maps loosely typed server JSON to statuses, numbers and Russian texts through functions that
 * keep no changing state. Sorting, counting and labels share one status mapping, so a bike falls
 * under the same status in each. For the month chart, monthChartScale runs over the months first:
 * its scale goes to monthChartBarHeight and its year count to monthChartLabel. Shown amounts go
 * through the money helpers, while ranking and drawing use plain doubles.
 */
#include "partners/model/partner_fleet_rules.h"

#include "core/base/russian_count.h"
#include "core/base/text.h"
#include "core/text/money.h"
#include "core/words/payment_method_catalog.h"
#include "partners/model/partner_text_formats.h"

#include <algorithm>
#include <cmath>
#include <set>

namespace nurv {

namespace {

bool statusHas(const std::string& text, const char* part) { return text.find(part) != std::string::npos; }

bool statusIsOneOf(const std::string& text, std::initializer_list<const char*> words) {
    for (const char* word : words)
        if (text == word) return true;
    return false;
}

bool statusHasAny(const std::string& text, std::initializer_list<const char*> parts) {
    for (const char* part : parts)
        if (statusHas(text, part)) return true;
    return false;
}

const char* const kFullMonths[] = {"Январь", "Февраль", "Март",     "Апрель",  "Май",    "Июнь",
                                   "Июль",   "Август",  "Сентябрь", "Октябрь", "Ноябрь", "Декабрь"};
const char* const kShortMonths[] = {"янв", "фев", "мар", "апр", "май", "июн", "июл", "авг", "сен", "окт", "ноя", "дек"};

std::string paddedDay(int value) { return (value < 10 ? "0" : "") + std::to_string(value); }

}  // namespace

PartnerFleetStatus partnerFleetStatusOf(const std::optional<std::string>& status, std::optional<bool> currentOwner) {
    // Only an explicit false matches; an unset flag does not equal false and lets the status text
    // decide.
    if (currentOwner == false) return PartnerFleetStatus::transferred;
    // Missing status becomes empty text, which matches no rule below and ends as unknown.
    const std::string s = toLowerText(trimText(status.value_or(std::string())));
    if (s == "transferred") return PartnerFleetStatus::transferred;
    // Rule order decides when a text fits several rules: one that mentions both "свобод" and
    // "ремонт" is free, because this test comes first.
    if (statusIsOneOf(s, {"available", "free"}) || statusHas(s, "свобод")) return PartnerFleetStatus::free;
    if (s == "sale" || statusHasAny(s, {"sold", "продан"})) return PartnerFleetStatus::sold;
    if (statusIsOneOf(s, {"written_off", "writeoff"}) || statusHas(s, "списан")) return PartnerFleetStatus::writtenOff;
    if (statusIsOneOf(s, {"maintenance", "service", "broken"}) ||
        statusHasAny(s, {"repair", "remont", "ремонт", "мастерск"}))
        return PartnerFleetStatus::repair;
    // This must stay above the rent tests: a word such as "rent_booking" holds both parts and has
    // to count as reserved.
    if (statusHasAny(s, {"reserve", "booking", "брон"})) return PartnerFleetStatus::reserved;
    if (statusHas(s, "rent")) return PartnerFleetStatus::rented;
    // "active" is compared as a whole word, since a search for it as a part would also accept
    // "inactive".
    if (statusIsOneOf(s, {"busy", "active"}) || statusHasAny(s, {"аренд", "прокат", "занят"}))
        return PartnerFleetStatus::rented;
    return PartnerFleetStatus::unknown;
}

PartnerFleetStatus partnerFleetStatusOf(const Json& status, const Json& currentOwner) {
    // A value of the wrong type counts as absent, so an owner flag of 0 or "false" does not make
    // the bike transferred.
    const std::optional<std::string> text =
        status.is_string() ? std::optional(status.get<std::string>()) : std::nullopt;
    const std::optional<bool> owner =
        currentOwner.is_boolean() ? std::optional(currentOwner.get<bool>()) : std::nullopt;
    return partnerFleetStatusOf(text, owner);
}

std::string partnerFleetStatusLabel(PartnerFleetStatus status) {
    switch (status) {
        case PartnerFleetStatus::rented:
            return "в прокате";
        case PartnerFleetStatus::free:
            return "свободен";
        case PartnerFleetStatus::repair:
            return "в ремонте";
        case PartnerFleetStatus::reserved:
            return "забронирован";
        case PartnerFleetStatus::sold:
            return "продан";
        case PartnerFleetStatus::writtenOff:
            return "списан";
        case PartnerFleetStatus::transferred:
            return "передан другому владельцу";
        case PartnerFleetStatus::unknown:
            // The switch has no default; unknown leaves it here and shares the final text with a
            // value outside the enum.
            break;
    }
    return "статус не указан";
}

std::string partnerValueText(const Json& value) {
    if (value.is_string()) return value.get<std::string>();
    // Integers become plain digits and other numbers keep their JSON spelling, so 12 gives "12"
    // and 12.5 gives "12.5". Booleans, arrays, objects and null fall through to empty text, which
    // callers use as their sign for a missing value.
    if (value.is_number_integer()) return std::to_string(value.get<long long>());
    if (value.is_number()) return value.dump();
    return {};
}

std::string formatRubleOrDash(const Json& value) {
    const std::string text = trimText(partnerValueText(value));
    if (text.empty()) return "— ₽";
    // Only plain decimals are money; any other text is shown as it came.
    const bool money = text.find_first_not_of("+-0123456789.") == std::string::npos &&
                       text.find_first_of("0123456789") != std::string::npos;
    // money-text: the server's own text, which is no number
    return money ? formatRublesExact(parseMoneyValue(Json(text))) : text + " ₽";
}

std::string formatDistanceKm(const Json& value) {
    const double km = parsePlainDecimal(value);
    // A whole value drops its decimals, so 12.0 gives "12 км". Any other keeps one even if it
    // rounds to zero: 12.04 gives "12,0 км".
    if (km == std::floor(km)) return std::to_string(static_cast<long long>(km)) + " км";
    std::string text = fixedPointText(km, 1);
    std::replace(text.begin(), text.end(), '.', ',');
    return text + " км";
}

double bikeRankingValue(BikeRankingMetric metric, bool moneyConfirmed, const Json& bike) {
    switch (metric) {
        case BikeRankingMetric::rentals:
            return parsePlainDecimal(bike.value("completed_rentals", Json()));
        case BikeRankingMetric::revenue:
            // Unconfirmed money gives each bike the same 0, so revenue cannot influence the
            // ranking; bikeRankingValueText tests the same flag and writes "сверка" instead of an
            // amount.
            return moneyConfirmed ? parsePlainDecimal(bike.value("paid_rent_net", Json())) : 0;
        case BikeRankingMetric::hours:
            // The division is in floating point, so 90 minutes rank as 1.5 hours and not as 1.
            return parsePlainDecimal(bike.value("rental_minutes", Json())) / 60.0;
    }
    return 0;
}

std::string bikeRankingValueText(BikeRankingMetric metric, bool moneyConfirmed, const Json& bike) {
    switch (metric) {
        case BikeRankingMetric::rentals: {
            // The cast drops any fraction, because the Russian plural form is chosen for a whole
            // number.
            const auto count = static_cast<long long>(parsePlainDecimal(bike.value("completed_rentals", Json())));
            return russianCount(count, "прокат", "проката", "прокатов");
        }
        case BikeRankingMetric::revenue:
            return moneyConfirmed ? formatMoneyValueExact(bike.value("paid_rent_net", Json())) : "сверка";
        case BikeRankingMetric::hours:
            break;
    }
    // Hours are formatted from the whole minutes, not from the divided value that the ranking
    // sorts by.
    return formatRentalHours(static_cast<long long>(parsePlainDecimal(bike.value("rental_minutes", Json()))));
}

int fleetOverviewColumns(int width) { return width >= 1000 ? 3 : width >= 620 ? 2 : 1; }

// The list is taken by value, so the caller's own order stays as it was and the sorted copy is
// returned.
std::vector<Json> sortFleetOverviewBikes(std::vector<Json> bikes) {
    const auto statusOf = [](const Json& bike) {
        return partnerFleetStatusOf(bike.value("status", Json()), bike.value("current_owner", Json()));
    };
    // Stable sorting keeps the incoming order of bikes that share both status and number, so equal
    // rows do not swap places between calls.
    std::stable_sort(bikes.begin(), bikes.end(), [&statusOf](const Json& a, const Json& b) {
        const PartnerFleetStatus sa = statusOf(a);
        const PartnerFleetStatus sb = statusOf(b);
        // Statuses compare by their declaration order in PartnerFleetStatus; reordering that enum
        // reorders this list.
        if (sa != sb) return sa < sb;
        // Numbers are compared by value, so "9" comes before "10", which a text comparison would
        // reverse.
        return parsePlainDecimal(a.value("inventory_number", Json())) <
               parsePlainDecimal(b.value("inventory_number", Json()));
    });
    return bikes;
}

std::map<PartnerFleetStatus, int> fleetStatusCounts(const std::vector<Json>& bikes) {
    // Seeding these two makes them show up with 0 even for an empty fleet; any other status gets
    // an entry only once a bike has it.
    std::map<PartnerFleetStatus, int> counts{{PartnerFleetStatus::rented, 0}, {PartnerFleetStatus::free, 0}};
    for (const Json& bike : bikes)
        ++counts[partnerFleetStatusOf(bike.value("status", Json()), bike.value("current_owner", Json()))];
    return counts;
}

MonthChartScale monthChartScale(const std::vector<Json>& months) {
    MonthChartScale result;
    std::set<std::string> years;
    // The bars are drawn from the figures as read, not rounded to kopecks.
    double drawnTop = 0;
    for (const Json& month : months) {
        for (const char* key : {"paid_rent_net", "accrued", "paid_out"}) {
            result.top = std::max(result.top, parseMoneyValue(month.value(key, Json())));
            // Starting from 0 means negative figures never set the drawing scale.
            drawnTop = std::max(drawnTop, parsePlainDecimal(month.value(key, Json())));
        }
        // The set counts distinct years: "2025-12" and "2026-01" give 2, which makes
        // monthChartLabel add the year. A month without a key contributes the empty year.
        years.insert(monthChartYear(month.value("month", std::string())));
    }
    // The scale must stay above 0 because monthChartBarHeight divides by it; 1 stands in when no
    // figure is positive.
    result.scale = drawnTop > 0 ? drawnTop : 1;
    result.years = static_cast<int>(years.size());
    return result;
}

MonthChartGeometry monthChartGeometry(double width, int months) {
    MonthChartGeometry geometry;
    // Counting at least one month avoids a division by zero; the chart width below still uses the
    // real count, so no months give width 0 and no scrolling.
    const int n = std::max(months, 1);
    // The floor of 64 is what makes the chart wider than its view: 12 months in 600 would get 50
    // each, are raised to 64, and the resulting 768 scrolls. Bars take a sixth of the column, here
    // about 10.7, held between 10 and 28.
    geometry.columnWidth = std::max(width / n, 64.0);
    geometry.barWidth = std::clamp(geometry.columnWidth / 6, 10.0, 28.0);
    geometry.chartWidth = geometry.columnWidth * months;
    geometry.scrolls = geometry.chartWidth > width;
    return geometry;
}

double monthChartBarHeight(double value, double scale) {
    if (value <= 0) return 2;
    // With a scale of 1000, 500 gives 85, while 5 would give 0.85 and is raised to 3, still taller
    // than the 2 of an empty bar. There is no upper limit, so the value must not exceed the scale
    // if the bar is to fit its area.
    return std::max(kMonthChartBarArea * value / scale, 3.0);
}

int monthChartMonthIndex(const std::string& month) {
    // The part after the last dash is the month, so "2026-03" gives "03" and index 2; a key
    // without a dash is read as the month number itself.
    const std::size_t dash = month.rfind('-');
    const std::string number = dash == std::string::npos ? month : month.substr(dash + 1);
    int parsed = 1;
    // Digits only and at most five of them keep std::stoi from throwing; anything else leaves the
    // default of January.
    if (!number.empty() && number.find_first_not_of("0123456789") == std::string::npos && number.size() < 6)
        parsed = std::stoi(number);
    // Clamping keeps the index inside the twelve month names: "2026-00" gives 0 and "2026-13"
    // gives 11.
    return std::clamp(parsed - 1, 0, 11);
}

// Without a dash, find returns npos and the whole text is taken as the year.
std::string monthChartYear(const std::string& month) { return month.substr(0, month.find('-')); }

std::string monthChartLabel(const std::string& month, int years) {
    std::string label = kShortMonths[monthChartMonthIndex(month)];
    const std::string year = monthChartYear(month);
    // The century is cut off, so "2026-03" becomes "мар 26" when the chart covers two or more
    // years.
    if (years >= 2) label += " " + (year.size() > 2 ? year.substr(2) : std::string());
    return label;
}

// The order is fixed: monthChartTooltip pairs these by index with paid_rent_net, accrued and
// paid_out.
std::vector<std::string> monthChartSeriesLabels(bool partnerView) {
    if (partnerView) return {"Выручка", "Начислено мне", "Выплачено мне"};
    return {"Выручка", "Начислено партнёру", "Выплачено"};
}

std::string monthChartTooltip(const Json& month, bool partnerView) {
    const std::string key = month.value("month", std::string());
    const std::vector<std::string> labels = monthChartSeriesLabels(partnerView);
    const Json rentals = month.value("completed_rentals", Json());
    const std::string rentalsText = partnerValueText(rentals);
    return std::string(kFullMonths[monthChartMonthIndex(key)]) + " " + monthChartYear(key) + "\n" + labels[0] + ": " +
           formatRublesExact(parseMoneyValue(month.value("paid_rent_net", Json()))) + "\n" + labels[1] + ": " +
           formatRublesExact(parseMoneyValue(month.value("accrued", Json()))) + "\n" + labels[2] + ": " +
           formatRublesExact(parseMoneyValue(month.value("paid_out", Json()))) +
           "\nПрокатов: " + (rentalsText.empty() ? std::string("0") : rentalsText);
}

std::string partnerPaymentMethodLabel(const Json& method) {
    const std::string text = method.is_string() ? method.get<std::string>() : std::string();
    // Only these three codes reach the shared catalog; another code, a null or a non-text value
    // gets the fallback.
    if (text == "cash" || text == "card" || text == "transfer") return paymentMethodName(text);
    return "Способ не указан";
}

std::string partnerPayoutDetails(const Json& payout, bool operatorView) {
    std::vector<std::string> parts{partnerPaymentMethodLabel(payout.value("payment_method", Json()))};
    const std::string point = trimText(partnerValueText(payout.value("point_name", Json())));
    if (!point.empty()) parts.push_back(point);
    const std::string actor = trimText(partnerValueText(payout.value("actor_name", Json())));
    // The employee's name is added for the operator only; the partner's view leaves it out without
    // any hint.
    if (operatorView && !actor.empty()) parts.push_back("выплатил " + actor);
    // Only the presence of a request matters; its id is not shown.
    const Json request = payout.value("withdrawal_request_id", Json());
    if (!request.is_null()) parts.emplace_back("по заявке партнёра");
    return joinTexts(parts, " · ");
}

std::string partnerPayoutStateLabel(const Json& state) {
    const std::string text = state.is_string() ? state.get<std::string>() : std::string();
    if (text == "cancelled") return "Отменена";
    if (text == "applied") return "Проведена";
    // An unknown or missing state lands here, so it is never presented as a completed payout.
    return "Требует сверки";
}

std::string settlementTileValue(const std::string& text) {
    // One leading minus is skipped, so the digit checks start after it.
    std::size_t i = text.rfind('-', 0) == 0 ? 1 : 0;
    const std::size_t point = text.find('.');
    // For "-12.50", i is 1 and the point is at 3, so 3 + 3 equals the size of 6 and it is money.
    // "12.5" fails the size test, and "-.50" fails because no digit precedes the point.
    const bool money = point != std::string::npos && point > i && point + 3 == text.size() &&
                       text.find_first_not_of("0123456789", i) == point &&
                       text.find_first_not_of("0123456789", point + 1) == std::string::npos;
    return money ? formatRublesExact(parseMoneyValue(Json(text))) : text;
}

std::string formatIsoDate(const Json& value) {
    const std::optional<Instant> parsed = Instant::parseIso8601(trimText(partnerValueText(value)));
    if (!parsed) return "—";
    // Converting to local time comes before taking the fields, since it can change the day: 22:30
    // UTC is already the next date at UTC+3.
    const CalendarFields local = parsed->toLocal().fields();
    return paddedDay(local.day) + "." + paddedDay(local.month) + "." + std::to_string(local.year);
}

std::string partnerRentalStatusLabel(const std::string& status) {
    static const std::map<std::string, std::string> labels{
        {"available", "Свободен"}, {"active", "Действует"},
        {"rented", "В прокате"},   {"closed", "Завершён"},
        {"cancelled", "Отменён"},  {"completed", "Завершён"},
        {"returned", "Возвращён"}, {"maintenance", "На обслуживании"},
        {"repair", "В ремонте"}};
    if (status.empty()) return "—";
    // The lookup is exact, with no trimming or lower-casing as in partnerFleetStatusOf, so
    // "Active" is shown as it came.
    const auto found = labels.find(status);
    return found != labels.end() ? found->second : status;
}

std::string partnerRentalBikeLabel(const Json& rental, const std::vector<Json>& bikes) {
    const std::string bikeId = partnerValueText(rental.value("bike_id", Json()));
    const Json* bike = nullptr;
    // The loop runs to the end, so the last of several bikes with the same id wins. The empty
    // check stops a rental without a bike id from matching a bike without an id.
    for (const Json& candidate : bikes)
        if (!bikeId.empty() && partnerValueText(candidate.value("id", Json())) == bikeId) bike = &candidate;
    if (bike != nullptr) {
        std::vector<std::string> parts;
        const std::string number = partnerValueText(bike->value("inventory_number", Json()));
        if (!number.empty()) parts.push_back("№ " + number);
        const std::string name = trimText(partnerValueText(bike->value("name", Json())));
        if (!name.empty()) parts.push_back(name);
        return joinTexts(parts, " · ");
    }
    if (bikeId.empty()) return "Велосипед";
    // Cutting through QString counts UTF-16 units instead of bytes, so a non-Latin id is not split
    // inside a UTF-8 sequence; a shorter id stays whole.
    return "Велосипед · " + toStdString(QString::fromStdString(bikeId).left(8));
}

}  // namespace nurv

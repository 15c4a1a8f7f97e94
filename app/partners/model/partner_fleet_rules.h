#pragma once
// The pure rules of the partner fleet, statistics and cabinet views: the
// fleet status of a bike row, the distance and money texts of the fleet
// rows, the bike ranking values, the month chart's geometry and texts, and
// the labels of payouts, rentals and shares.

#include "core/base/json.h"
#include "core/enums/enums_business.h"
#include "core/text/money.h"

#include <map>
#include <optional>
#include <string>
#include <vector>

namespace nurv {

// The status words of bike rows (English codes and Russian word stems),
// the first matching rule winning; a current owner flag of false is always
// `transferred`.
PartnerFleetStatus partnerFleetStatusOf(const std::optional<std::string>& status,
                                        std::optional<bool> currentOwner = std::nullopt);
// The same for a JSON status and owner flag (absent or not text/bool: none).
PartnerFleetStatus partnerFleetStatusOf(const Json& status, const Json& currentOwner);
std::string partnerFleetStatusLabel(PartnerFleetStatus status);

// The value as money (formatRublesExact), "— ₽" when absent; a text that is
// no plain decimal as it came, followed by " ₽".
std::string formatRubleOrDash(const Json& value);
// The value's own text form ("" when absent or not text/number).
std::string partnerValueText(const Json& value);
// A whole distance without decimals, any other with one decimal and a
// decimal comma; then " км" (absent: "0 км").
std::string formatDistanceKm(const Json& value);

enum class BikeRankingMetric { rentals, revenue, hours };
// What the ranking sorts the bikes by and draws their bars against (a count,
// roubles as read, hours): no amount, never shown or summed.
double bikeRankingValue(BikeRankingMetric metric, bool moneyConfirmed, const Json& bike);
std::string bikeRankingValueText(BikeRankingMetric metric, bool moneyConfirmed, const Json& bike);

// Grid columns of the fleet overview for the width: 3 from 1000, 2 from 620.
int fleetOverviewColumns(int width);
// The bikes ordered by status, then by inventory number read as a number.
std::vector<Json> sortFleetOverviewBikes(std::vector<Json> bikes);
// The bikes per status; `rented` and `free` always present.
std::map<PartnerFleetStatus, int> fleetStatusCounts(const std::vector<Json>& bikes);

// The month chart.
struct MonthChartScale {
    // The largest figure of the chart, as its top line's text writes it.
    Money top;
    // The largest figure in roubles that the bars are drawn against (1 when
    // none is above 0): a drawing scale, no amount.
    double scale = 1;
    int years = 0;
};
MonthChartScale monthChartScale(const std::vector<Json>& months);
struct MonthChartGeometry {
    double columnWidth = 64;
    double barWidth = 10;
    double chartWidth = 0;
    bool scrolls = false;
};
MonthChartGeometry monthChartGeometry(double width, int months);
inline constexpr double kMonthChartBarArea = 170;
// 170 × v / scale, at least 3, for v > 0; 2 (drawn faint) otherwise.
double monthChartBarHeight(double value, double scale);
// The month index 0..11 of a "YYYY-MM" key (0 when it does not parse).
int monthChartMonthIndex(const std::string& month);
std::string monthChartYear(const std::string& month);
// The short name, with the two-digit year when the months span two years.
std::string monthChartLabel(const std::string& month, int years);
std::string monthChartTooltip(const Json& month, bool partnerView);
// The series labels of the view: revenue, accrued, paid out.
std::vector<std::string> monthChartSeriesLabels(bool partnerView);

// "Наличные", "Карта", "Перевод", else "Способ не указан".
std::string partnerPaymentMethodLabel(const Json& method);
// The details line of a payout row (method, point, in the operator view
// the employee, "по заявке партнёра").
std::string partnerPayoutDetails(const Json& payout, bool operatorView);
// "Отменена", "Проведена" or "Требует сверки".
std::string partnerPayoutStateLabel(const Json& state);

// A settlement tile's value: "-?\d+\.\d{2}" as money (formatRublesExact);
// any other text unchanged.
std::string settlementTileValue(const std::string& text);
// The local date of an ISO-8601 text as DD.MM.YYYY, "—" when it does not
// parse.
std::string formatIsoDate(const Json& value);
// The label of a rental or bike status word (table; other text as itself,
// empty "—").
std::string partnerRentalStatusLabel(const std::string& status);
// "№ <number> · <name>" of the loaded bike the rental names, else
// "Велосипед · " and the first 8 characters of its bike id.
std::string partnerRentalBikeLabel(const Json& rental, const std::vector<Json>& bikes);

}  // namespace nurv

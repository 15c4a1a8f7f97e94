/*
 * Builds the JSON bodies of partner answers from values the caller passes in, keeping no state
 * between calls. The receipt and withdrawal builders echo fields of the request body, while the
 * dashboard and fleet builders compute theirs from a list of bikes. Both of those go through
 * summedTotals for money and usage and count statuses with the same two predicates, so equal bike
 * lists give equal sums in either answer. Each then adds its own keys to the totals object before
 * wrapping it.
 */
#include "server_answers/partner_answers.h"

#include "core/json/lenient_double.h"
#include "core/text/money.h"
#include "core/text/money_format.h"

#include <string>

namespace nurv::serving {

// Echoed fields keep the JSON type they had in the body, and a field the body lacks comes back as
// null instead of being dropped. The partner, payout and cash operation ids come from the
// arguments, whatever the body says.
Json partnerPayoutReceiptAnswer(const Json& body, const std::string& partnerId, const std::string& payoutId,
                                const std::string& cashOperationId) {
    return Json{{"id", payoutId},
                {"operation_id", body.value("operation_id", Json())},
                {"state", "applied"},
                {"partner_id", partnerId},
                {"point_id", body.value("point_id", Json())},
                {"amount", body.value("amount", Json())},
                {"payment_method", body.value("payment_method", Json())},
                {"occurred_at", body.value("occurred_at", Json())},
                {"comment", body.value("comment", Json())},
                {"withdrawal_request_id", body.value("withdrawal_request_id", Json())},
                {"cash_operation_id", cashOperationId}};
}

// The state is the caller's, so one builder serves a request at any stage. Without an operation_id
// in the body the id is null.
Json partnerWithdrawalRequestAnswer(const Json& body, const std::string& partnerId, const std::string& state) {
    return Json{{"id", body.value("operation_id", Json())},
                {"partner_id", partnerId},
                {"amount", body.value("amount", Json())},
                {"state", state},
                {"occurred_at", body.value("occurred_at", Json())}};
}

namespace {

// Reads a number given either as JSON number or as decimal text, so 12.5 and "12.5" count alike. A
// missing key, text that does not parse and any other type count as 0, which lets a sum go on over
// incomplete bikes.
double figure(const Json& object, const char* key) {
    const Json value = object.value(key, Json());
    if (value.is_number()) return value.get<double>();
    if (value.is_string()) return parseDecimalReal(value.get<std::string>()).value_or(0);
    return 0;
}

// A money figure of a bike (a number, or a decimal text), to the kopeck.
Money moneyFigure(const Json& object, const char* key) { return Money::fromRoubles(figure(object, key)); }

// A bike with another status, or none, is neither rented nor free, so the two counts may add up to
// less than the number of bikes.
bool rentedNow(const Json& bike) { return bike.value("status", std::string()) == "rented"; }
bool freeNow(const Json& bike) { return bike.value("status", std::string()) == "available"; }

// Money is converted per bike and added as Money, while the other figures are added as doubles. An
// empty list gives zero totals.
Json summedTotals(const std::vector<Json>& bikes) {
    Money revenue;
    Money accrued;
    double rentals = 0;
    double minutes = 0;
    double distance = 0;
    for (const Json& bike : bikes) {
        revenue += moneyFigure(bike, "paid_rent_net");
        accrued += moneyFigure(bike, "accrued");
        rentals += figure(bike, "completed_rentals");
        minutes += figure(bike, "rental_minutes");
        distance += figure(bike, "distance_km");
    }
    // The operator's amount is what remains of the summed rent: 1000.00 paid and 400.00 accrued
    // give 600.00. Money leaves as text; the casts cut any fraction of the summed counts, so 2.5
    // and 1 give 3, and distance keeps its fraction.
    return Json{{"paid_rent_net", formatMoneyTwoDecimals(revenue)},
                {"accrued", formatMoneyTwoDecimals(accrued)},
                {"operator_amount", formatMoneyTwoDecimals(revenue - accrued)},
                {"completed_rentals", static_cast<std::int64_t>(rentals)},
                {"rental_minutes", static_cast<std::int64_t>(minutes)},
                {"distance_km", distance}};
}

}  // namespace

Json partnerDashboardAnswer(const PartnerDashboardFigures& figures) {
    Json totals = summedTotals(figures.bikes);
    // Payout figures are all-time values taken as given, not derived from the bikes or from the
    // recent payouts, and appear again under "balance".
    totals["paid_out"] = figures.paidOutTotal;
    totals["payouts_count"] = figures.payoutsCountTotal;
    std::int64_t rented = 0;
    std::int64_t free = 0;
    for (const Json& bike : figures.bikes) {
        rented += rentedNow(bike) ? 1 : 0;
        free += freeNow(bike) ? 1 : 0;
    }
    return Json{{"totals", totals},
                {"balance",
                 {{"payouts_count_total", figures.payoutsCountTotal},
                  {"paid_out_total", figures.paidOutTotal},
                  {"outstanding", figures.outstanding}}},
                {"fleet",
                 {{"bike_count", static_cast<std::int64_t>(figures.bikes.size())},
                  {"rented_count", rented},
                  {"free_count", free}}},
                {"partner", {{"id", figures.partnerId}, {"name", figures.name}, {"share_bps", figures.shareBps}}},
                {"complete", figures.complete},
                {"unreconciled_count", figures.unreconciledCount},
                {"months", figures.months},
                {"bikes", figures.bikes},
                {"recent_payouts", figures.recentPayouts}};
}

// Totals and counts cover the whole list and only the items are paged, so the sums stay the same
// from page to page.
Json partnerFleetAnswer(const std::vector<Json>& bikes, bool complete, std::size_t offset, std::size_t limit) {
    Json totals = summedTotals(bikes);
    std::int64_t rented = 0;
    std::int64_t free = 0;
    for (const Json& bike : bikes) {
        rented += rentedNow(bike) ? 1 : 0;
        free += freeNow(bike) ? 1 : 0;
    }
    totals["complete"] = complete;
    totals["bike_count"] = static_cast<std::int64_t>(bikes.size());
    totals["rented_count"] = rented;
    totals["free_count"] = free;
    totals["missing_distance_count"] = 0;
    Json items = Json::array();
    // With 5 bikes, offset 4 and limit 2 the page holds one item while "total" stays 5. An offset
    // past the end or a limit of 0 gives an empty array.
    for (std::size_t i = offset; i < bikes.size() && items.size() < limit; ++i) items.push_back(bikes[i]);
    return Json{{"totals", totals}, {"items", items}, {"total", bikes.size()}, {"limit", limit}, {"offset", offset}};
}

Json partnerRefusalAnswer(const std::string& code, const std::string& message) {
    return Json{{"detail", {{"code", code}, {"message", message}}}};
}

}  // namespace nurv::serving

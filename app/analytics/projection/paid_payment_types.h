#pragma once
// The payment types of a record's price paid, as analytics books them: its
// own live incomes share the price out by their methods, as the report and
// the cash section count those rows, when they come to the price (a kopeck
// either way); else each share is booked by the record's own payment word
// (a word such as "mixed" books none). One rule for rentals and repairs.

#include "cache/records/values/analytics_source_rows.h"
#include "core/database/analytics_fact_keys.h"

#include <cstdint>
#include <map>
#include <string>
#include <vector>

namespace nurv {

// One share of the price paid: its kopecks and its payment word.
struct PaidShare {
    std::int64_t revenueMinor = 0;
    std::string paymentMethod;
};

// Adds an amount in kopecks to the income fact of the label's payment type,
// as the map form in core/words/payment_type.h does.
void addPaymentTypeIncome(AnalyticsFacts& facts, std::string_view label, std::int64_t amountMinor,
                          bool includeBonus = true);

// For each share its income facts by payment type ("cash_income_minor", ...).
// `ownRows` are the record's live money rows: an income adds its amount, an
// expense among them (what a rental gave back) takes it away.
std::vector<AnalyticsFacts> paymentTypesOfPaidShares(const std::vector<PaidShare>& paid,
                                                     const std::vector<AnalyticsSourceRow>& ownRows);
// The same of rows read where they are held.
std::vector<AnalyticsFacts> paymentTypesOfPaidShares(const std::vector<PaidShare>& paid,
                                                     const std::vector<const AnalyticsSourceRow*>& ownRows);

}  // namespace nurv

/*
 * Books a price paid as income facts by payment type, one set for each share. If the signed sum of
 * the record's own rows is positive and matches the shares' total, each row is divided among the
 * shares and booked under its own label; otherwise each share goes under its own payment word. The
 * overload taking rows by value only collects pointers to them for the other one.
 */
#include "analytics/projection/paid_payment_types.h"

#include "cache/records/record_predicates.h"
#include "core/json/lenient_values.h"
#include "core/words/cash_payload_words.h"
#include "core/words/payment_type.h"

namespace nurv {

namespace {

// A payload that is no object, or has no amount, is read as a null amount.
std::int64_t signedAmountMinor(const AnalyticsSourceRow& row) {
    const Json amount = row.payload.is_object() ? row.payload.value("amount", Json()) : Json();
    const std::int64_t minor = toMinorUnitsLenient(amount);
    return cashDirectionOfPayload(row.payload) == "expense" ? -minor : minor;
}

}  // namespace

void addPaymentTypeIncome(AnalyticsFacts& facts, std::string_view label, std::int64_t amountMinor, bool includeBonus) {
    // Neither a zero amount nor a label without a fact leaves an entry in the map.
    if (amountMinor == 0) return;
    const std::string_view fact = paymentTypeIncomeFact(label, includeBonus);
    if (!fact.empty()) facts[fact] += amountMinor;
}

std::vector<AnalyticsFacts> paymentTypesOfPaidShares(const std::vector<PaidShare>& paid,
                                                     const std::vector<AnalyticsSourceRow>& ownRows) {
    std::vector<const AnalyticsSourceRow*> rows;
    rows.reserve(ownRows.size());
    for (const AnalyticsSourceRow& row : ownRows) rows.push_back(&row);
    return paymentTypesOfPaidShares(paid, rows);
}

std::vector<AnalyticsFacts> paymentTypesOfPaidShares(const std::vector<PaidShare>& paid,
                                                     const std::vector<const AnalyticsSourceRow*>& ownRows) {
    std::vector<AnalyticsFacts> byType(paid.size());
    std::int64_t paidTotal = 0;
    for (const PaidShare& share : paid) paidTotal += share.revenueMinor;
    std::int64_t incomeTotal = 0;
    for (const AnalyticsSourceRow* row : ownRows) incomeTotal += signedAmountMinor(*row);
    const std::int64_t difference = incomeTotal > paidTotal ? incomeTotal - paidTotal : paidTotal - incomeTotal;
    // For shares of 60000 and 40000, rows summing to 99999 are used, while 99998 falls back to the
    // payment words.
    if (ownRows.empty() || incomeTotal < 1 || difference > 1) {
        for (std::size_t i = 0; i < paid.size(); ++i)
            addPaymentTypeIncome(byType[i], paid[i].paymentMethod, paid[i].revenueMinor, false);
        return byType;
    }
    std::vector<std::int64_t> weights;
    weights.reserve(paid.size());
    for (const PaidShare& share : paid) weights.push_back(share.revenueMinor);
    for (const AnalyticsSourceRow* income : ownRows) {
        // The shares' revenues serve as weights: a row of 30000 over 60000 and 40000 gives 18000
        // and 12000. An expense passes a negative amount and so lowers the fact of its own label.
        const std::vector<std::int64_t> shares = allocateByLargestRemainder(signedAmountMinor(*income), weights);
        const std::string label = paymentLabelOfPayload(income->payload);
        for (std::size_t i = 0; i < paid.size() && i < shares.size(); ++i)
            addPaymentTypeIncome(byType[i], label, shares[i], false);
    }
    return byType;
}

}  // namespace nurv

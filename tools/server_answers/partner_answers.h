#pragma once
// The partner rentals answers as the application reads them, for the tests'
// fake server and the stand-in server: a payout's receipt, a withdrawal
// request, and a refusal with its code inside "detail".

#include "core/base/json.h"

#include <cstdint>
#include <string>
#include <vector>

namespace nurv::serving {

// POST /api/partner-rentals/partners/<id>/payouts: the applied payout,
// echoing the body's partner and amount.
Json partnerPayoutReceiptAnswer(const Json& body, const std::string& partnerId, const std::string& payoutId,
                                const std::string& cashOperationId);
// A withdrawal request as it is created and listed: its id is the body's
// operation id.
Json partnerWithdrawalRequestAnswer(const Json& body, const std::string& partnerId, const std::string& state);
// What a statistics dashboard is made of: the partner, its bikes with their
// figures of the period (completed_rentals, rental_minutes, paid_rent_net,
// accrued, status), the months, the latest payouts and the all-time payout
// totals.
struct PartnerDashboardFigures {
    std::string partnerId;
    std::string name;
    std::int64_t shareBps = 5000;
    bool complete = true;
    std::int64_t unreconciledCount = 0;
    std::vector<Json> bikes;
    std::vector<Json> months;
    std::vector<Json> recentPayouts;
    std::string paidOutTotal = "0.00";
    std::int64_t payoutsCountTotal = 0;
    std::string outstanding = "0.00";
};
// GET /api/partner-rentals/dashboard: the totals summed from the bikes, the
// balance, the fleet counts, the partner and the lists.
Json partnerDashboardAnswer(const PartnerDashboardFigures& figures);
// GET /api/partner-rentals/fleet: the bikes of a period with the totals
// (complete as given) and the number of bikes in all pages.
Json partnerFleetAnswer(const std::vector<Json>& bikes, bool complete, std::size_t offset, std::size_t limit);
// {"detail": {"code", "message"}}.
Json partnerRefusalAnswer(const std::string& code, const std::string& message);

}  // namespace nurv::serving

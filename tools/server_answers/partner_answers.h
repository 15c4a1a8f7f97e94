#pragma once
// The partner rentals answers as the application reads them, for the tests'
// fake server and the stand-in server: a payout's receipt, a withdrawal
// request, and a refusal with its code inside "detail".

#include "core/base/json.h"

#include <string>

namespace nurv::serving {

// POST /api/partner-rentals/partners/<id>/payouts: the applied payout,
// echoing the body's partner and amount.
Json partnerPayoutReceiptAnswer(const Json& body, const std::string& partnerId, const std::string& payoutId,
                                const std::string& cashOperationId);
// A withdrawal request as it is created and listed: its id is the body's
// operation id.
Json partnerWithdrawalRequestAnswer(const Json& body, const std::string& partnerId, const std::string& state);
// GET /api/partner-rentals/dashboard: the statistics of a period with the
// partner's paid-out total and bike count.
Json partnerDashboardAnswer(const std::string& partnerId, const std::string& paidOut, int bikes);
// {"detail": {"code", "message"}}.
Json partnerRefusalAnswer(const std::string& code, const std::string& message);

}  // namespace nurv::serving

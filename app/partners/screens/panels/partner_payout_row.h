#pragma once
// One payout of a partner: amount and moment, method, point, the employee
// who paid (operator view), whether it answered a request, the comment, a
// cancellation's reason and the state pill.

#include "core/base/json.h"

#include <QFrame>

namespace nurv {

// Keys: "partner_payout_title", "partner_payout_details",
// "partner_payout_comment", "partner_payout_cancel_reason",
// "partner_payout_state".
class PartnerPayoutRow final : public QFrame {
    Q_OBJECT
public:
    PartnerPayoutRow(const Json& payout, bool operatorView, QWidget* parent = nullptr);
};

// The local "DD.MM.YYYY HH:MM" of an ISO time, "—" when it does not parse.
std::string formatPayoutMoment(const Json& value);

}  // namespace nurv

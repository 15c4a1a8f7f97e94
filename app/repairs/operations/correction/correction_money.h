#pragma once
// How a financial correction moves the repair's money: the refund or
// surcharge, the compensation method, the repair's new payment method and
// status. Pure.

#include "repairs/operations/correction/repair_financial_correction.h"

#include <optional>
#include <string>

namespace nurv {

struct CorrectionMoney {
    Money storedTotal;
    Money storedPaid;
    Money newPaid;
    Money refund;
    Money surcharge;
    Money paidChange;  // new paid − stored paid
    std::optional<std::string> compensationMethod;
    std::optional<std::string> paymentMethod;
    std::string paymentStatus;
};

// StateError when an adjustment needs a method and none was chosen.
CorrectionMoney decideCorrectionMoney(const RepairFinancialCorrection& correction, Money storedTotal, Money storedPaid,
                                      const std::string& storedMethod);

// The client balance change of a new split (positive: credited to the
// client); 0 without a new split.
Money correctionBalanceChange(const RepairFinancialCorrection& correction, const CorrectionMoney& money);
// 10 % of qty × unit_price over the service lines, rounded, for a club-card
// holder whose repair ends paid; else 0.
Money correctionTargetCashback(const Json& services, bool clubCard, const std::string& paymentStatus);

}  // namespace nurv

#pragma once
// How a financial correction moves the repair's money: the refund or
// surcharge, the compensation method, the repair's new payment method and
// status. Pure.

#include "repairs/operations/correction/repair_financial_correction.h"

#include <optional>
#include <string>

namespace nurv {

struct CorrectionMoney {
    double storedTotal = 0;
    double storedPaid = 0;
    double newPaid = 0;
    double refund = 0;
    double surcharge = 0;
    double paidChange = 0;  // new paid − stored paid, rounded
    std::optional<std::string> compensationMethod;
    std::optional<std::string> paymentMethod;
    std::string paymentStatus;
};

// StateError when an adjustment needs a method and none was chosen.
CorrectionMoney decideCorrectionMoney(const RepairFinancialCorrection& correction, double storedTotal,
                                      double storedPaid, const std::string& storedMethod);

// The client balance change of a new split (positive: credited to the
// client); 0 without a new split.
double correctionBalanceChange(const RepairFinancialCorrection& correction, const CorrectionMoney& money);
// 10 % of qty × unit_price over the service lines, rounded, for a club-card
// holder whose repair ends paid; else 0.
double correctionTargetCashback(const Json& services, bool clubCard, const std::string& paymentStatus);

}  // namespace nurv

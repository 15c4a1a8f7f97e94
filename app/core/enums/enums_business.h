#pragma once
// Enumerations of clients and loyalty, cash and fiscal registers, analytics,
// reports and partner rentals.

#include "core/base/enum_text.h"

namespace nurv {

NURV_ENUM(ClubCardActivationResult, activated, blocked, continued);

// How a staged cash command stands, in this order.
NURV_ENUM_PRINTED(CashOperationOutcome, "CashCommandServerAnswer", waiting, applied, refused);
NURV_ENUM(CashRowOwner, cashAdjustment, cashCorrection, other, payrollAdvance, rental, rentalDeposit, repair,
          salaryPayout, shopSale, standalone);
NURV_ENUM(FinancialClass, capexInvestment, financing, internalTransfer, operatingExpense, operatingRevenue,
          ownerContribution, ownerWithdrawal, payroll, unknownNeedsReview);
// KassaCardOutcome is the card payment flow's own (fiscal/card/terminal_payment.h).

NURV_ENUM_PRINTED(PersistentWorkerOutcomeStatus, "PersistentComputeStatus", completed, cancelled, stale);
// In the order the fleet views sort and count bikes.
NURV_ENUM_PRINTED(PartnerFleetStatus, "PartnerBikeStatus", rented, free, repair, reserved, sold, writtenOff,
                  transferred, unknown);
// In the order of the statistics screen's chips.
NURV_ENUM_PRINTED(PartnerStatisticsPeriod, "PartnerStatsPeriod", thisMonth, lastMonth, quarter, year, all, custom);

}  // namespace nurv

#pragma once
// Enumerations of clients and loyalty, cash and fiscal registers, analytics,
// reports and partner rentals.

#include "core/base/enum_text.h"

namespace nurv {

NURV_ENUM(ClubCardActivationResult, activated, blocked, continued);

NURV_ENUM(CashCommandServerAnswer, waiting, applied, refused);
NURV_ENUM(CashRowOwner, cashAdjustment, cashCorrection, other, payrollAdvance, rental, rentalDeposit, repair,
          salaryPayout, shopSale, standalone);
NURV_ENUM(FinancialClass, capexInvestment, financing, internalTransfer, operatingExpense, operatingRevenue,
          ownerContribution, ownerWithdrawal, payroll, unknownNeedsReview);
// KassaCardOutcome is the card payment flow's own (fiscal/card/terminal_payment.h).

NURV_ENUM(PersistentComputeStatus, cancelled, completed, stale);
NURV_ENUM(PartnerBikeStatus, free, rented, repair, reserved, sold, transferred, unknown, writtenOff);
NURV_ENUM(PartnerStatsPeriod, all, custom);

}  // namespace nurv

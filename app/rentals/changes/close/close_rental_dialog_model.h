#pragma once
// The close rental dialog without its widgets: what it opens with, what the
// employee has chosen so far, the amounts that follow from it, when "Закрыть"
// may be pressed and what the dialog closes with.

#include "cache/records/rental_record.h"
#include "rentals/changes/close/rental_close_group.h"
#include "rentals/operations/rules/rental_deposits.h"

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace nurv {

// The close dialog's choice of the amount.
using CloseAmountBasis = ClosePriceBasis;

struct CloseRentalDialogInput {
    std::vector<RentalRecord> items;
    Money plannedTotal;
    Money actualTotal;
    std::string paymentType;
    bool isPaid = false;
    Money clientDebt;
    Money refundedBefore;
};

struct CloseRentalDialogState {
    CloseAmountBasis amountBasis = CloseAmountBasis::planned;
    std::string amountText;
    std::string paymentType;
    std::string surchargePaymentType;
    std::string refundMethod;
    std::string depositAction;
    std::string depositReturnMethod = "cash";
    std::string depositForfeitReason;
    std::string debtReason;
    bool sendToDebt = false;
};

struct CloseRentalDialogResult {
    CloseAmountBasis amountBasis = CloseAmountBasis::planned;
    Money amount;
    std::string paymentType;
    std::optional<std::string> surchargePaymentType;
    std::optional<std::string> refundMethod;
    std::optional<std::string> depositAction;
    std::optional<std::string> depositForfeitReason;
    std::optional<std::string> depositReturnMethod;
    bool sendToDebt = false;
    std::optional<std::string> debtReason;
    Money oldDebtToCollect;
    bool operator==(const CloseRentalDialogResult&) const = default;
};

// Any item's payment status is "paid", "оплачен" or "оплачено".
bool hasPaidStatusWord(const std::vector<RentalRecord>& items);
// The groups' items and totals; the payment type from the first item's
// stored type (its Russian label), else the one of the shell's form; "Не
// указано" counts as none.
CloseRentalDialogInput closeRentalDialogInput(const std::vector<RentalCloseGroup>& groups, Money refundedBefore,
                                              Money clientDebt, const std::string& formPaymentType);
CloseRentalDialogState initCloseRentalDialog(const CloseRentalDialogInput& input);

// The amount field (readTypedAmount); none for a text that is no amount.
std::optional<Money> enteredCloseAmount(const CloseRentalDialogState& state);
// The refusal shown under the amount field (typedMoneyRefusal, or a negative
// amount); none when the amount reads.
std::optional<std::string> closeAmountRefusal(const CloseRentalDialogState& state);
// The one rule of a close's money, in whole kopecks: a planned amount above
// the charge by more than one kopeck is a refund, a charge above the planned
// amount by more than one kopeck a surcharge; a kopeck either way is neither.
// The dialog, the preparation of the close and each group's path use it.
std::int64_t closeRefundKopecks(Money planned, Money charge);
std::int64_t closeSurchargeKopecks(Money planned, Money charge);
// The dialog's refund and surcharge of a paid rental by that rule (0 unpaid).
Money closeRefundAmount(const CloseRentalDialogInput& input, const CloseRentalDialogState& state);
Money closeSurchargeAmount(const CloseRentalDialogInput& input, const CloseRentalDialogState& state);
// Choosing a basis: actual and planned put their total into the field.
void chooseCloseAmountBasis(const CloseRentalDialogInput& input, CloseRentalDialogState& state, CloseAmountBasis basis);
// Typing an amount selects "custom".
void typeCloseAmount(CloseRentalDialogState& state, const std::string& text);
// Turning the debt switch on clears the surcharge's payment type.
void setCloseSendToDebt(CloseRentalDialogState& state, bool on);

bool closeNeedsSurchargeMethod(const CloseRentalDialogInput& input, const CloseRentalDialogState& state);
bool closeNeedsRefundMethod(const CloseRentalDialogInput& input, const CloseRentalDialogState& state);
bool closeOffersDebt(const CloseRentalDialogInput& input, const CloseRentalDialogState& state);
// What keeps "Закрыть" disabled, the first failing check in the order the
// checks run; empty when the rental can be closed.
std::string closeRentalMissingText(const CloseRentalDialogInput& input, const CloseRentalDialogState& state);
bool canSubmitCloseRental(const CloseRentalDialogInput& input, const CloseRentalDialogState& state);
// The result, or none while "Закрыть" may not be pressed.
std::optional<CloseRentalDialogResult> submitCloseRental(const CloseRentalDialogInput& input,
                                                         const CloseRentalDialogState& state);

// The first item's client, or "Клиент не указан".
std::string closeRentalClientLine(const std::vector<RentalRecord>& items);
// Each bike name once, joined by "; ", or "Велосипеды не указаны".
std::string closeRentalBikesLine(const std::vector<RentalRecord>& items);

}  // namespace nurv

#pragma once
// The proof of a receipt against its command as far as cash payout
// adjudication goes: a receipt of another contract carries no adjudication
// reference, and an accepted rental.cash_payout_adjudicate.v3 carries
// exactly the reference and results the command predicts. Raises the
// ContractFormatError "adjudication_receipt_entities_invalid", or the
// format error of a reader it uses.

#include "commands/envelope/command_envelope.h"
#include "commands/wire/command_receipt.h"

namespace nurv {

inline constexpr const char* kAdjudicationReceiptEntitiesInvalid = "adjudication_receipt_entities_invalid";
inline constexpr const char* kCashPayoutAdjudicateContract = "rental.cash_payout_adjudicate.v3";

void checkAdjudicationReceiptEntities(const CommandEnvelope& command, const CommandReceipt& receipt);

}  // namespace nurv

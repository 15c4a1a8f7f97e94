#pragma once
// Recording a receipt found by a probe or returned by a submit: the
// receipt goes to the journal through the delivery outcomes; a receipt that
// contradicts the recorded history (other content under a recorded
// sequence, a sequence that does not rise, a less-defined state after a
// final one) moves the command to local attention instead.

#include "commands/delivery/command_delivery_records.h"
#include "commands/store/pilot_delivery_outcomes.h"
#include "commands/wire/command_receipt.h"

#include <QCoroTask>

namespace nurv {

inline constexpr const char* kReceiptHistoryMismatchCode = "receipt_history_identity_mismatch";

// True when recorded; false after the command was moved to attention
// ("receipt_history_identity_mismatch"). Other failures reach the caller.
QCoro::Task<bool> recordReceiptOrFlagAttention(PilotDeliveryOutcomes* outcomes, CommandDeliveryClaim claim,
                                               CommandReceipt receipt, bool retainLease);

}  // namespace nurv

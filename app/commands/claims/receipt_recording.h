#pragma once
// Recording a receipt found by a probe or returned by a submit: the
// receipt goes to the journal through the delivery outcomes or the
// delivery's transport; a receipt that contradicts the recorded history
// (other content under a recorded sequence, a sequence that does not rise,
// a less-defined state after a final one) moves the command to local
// attention instead. Also whether a receipt answers a stored command at
// all.

#include "commands/delivery/command_delivery_records.h"
#include "commands/store/pilot_delivery_outcomes.h"
#include "commands/wire/command_receipt.h"

#include <QCoroTask>

#include <string>

namespace nurv {

class V3CommandTransport;

inline constexpr const char* kReceiptHistoryMismatchCode = "receipt_history_identity_mismatch";

// The journal's three refusals that mean the receipt contradicts what was
// recorded before it.
bool isReceiptHistoryContradiction(const std::string& code);

// True when recorded; false after the command was moved to attention
// ("receipt_history_identity_mismatch"). Other failures reach the caller.
QCoro::Task<bool> recordReceiptOrFlagAttention(PilotDeliveryOutcomes* outcomes, CommandDeliveryClaim claim,
                                               CommandReceipt receipt, bool retainLease);

// The same over the transport's database, with its receipt version 2 flag;
// a retryable receipt is probed again after the transport's probe delay.
QCoro::Task<bool> recordReceiptOrFlagAttention(V3CommandTransport* transport, CommandDeliveryClaim claim,
                                               CommandReceipt receipt, bool retainLease);

// The receipt names the command's operation and its envelope_sha256, and
// its entities fit the command's envelope (an envelope that does not read,
// or entities that do not fit, answer false).
bool receiptMatchesCommand(const PilotCommandRecord& command, const CommandReceipt& receipt);

}  // namespace nurv

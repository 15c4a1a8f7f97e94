#pragma once
// The durable receipt journal: a receipt is appended to
// nurv_v3_receipt_events in one write transaction with the command's new
// state, after proving that the delivery claim is still the exact one the
// command was sent under, that the receipt belongs to the stored command
// and that it contradicts none of the receipts recorded before it. A
// settled receipt also drops the command's local projection rows; an
// applied close keeps its return overlays until its feed group is applied
// locally. Every refusal is a coded problem and leaves no change behind.

#include "commands/database/client_pilot_database.h"
#include "commands/delivery/command_delivery_records.h"
#include "commands/envelope/command_envelope.h"
#include "commands/wire/command_receipt.h"
#include "core/base/instant.h"
#include "core/base/json.h"

#include <QCoroTask>

#include <optional>

namespace nurv {

// Records `receiptJson` (the receipt object) for the claimed command.
// `nextProbeAt` is the next probe of a receipt that leads to one (now +
// 60 s when none is given). With `retainLease` only the event is appended
// and the command stays in flight under the same claim; that is allowed
// only for a retryable receipt that leads to a probe. An exact replay of a
// recorded event appends nothing and returns the recorded event.
QCoro::Task<StoredReceipt> recordCommandReceipt(ClientPilotDatabase* database, bool allowVersion2,
                                                CommandDeliveryClaim claim, std::optional<Instant> nextProbeAt,
                                                Json receiptJson, bool retainLease);

// Whether the feed group of an applied or duplicate close is already
// applied locally: a device's staged group mirrors the receipt's entities
// and that device's applied cursor has reached the receipt's cursor.
bool isCloseReceiptReconciled(SqliteDatabase& transaction, const CommandEnvelope& envelope,
                              const CommandReceipt& receipt);

}  // namespace nurv

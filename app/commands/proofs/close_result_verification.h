#pragma once
// Proofs of an accepted rental.close.v3 whose settlement keeps the agreed
// price: the client predicts every entity the server must produce, and the
// checks compare a receipt and a staged feed group with that prediction.
// Both read no storage and answer true or false for any mismatch; they
// raise only for a broken command: "Invalid rental.close.v3 payload" when
// its payload breaks the contract, and the coded problem "uuid_invalid"
// when an id used as a namespace is not a canonical UUID.

#include "commands/envelope/command_envelope.h"
#include "commands/wire/command_receipt.h"
#include "core/base/json.h"

#include <string>
#include <vector>

namespace nurv {

inline constexpr const char* kRentalSettlementEvidenceRefFormat = "nurv.rental_settlement_evidence_ref.v1";

// The receipt's authoritative entities are exactly those the close predicts.
bool closeReceiptMatchesCommand(const CommandEnvelope& command, const CommandReceipt& receipt);

// One device's group of staged rows (nurv_v3_change_staging rows as maps,
// in staging order) delivered the receipt's entities of this close.
bool stagedChangeGroupMatchesReceipt(const std::vector<Json>& rows, const CommandEnvelope& command,
                                     const CommandReceipt& receipt, const std::string& groupDeviceId);

}  // namespace nurv

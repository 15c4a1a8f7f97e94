#pragma once
// The feed group of a rental close committed on this device: recognised by
// its return overlays, verified against the stored close command and its
// latest definitive receipt (both re-verified before they are trusted), and
// used to release the overlays once the group is applied. All of it runs
// inside the caller's write transaction; failures are the store's coded
// problems and end that transaction.

#include "commands/envelope/command_envelope.h"
#include "commands/wire/command_receipt.h"
#include "core/base/json.h"
#include "core/sqlite/sqlite_database.h"

#include <optional>
#include <string>
#include <vector>

namespace nurv {

// A nurv_v3_commands row re-verified: digest, envelope, canonical text and
// the identity columns. The envelope when it is a rental.close.v3, else
// none; any failure is "rental_close_prior_command_invalid".
std::optional<CommandEnvelope> readStoredCloseCommand(const Json& commandRow);

// A nurv_v3_receipt_events row re-verified against its command; any failure
// is "rental_close_prior_command_invalid".
CommandReceipt readStoredCloseReceipt(const Json& receiptRow, const CommandEnvelope& command);

// True when the group (staged rows of one operation, in cursor order) is the
// verified feed of a local close; false when no return overlay concerns it;
// raises otherwise. A concerned group without a definitive accepted receipt
// is refused: it stops staging and application until the receipt is known.
bool verifyReturnFeedGroup(SqliteDatabase& db, const std::string& deviceId, const std::vector<Json>& group,
                           const std::string& organizationId);

// Splits the staging rows of a page into its groups and verifies each.
void verifyIncomingReturnFeedGroups(SqliteDatabase& db, const std::string& deviceId, const std::string& organizationId,
                                    const std::vector<Json>& rows);

// Deletes the return overlays of every applied group that verifies.
void releaseVerifiedReturnOverlays(SqliteDatabase& db, const std::string& deviceId,
                                   const std::vector<std::vector<Json>>& groups, const std::string& organizationId);

}  // namespace nurv

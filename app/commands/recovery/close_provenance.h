#pragma once
// The provenance of an active stored close: the runtime mutation audit
// written when it was committed on this device, and the offline grant that
// authorised it, both re-verified exactly.

#include "commands/binding/offline_actor_grant.h"
#include "commands/database/client_pilot_database.h"
#include "commands/envelope/command_envelope.h"
#include "core/base/json.h"
#include "core/sqlite/sqlite_database.h"

#include <optional>
#include <string>

namespace nurv {

// "runtime_mutation_audit_missing" without the operation's audit row;
// "runtime_mutation_audit_identity_mismatch" (its cause says what) when the
// row differs from the close or its timestamp is not exact.
void checkCloseRuntimeAudit(SqliteDatabase& transaction, const CommandEnvelope& envelope, const Json& commandRow);

// The last grant row whose metadata and sealed secret one scan verified,
// and its grant: closes of one grant verify its row once.
struct VerifiedGrantRows {
    std::optional<Json> row;
    OfflineActorGrant grant;
};

// "rental_close_recovery_grant_missing" without exactly one stored grant of
// the command's grant id, organization and device;
// "rental_close_recovery_grant_invalid" (with its cause) when its metadata,
// scope, times or rights do not cover the close's mode, or its secret is
// gone while `secretRequired` or without a clearing time; the secret check's
// "offline_grant_unprotectable" passes unchanged. A row equal to the one
// `verified` holds skips the checks of the row alone; a row that passes them
// with its secret becomes the one it holds.
void checkCloseGrantProvenance(SqliteDatabase& transaction, const ClientPilotDatabase& database,
                               const CommandEnvelope& envelope, const Json& commandRow, bool secretRequired,
                               VerifiedGrantRows* verified = nullptr);

}  // namespace nurv

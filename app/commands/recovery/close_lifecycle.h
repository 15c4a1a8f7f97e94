#pragma once
// What the latest durable receipt of a stored close says must still exist
// locally: its pending rental shadow, its return overlays, or neither.

#include "commands/envelope/command_envelope.h"
#include "core/base/json.h"
#include "core/sqlite/sqlite_database.h"

namespace nurv {

struct CloseLifecycleExpectation {
    bool shadowRetained = false;    // the pending shadow must exist exactly
    bool overlaysRetained = false;  // the overlays must exist exactly
    bool overlaysReleased = false;  // no overlay may remain

    bool operator==(const CloseLifecycleExpectation&) const = default;
};

// No receipt, or an open one (a retryable conflict, pending_external):
// shadow and overlays kept. Applied or duplicate: no shadow; overlays kept
// until the feed is reconciled, then gone. Rejected or a final conflict:
// neither. Refusals: "rental_close_replay_command_invalid" when the stored
// envelope is not the verified one, "rental_close_replay_receipt_invalid"
// when the receipt names another request hash, and the receipt reader's
// "rental_close_prior_command_invalid".
CloseLifecycleExpectation closeLifecycleExpectation(SqliteDatabase& transaction, const CommandEnvelope& envelope,
                                                    const Json& commandRow);
// The same once `stored` is the envelope readStoredCloseCommand read from
// commandRow: its identity holds, so the row is not parsed again.
CloseLifecycleExpectation storedCloseLifecycleExpectation(SqliteDatabase& transaction, const CommandEnvelope& stored,
                                                          const Json& commandRow);

}  // namespace nurv

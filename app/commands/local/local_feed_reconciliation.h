#pragma once
// Whether a stored command's authoritative feed has already been applied to
// the local projections (its complete staged group at the receipt's cursor,
// at or below the applied cursor, carrying the command's entity revision),
// and whether a club card command stands on a verified issue and consent
// chain of stored commands.

#include "commands/envelope/command_envelope.h"
#include "core/sqlite/sqlite_database.h"

#include <cstdint>
#include <map>
#include <set>
#include <string>
#include <vector>

namespace nurv {

// The reconciliation's statements: the applied and duplicate commands
// (organization, device) and one command's staged group (organization,
// device, operation id).
struct FeedReconciliationQueries {
    const char* appliedCommands;
    const char* stagedGroup;
};
const FeedReconciliationQueries& feedReconciliationQueries();

// The requested operation ids of the organization's and device's applied or
// duplicate commands whose feed is reconciled. Organization, device and every
// requested id must be canonical (the pilot problem "uuid_invalid").
// `verified` holds envelopes the caller already read and checked from the
// same rows, by operation id; the others are parsed from their rows.
std::set<std::string> reconciledOperationIds(SqliteDatabase& db, const std::string& deviceId,
                                             const std::vector<std::string>& operationIds,
                                             const std::string& organizationId,
                                             const std::map<std::string, const CommandEnvelope*>& verified = {});

bool isCommandFeedReconciled(SqliteDatabase& db, std::int64_t appliedCursor, const std::string& deviceId,
                             const CommandEnvelope& envelope, const std::string& organizationId,
                             std::int64_t receiptCursor);

// True for a card issue; for a card consent or activation, true when its
// issue (and consent) are stored commands of the same client and card issue
// with lower sequences and consecutive expected revisions; false otherwise.
bool isConsentChainVerified(const CommandEnvelope& envelope,
                            const std::map<std::string, const CommandEnvelope*>& envelopes,
                            const std::map<std::string, std::int64_t>& localSequences);

}  // namespace nurv

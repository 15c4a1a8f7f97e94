#pragma once
// Storing prefetched consent material in the immutable profile consent
// tables of the pilot database: one document row and its challenge rows,
// all or nothing. A row already stored must come back with the same
// content; storing the same material again writes nothing.

#include "commands/database/client_pilot_database.h"
#include "core/base/json.h"

#include <QCoroTask>

#include <string>
#include <vector>

namespace nurv {

// Before the database is opened: canonical ids ("uuid_invalid"), the
// document (its reader's texts, then the document rules), 1..100 challenges
// (ArgumentError "profile prefetch requires 1..100 challenges"), each
// challenge's reader, its binding ("profile_prefetch_context_mismatch") and
// claim, and distinct ids (ArgumentError "duplicate profile challenges").
// Then in one busy-retried transaction: the exact grant row
// ("profile_grant_unavailable"), its metadata allowing "consent.record.v3"
// with the challenges' authorization context and window
// ("profile_grant_context_mismatch"), the document row inserted or equal
// ("profile_document_identity_mismatch"), and each challenge row inserted
// or of the same digest ("profile_challenge_identity_mismatch").
QCoro::Task<void> storeProfileConsentChallenges(ClientPilotDatabase* database, std::vector<Json> challenges,
                                                std::string deviceId, Json document, std::string grantId,
                                                std::string organizationId);

}  // namespace nurv

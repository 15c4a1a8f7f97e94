#pragma once
// Secrets of queued legacy operations (the password of an account created
// offline): kept apart from the operation's payload, sealed by the data
// protector, put into the request only when the sender sends it and dropped
// once the operation is delivered or refused for good. The journal and the
// history read the payload alone and so never see them.

#include "core/base/json.h"

#include <string>

namespace nurv {

class DataProtector;
class SqliteDatabase;

// Stores the sealed value of one payload field of the operation, in the
// caller's transaction.
void storeLegacyOperationSecret(SqliteDatabase& tx, DataProtector& protector, const std::string& operationId,
                                const std::string& field, const std::string& plain);
// Puts the opened secrets of the operation into its payload object; false
// when a stored secret cannot be opened.
bool joinLegacyOperationSecrets(SqliteDatabase& db, DataProtector& protector, const std::string& operationId,
                                Json& payload);
bool hasLegacyOperationSecrets(SqliteDatabase& db, const std::string& operationId);
void dropLegacyOperationSecrets(SqliteDatabase& db, const std::string& operationId);

}  // namespace nurv

#pragma once
// The secrets of stored offline grants: when a grant may serve, how its
// protected secret is unprotected and checked against its metadata, and
// when the secret is cleared for good.
//
// A secret is cleared only on a definite refusal: a value without the
// protector's prefix, an empty secret, metadata that fails its digest or
// holds the secret, or bytes the protector refuses as damaged. A protector
// that cannot answer now (its key unreadable, the service down) keeps the
// secret, and that failure reaches the caller unchanged, so the grant's
// commands can be delivered once the protector works again.

#include "commands/database/client_pilot_database.h"
#include "core/base/json.h"
#include "core/enums/enums_sync.h"

#include <QCoroTask>

#include <exception>
#include <functional>
#include <optional>
#include <string>

namespace nurv {

inline constexpr const char* kOfflineGrantUnprotectableCode = "offline_grant_unprotectable";
inline constexpr const char* kOfflineGrantUnavailableCode = "offline_grant_unavailable";

// Runs the action with the grant's unprotected secret. Refusals:
// "uuid_invalid" for an id that is no canonical UUID, "offline_grant_unavailable"
// when no usable grant is stored, "offline_grant_unprotectable" (secret
// cleared) when the secret is refused; the action's failures pass on.
QCoro::Task<void> withOfflineGrantSecret(ClientPilotDatabase* database,
                                         std::function<QCoro::Task<void>(std::string)> action, std::string grantId);

// The grant row when it serves `mode` at the database clock's time, else
// nothing; clears the secret of a grant past accept_until and of one whose
// secret is refused (then the refusal is raised).
QCoro::Task<std::optional<Json>> selectUsableOfflineGrant(ClientPilotDatabase* database, Json grantRow,
                                                          CommandFactoryMode mode);

// Checks the protected secret and the metadata of a grant row; a refusal
// is "offline_grant_unprotectable" with the failure as its cause.
void verifyProtectedGrantSecret(const ClientPilotDatabase& database, const Json& grantRow);

// protected_secret to null and secret_cleared_at to now, in one update.
QCoro::Task<void> clearOfflineGrantSecret(ClientPilotDatabase* database, std::string grantId);

// Whether an unprotect failure is the protector's definite refusal of the
// value (damaged or foreign bytes, a malformed value) rather than a
// failure to answer now.
bool isDefiniteUnprotectRefusal(const std::exception_ptr& failure);

}  // namespace nurv

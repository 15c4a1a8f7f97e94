#include "commands/database/offline_grant_secrets.h"

#include "commands/database/pilot_caused_problem.h"
#include "commands/database/pilot_write_retry.h"
#include "commands/staging/pilot_coded_readers.h"
#include "core/base/errors.h"
#include "core/base/instant.h"
#include "core/crypto/digests.h"
#include "core/errors/errors_pilot.h"
#include "core/json/contract_timestamps.h"
#include "core/secrets/dpapi_protector.h"

#include <string_view>
#include <utility>

namespace nurv {

namespace {

constexpr std::string_view kGrantCorruptMessage = "Protected offline grant is corrupt or cannot be unprotected.";
constexpr std::string_view kGrantClearedMessage =
    "Protected offline grant was cleared because it cannot be unprotected.";

[[noreturn]] void raiseGrantProblem(std::string_view message, std::exception_ptr cause) {
    throw PilotCausedProblem(kOfflineGrantUnprotectableCode, std::string(message), std::move(cause));
}

[[noreturn]] void raiseGrantProblem(std::string_view message, const std::string& failure) {
    raiseGrantProblem(message, std::make_exception_ptr(FormatError(failure)));
}

std::optional<Instant> grantTime(const Json& row, const char* column) {
    if (!row.contains(column) || !row[column].is_string()) return std::nullopt;
    std::optional<Instant> instant = Instant::parseIso8601(row[column].get<std::string>());
    if (!instant || !instant->isUtc()) return std::nullopt;
    return instant;
}

// Unprotects a grant's secret; a definite refusal or an empty secret ends as
// the grant problem with `message`, any other failure passes on unchanged.
std::string unprotectGrantSecret(const ClientPilotDatabase& database, const std::string& value,
                                 std::string_view message) {
    std::string secret;
    try {
        secret = database.protector().unprotect(value);
    } catch (...) {
        std::exception_ptr failure = std::current_exception();
        if (!isDefiniteUnprotectRefusal(failure)) throw;
        raiseGrantProblem(message, failure);
    }
    if (secret.empty()) raiseGrantProblem(message, "Empty grant secret.");
    return secret;
}

std::string grantSecretText(const Json& row) {
    return row.contains("protected_secret") && row["protected_secret"].is_string()
               ? row["protected_secret"].get<std::string>()
               : std::string();
}

}  // namespace

bool isDefiniteUnprotectRefusal(const std::exception_ptr& failure) {
    try {
        std::rethrow_exception(failure);
    } catch (const FormatError&) {
        return true;
    } catch (const UnprotectRefusedError&) {
        // The protector's own word that the bytes fail its authentication;
        // its code is no guide (13 is also EACCES of an unreadable key).
        return true;
    } catch (...) {
        return false;
    }
}

void verifyProtectedGrantSecret(const ClientPilotDatabase& database, const Json& grantRow) {
    const Json& stored = grantRow.contains("protected_secret") ? grantRow["protected_secret"] : Json();
    if (!stored.is_string() || !stored.get<std::string>().starts_with(DpapiProtector::kPrefix)) {
        raiseGrantProblem(kGrantCorruptMessage, "Unprotected grant secret.");
    }
    const std::string secret = unprotectGrantSecret(database, stored.get<std::string>(), kGrantCorruptMessage);
    const Json& metadata = grantRow.contains("metadata_json") ? grantRow["metadata_json"] : Json();
    const Json& digest = grantRow.contains("metadata_sha256") ? grantRow["metadata_sha256"] : Json();
    if (!metadata.is_string() || !digest.is_string() ||
        sha256HexOfText(metadata.get<std::string>()) != digest.get<std::string>() ||
        metadata.get<std::string>().find(secret) != std::string::npos) {
        raiseGrantProblem(kGrantCorruptMessage, "Grant metadata integrity failure.");
    }
}

QCoro::Task<void> clearOfflineGrantSecret(ClientPilotDatabase* database, std::string grantId) {
    std::shared_ptr<SqliteDatabase> connection = co_await database->openClientPilotDatabaseShared();
    const std::string clearedAt = formatUtcIsoTimestamp(database->now());
    auto clear = [grantId, clearedAt](SqliteDatabase& db) {
        db.execute(
            "UPDATE nurv_v3_offline_grants SET protected_secret = NULL, secret_cleared_at = ? WHERE grant_id = ?",
            {clearedAt, grantId});
    };
    co_await retrySqliteWriteOnBusy(connection, &database->clock(), clear);
}

QCoro::Task<std::optional<Json>> selectUsableOfflineGrant(ClientPilotDatabase* database, Json grantRow,
                                                          CommandFactoryMode mode) {
    const Instant now = database->now();
    const std::string grantId = grantRow.contains("grant_id") && grantRow["grant_id"].is_string()
                                    ? grantRow["grant_id"].get<std::string>()
                                    : std::string();
    const std::optional<Instant> acceptUntil = grantTime(grantRow, "accept_until");
    const std::optional<Instant> notBefore = grantTime(grantRow, "not_before");
    const std::optional<Instant> expiresAt = grantTime(grantRow, "expires_at");
    if (!acceptUntil || !notBefore || !expiresAt) co_return std::nullopt;
    if (now.microsSinceEpoch() >= acceptUntil->microsSinceEpoch()) {
        co_await clearOfflineGrantSecret(database, grantId);
        co_return std::nullopt;
    }
    if (now.microsSinceEpoch() < notBefore->microsSinceEpoch()) co_return std::nullopt;
    if (mode == CommandFactoryMode::createCommand && now.microsSinceEpoch() >= expiresAt->microsSinceEpoch()) {
        co_return std::nullopt;
    }
    if (!grantRow["protected_secret"].is_string()) co_return std::nullopt;
    std::exception_ptr refusal;
    try {
        verifyProtectedGrantSecret(*database, grantRow);
    } catch (const NurvV3PilotDatabaseException&) {
        refusal = std::current_exception();
    }
    if (refusal) {
        co_await clearOfflineGrantSecret(database, grantId);
        std::rethrow_exception(refusal);
    }
    co_return grantRow;
}

QCoro::Task<void> withOfflineGrantSecret(ClientPilotDatabase* database,
                                         std::function<QCoro::Task<void>(std::string)> action, std::string grantId) {
    const std::string id = requireCanonicalUuid(Json(grantId), "grantId");
    std::shared_ptr<SqliteDatabase> connection = co_await database->openClientPilotDatabaseShared();
    const std::optional<Json> row =
        connection->queryOne("SELECT * FROM nurv_v3_offline_grants WHERE grant_id = ? LIMIT 1", {id});
    std::optional<Json> usable;
    if (row) usable = co_await selectUsableOfflineGrant(database, *row, CommandFactoryMode::drainExistingCommand);
    if (!usable)
        throw NurvV3PilotDatabaseException(kOfflineGrantUnavailableCode, std::string(kOfflineGrantUnavailableMessage));
    std::string secret;
    std::exception_ptr refusal;
    try {
        secret = unprotectGrantSecret(*database, grantSecretText(*usable), kGrantClearedMessage);
    } catch (const NurvV3PilotDatabaseException&) {
        refusal = std::current_exception();
    }
    if (refusal) {
        co_await clearOfflineGrantSecret(database, id);
        std::rethrow_exception(refusal);
    }
    co_await action(std::move(secret));
}

}  // namespace nurv

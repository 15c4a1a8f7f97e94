/*
 * Guards directory and feed writes by comparing the caller's login generation with the one stored
 * in nurv_v3_meta. The stored text is parsed strictly, and a missing, malformed or different value
 * refuses the write by throwing. The comparison holds only for the transaction it runs in, so each
 * writing transaction has to repeat it.
 */
#include "commands/database/pilot_login_generation.h"

#include "commands/fields/pilot_problem.h"
#include "core/base/errors.h"

#include <string_view>

namespace nurv {

namespace {

// Digits only, no leading zero, at most 2147483647.
std::optional<std::int64_t> loginGenerationCanonical(std::string_view text) {
    // Ten digits always fit into 64 bits, so the loop cannot overflow; 2147483648 passes it and
    // fails the range check after it. Refusing a leading zero also refuses "0", which makes 1 the
    // lowest value.
    if (text.empty() || text.size() > 10 || text.front() == '0') return std::nullopt;
    std::int64_t value = 0;
    for (const char c : text) {
        if (c < '0' || c > '9') return std::nullopt;
        value = value * 10 + (c - '0');
    }
    if (value > 2147483647) return std::nullopt;
    return value;
}

}  // namespace

std::int64_t readDirectoryLoginGeneration(SqliteDatabase& db) {
    const std::optional<Json> row =
        db.queryOne("SELECT value FROM nurv_v3_meta WHERE key = ?", {kDirectoryLoginGenerationKey});
    if (!row) raisePilotProblem("directory_login_generation_missing", "Tenant directory login generation is missing.");
    const Json& value = row->at("value");
    // A value that is not a string becomes empty text and is thus reported as corrupt.
    const std::string text = value.is_string() ? value.get<std::string>() : std::string();
    const std::optional<std::int64_t> generation = loginGenerationCanonical(text);
    if (!generation)
        raisePilotProblem("directory_login_generation_corrupt", "Tenant directory login generation is invalid.");
    return *generation;
}

void requireDirectoryLoginGeneration(SqliteDatabase& db, const std::string& organizationId, const std::string& deviceId,
                                     std::optional<std::int64_t> localLoginGeneration) {
    // A caller without a generation is let through only until the first directory scope exists for
    // this organization and device.
    if (!localLoginGeneration) {
        const bool scoped = db.queryOne(
                                  "SELECT 1 FROM nurv_v3_directory_scopes WHERE organization_id = ? AND "
                                  "device_id = ? LIMIT 1",
                                  {organizationId, deviceId})
                                .has_value();
        if (scoped)
            raisePilotProblem("directory_login_generation_required",
                              "Tenant directory state requires its durable login generation.");
        return;
    }
    if (*localLoginGeneration < 1) throw ArgumentError("localLoginGeneration must be at least 1.");
    if (readDirectoryLoginGeneration(db) != *localLoginGeneration)
        raisePilotProblem("directory_login_generation_stale",
                          "Only the latest durable login may mutate tenant directory state.");
}

}  // namespace nurv

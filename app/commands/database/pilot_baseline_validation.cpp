#include "commands/database/pilot_baseline_validation.h"

#include "commands/database/pilot_caused_problem.h"
#include "commands/directory/client_directory_record.h"
#include "commands/staging/pilot_coded_readers.h"
#include "core/base/errors.h"
#include "core/base/instant.h"
#include "core/crypto/digests.h"
#include "core/json/canonical_json.h"
#include "core/json/contract_timestamps.h"

#include <algorithm>
#include <optional>
#include <string>

namespace nurv {

namespace {

bool baselineIsLowerHex64(const Json& value) {
    if (!value.is_string()) return false;
    const std::string& text = value.get_ref<const std::string&>();
    return text.size() == 64 && std::all_of(text.begin(), text.end(),
                                            [](char c) { return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f'); });
}

bool baselineIntegerEquals(const Json& value, std::int64_t expected) {
    return value.is_number_integer() && value.get<std::int64_t>() == expected;
}

void requireBaselineRowConsistent(const Json& row) {
    for (const char* column :
         {"baseline_json", "baseline_sha256", "semantic_sha256", "cache_payload_json", "directory_payload_sha256"}) {
        if (!row[column].is_string()) throw FormatError("Mutation baseline row mismatch.");
    }
    bool valid = baselineIsLowerHex64(row["baseline_sha256"]) && baselineIsLowerHex64(row["semantic_sha256"]) &&
                 baselineIsLowerHex64(row["directory_payload_sha256"]) &&
                 sha256HexOfText(row["baseline_json"].get<std::string>()) == row["baseline_sha256"] &&
                 sha256HexOfText(row["cache_payload_json"].get<std::string>()) == row["directory_payload_sha256"] &&
                 row["cache_payload_sha256"] == row["directory_payload_sha256"];
    valid = valid && row["publication_snapshot_id"] == row["snapshot_id"] &&
            row["publication_published_cursor"] == row["published_cursor"] &&
            row["publication_local_login_generation"] == row["local_login_generation"] &&
            row["publication_authority_sha256"] == row["authority_sha256"];
    const Json& published = row["published_cursor"];
    valid = valid && published.is_number_integer();
    if (valid) {
        const std::int64_t cursor = published.get<std::int64_t>();
        for (const char* column : {"server_head_cursor", "delivered_cursor", "applied_cursor", "ack_cursor"}) {
            valid = valid && baselineIntegerEquals(row[column], cursor);
        }
        const Json& source = row["cache_source_cursor"];
        valid = valid && source.is_number_integer() && row["scope_snapshot_cursor"].is_number_integer() &&
                source.get<std::int64_t>() >= row["scope_snapshot_cursor"].get<std::int64_t>() &&
                source.get<std::int64_t>() <= cursor;
    }
    valid = valid && baselineIntegerEquals(row["cache_tombstone"], 0);
    if (!valid) throw FormatError("Mutation baseline row mismatch.");
}

ClientMutationPreconditions requireBaselineDocumentMatches(const Json& row, const std::string& organizationId,
                                                           const std::string& clientId) {
    const ClientMutationPreconditions document =
        parseClientMutationPreconditions(decodeStoredCanonicalJsonObject(row["baseline_json"].get<std::string>()));
    Json semantic = clientMutationPreconditionsToJson(document);
    semantic.erase("server_time");
    const bool valid = sha256HexOfText(encodeCanonicalJson(semantic)) == row["semantic_sha256"] &&
                       document.organizationId == organizationId && document.clientId == clientId &&
                       baselineIntegerEquals(row["published_cursor"], document.observedHeadCursor) &&
                       baselineIntegerEquals(row["client_revision"], document.clientRevision) &&
                       baselineIntegerEquals(row["club_card_revision"], document.clubCard.revision) &&
                       baselineIntegerEquals(row["blacklist_revision"], document.blacklist.revision) &&
                       document.blacklist.isBlacklisted == baselineIntegerEquals(row["blacklist_is_blacklisted"], 1) &&
                       row["server_time"] == formatUtcIsoTimestamp(document.serverTime);
    if (!valid) throw FormatError("Mutation baseline payload mismatch.");
    return document;
}

void requireBaselineStoredAt(const Json& value) {
    std::optional<Instant> instant;
    if (value.is_string()) instant = Instant::parseIso8601(value.get<std::string>());
    if (!instant || formatUtcIsoTimestamp(*instant) != value.get<std::string>()) {
        throw FormatError("Mutation baseline stored_at invalid.");
    }
}

}  // namespace

void validateClientMutationBaselineRow(const Json& row) {
    const std::string organizationId = requireCanonicalUuid(row["organization_id"], "organizationId");
    const std::string clientId = requireCanonicalUuid(row["client_id"], "clientId");
    requireCanonicalUuid(row["device_id"], "deviceId");
    try {
        requireBaselineRowConsistent(row);
        const ClientMutationPreconditions document = requireBaselineDocumentMatches(row, organizationId, clientId);
        const ClientDirectoryRecord record =
            parseClientDirectoryRecord(decodeStoredCanonicalJsonObject(row["cache_payload_json"].get<std::string>()));
        if (!row["cache_revision"].is_number_integer()) throw FormatError("Mutation baseline row mismatch.");
        checkBaselineMatchesDirectory(clientId, record, row["cache_revision"].get<std::int64_t>(), organizationId,
                                      document);
        requireBaselineStoredAt(row["stored_at"]);
    } catch (const NurvV3PilotDatabaseException&) {
        throw;
    } catch (const std::exception&) {
        throw PilotCausedProblem("client_mutation_baseline_corrupt",
                                 "Durable client mutation baseline failed validation.", std::current_exception());
    }
}

}  // namespace nurv

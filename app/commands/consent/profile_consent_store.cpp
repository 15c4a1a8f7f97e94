/*
 * Writes one consent document and its batch of challenges to the pilot database. All input is read
 * and compared before the database is opened; the write step then checks the stored grant, adds
 * the document if it is new and adds the challenges not yet present. Rows already there are not
 * updated: an identical one is accepted and a differing one is refused, so the same batch can be
 * stored again. Signatures are not verified here, so callers must confirm the challenges first.
 */
#include "commands/consent/profile_consent_store.h"

#include "commands/binding/profile_consent_capability.h"
#include "commands/consent/consent_records.h"
#include "commands/database/pilot_write_retry.h"
#include "commands/fields/pilot_problem.h"
#include "commands/staging/pilot_coded_readers.h"
#include "core/base/errors.h"
#include "core/json/contract_timestamps.h"

#include <algorithm>
#include <optional>
#include <set>

namespace nurv {

namespace {

constexpr std::size_t kProfileStoreMaxChallenges = 100;

// Marked noreturn so that the code after a refusal may use the optionals and pointers it has just
// tested.
[[noreturn]] void refuseProfileGrantContext() {
    raisePilotProblem("profile_grant_context_mismatch", "Profile grant context mismatch.");
}

// A missing member and one that is not text both give nothing, which the caller turns into the
// grant refusal.
std::optional<Instant> profileStoreMetadataTime(const Json& metadata, std::string_view name) {
    const Json* member = findMember(metadata, name);
    if (member == nullptr || !member->is_string()) return std::nullopt;
    return Instant::parseIso8601(member->get_ref<const std::string&>());
}

// The grant's metadata must allow consent records for exactly these
// challenges: their authorization context and a window inside the grant's.
void checkProfileGrantMetadata(const std::string& metadataJson, const std::vector<ConsentChallenge>& challenges,
                               const std::vector<ConsentChallengeClaim>& claims) {
    const std::optional<Json> metadata = tryParseJson(metadataJson);
    if (!metadata || !metadata->is_object()) refuseProfileGrantContext();
    const Json* kinds = findMember(*metadata, "allowed_command_kinds");
    // The kind must be an array element equal to this exact text; a grant without it cannot
    // receive consent challenges.
    if (kinds == nullptr || !kinds->is_array() ||
        std::find(kinds->begin(), kinds->end(), Json("consent.record.v3")) == kinds->end()) {
        refuseProfileGrantContext();
    }
    const Json* context = findMember(*metadata, "authorization_context_sha256");
    const std::optional<Instant> notBefore = profileStoreMetadataTime(*metadata, "not_before");
    const std::optional<Instant> expiresAt = profileStoreMetadataTime(*metadata, "expires_at");
    if (context == nullptr || !context->is_string() || !notBefore || !expiresAt) refuseProfileGrantContext();
    for (const ConsentChallenge& challenge : challenges) {
        if (challenge.authorizationContextSha256 != context->get_ref<const std::string&>()) refuseProfileGrantContext();
    }
    for (const ConsentChallengeClaim& claim : claims) {
        // Both ends must lie within the grant, and equal ends pass. For a grant from 08:00 to
        // 18:00, a challenge from 17:58 to 18:03 is refused although it starts inside.
        if (claim.issuedAt < *notBefore || claim.expiresAt > *expiresAt) refuseProfileGrantContext();
    }
}

// Organization, document id and version together identify a document. The first call inserts it;
// later calls change nothing, so stored_at keeps the time of the first insert. New wording
// therefore needs a new version.
void storeProfileDocumentRow(SqliteDatabase& db, const std::string& organizationId, const ConsentDocument& document,
                             const std::string& storedAt) {
    const std::optional<Json> row = db.queryOne(
        "SELECT document_id, version, text, text_sha256 FROM nurv_v3_profile_documents "
        "WHERE organization_id = ? AND document_id = ? AND version = ?",
        {organizationId, document.documentId, document.version});
    if (!row) {
        db.execute(
            "INSERT INTO nurv_v3_profile_documents (organization_id, document_id, version, text, text_sha256, "
            "stored_at) VALUES (?, ?, ?, ?, ?, ?)",
            {organizationId, document.documentId, document.version, document.text, document.textSha256, storedAt});
        return;
    }
    const bool same = row->at("document_id") == document.documentId && row->at("version") == document.version &&
                      row->at("text") == document.text && row->at("text_sha256") == document.textSha256;
    if (!same) raisePilotProblem("profile_document_identity_mismatch", "Profile document identity cannot change.");
}

}  // namespace

QCoro::Task<void> storeProfileConsentChallenges(ClientPilotDatabase* database, std::vector<Json> challenges,
                                                std::string deviceId, Json document, std::string grantId,
                                                std::string organizationId) {
    const std::string organization = requireCanonicalUuid(Json(organizationId), "organizationId");
    const std::string device = requireCanonicalUuid(Json(deviceId), "deviceId");
    const std::string grant = requireCanonicalUuid(Json(grantId), "offlineActorGrantId");
    // The result is not used; this call matters for what it refuses. The values compared and
    // stored come from the next reader.
    readConsentDocument(document);
    const ConsentDocument checked = readProfileConsentDocument(document);
    if (challenges.empty() || challenges.size() > kProfileStoreMaxChallenges)
        throw ArgumentError("profile prefetch requires 1..100 challenges");
    std::vector<ConsentChallenge> read;
    std::vector<ConsentChallengeClaim> claims;
    // Each object is read twice: as a challenge for its token and authorization context, and as a
    // claim for the canonical text and digest that are stored. The two lists stay in the same
    // order.
    for (const Json& object : challenges) {
        ConsentChallenge challenge = readConsentChallenge(object);
        const bool bound =
            challenge.token.starts_with(std::string(kProfileChallengeTokenPrefix) + challenge.challengeId + ".") &&
            challenge.organizationId == organization && challenge.deviceId == device &&
            challenge.offlineActorGrantId == grant && challenge.consentDocumentId == checked.documentId &&
            challenge.consentVersion == checked.version && challenge.consentTextSha256 == checked.textSha256;
        if (!bound) raisePilotProblem("profile_prefetch_context_mismatch", "Profile prefetch context mismatch.");
        claims.push_back(readConsentChallengeClaim(object));
        read.push_back(std::move(challenge));
    }
    // Without this check, the second of two identical challenges would find the row of the first
    // and be skipped, leaving fewer stored than were passed in.
    std::set<std::string> ids;
    for (const ConsentChallengeClaim& claim : claims) {
        if (!ids.insert(claim.challengeId).second) throw ArgumentError("duplicate profile challenges");
    }

    std::shared_ptr<SqliteDatabase> connection = co_await database->openClientPilotDatabaseShared();
    // Taken once outside the write step, so the document and all new challenges carry the same
    // time, even when the write is repeated.
    const std::string storedAt = formatUtcIsoTimestamp(database->now());
    // This may run more than once when the database is busy, so it must not move from or change
    // what it captures. The references stay valid because the coroutine awaits the retry before it
    // ends.
    auto write = [&](SqliteDatabase& db) {
        // The grant is read inside the write step, so a repeated attempt judges the grant as it is
        // then, not as it was at the first try.
        const std::vector<Json> grants = db.query(
            "SELECT metadata_json FROM nurv_v3_offline_grants "
            "WHERE grant_id = ? AND organization_id = ? AND device_id = ?",
            {grant, organization, device});
        if (grants.size() != 1) raisePilotProblem("profile_grant_unavailable", "Exact profile grant missing.");
        const Json& metadata = grants.front().at("metadata_json");
        // Metadata that is not text is passed on as empty text, which is no JSON object and so
        // ends in the grant refusal.
        checkProfileGrantMetadata(metadata.is_string() ? metadata.get<std::string>() : std::string(), read, claims);
        storeProfileDocumentRow(db, organization, checked, storedAt);
        for (const ConsentChallengeClaim& claim : claims) {
            // The lookup uses the challenge id alone, so an id already stored for another
            // organization or device is found as well. Equal digests mean the same canonical
            // challenge, and the existing row is kept.
            const std::optional<Json> stored = db.queryOne(
                "SELECT challenge_sha256 FROM nurv_v3_profile_challenges WHERE challenge_id = ?", {claim.challengeId});
            if (stored) {
                if (stored->at("challenge_sha256") != claim.challengeSha256) {
                    raisePilotProblem("profile_challenge_identity_mismatch",
                                      "Profile challenge identity cannot change.");
                }
                continue;
            }
            // The times are written with six fraction digits, so comparing them as text gives time
            // order: 10:00:05.000000Z sorts before 10:00:05.250000Z, while a plain 10:00:05Z would
            // sort after it.
            db.execute(
                "INSERT INTO nurv_v3_profile_challenges (challenge_id, organization_id, device_id, grant_id, "
                "document_id, version, challenge_json, challenge_sha256, issued_at, expires_at, stored_at) "
                "VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)",
                {claim.challengeId, organization, device, grant, checked.documentId, checked.version,
                 claim.challengeJson, claim.challengeSha256, storedChallengeTimeText(claim.issuedAt),
                 storedChallengeTimeText(claim.expiresAt), storedAt});
        }
    };
    // The connection is handed over here and must not be used afterwards in this coroutine.
    co_await retrySqliteWriteOnBusy(std::move(connection), &database->clock(), write);
}

}  // namespace nurv

/*
 * Decides from stored rows whether the result of a command has come back through the change feed,
 * and whether a consent or activation rests on a properly ordered chain of earlier commands. For
 * the feed, reconciledOperationIds picks the candidates and isCommandFeedReconciled checks each
 * one's staged group, then the cursors, then the entity the contract should have changed. Consent
 * evidence and card activation are also compared with the cached payload. The chain check uses no
 * database; it works on the envelope and sequence maps the caller passes in. A mismatch in the
 * evidence is an answer of false and not an error.
 */
#include "commands/local/local_feed_reconciliation.h"

#include "commands/contracts/client_contracts.h"
#include "commands/local/local_state_fields.h"
#include "commands/staging/pilot_coded_readers.h"
#include "core/base/errors.h"

#include <algorithm>
#include <optional>

namespace nurv {

namespace {

// The organization's and device's applied and duplicate commands with their
// latest receipt cursor and the device's applied cursor.
const char* const kReconcileCommandsSql =
    "SELECT c.operation_id, c.envelope_json, "
    "(SELECT r.server_change_cursor FROM nurv_v3_receipt_events r WHERE r.operation_id = c.operation_id "
    "ORDER BY r.receipt_sequence DESC LIMIT 1) AS latest_server_change_cursor, "
    "s.applied_cursor AS local_applied_cursor FROM nurv_v3_commands c "
    "LEFT JOIN nurv_v3_cursor_state s ON s.organization_id = c.organization_id AND s.device_id = c.device_id "
    "WHERE c.organization_id = ? AND c.device_id = ? AND c.status IN ('applied', 'duplicate') "
    "ORDER BY c.local_sequence";
// One command's staged feed group.
const char* const kReconcileGroupSql =
    "SELECT cursor, source_kind, source_command_id, change_index, change_count, group_terminal, entity_type, "
    "entity_id, revision FROM nurv_v3_change_staging WHERE organization_id = ? AND device_id = ? AND "
    "operation_id = ? ORDER BY change_index";

// Returns a pointer into the JSON itself, so it must not outlive the object; a value that is not a
// string gives null.
const std::string* reconcileText(const Json& object, std::string_view key) {
    const Json& value = localMember(object, key);
    return value.is_string() ? &value.get_ref<const std::string&>() : nullptr;
}

// A value that is not an integer becomes -1, which cannot equal a row count, a position or a
// terminal flag, so bad rows fail the comparisons without a special case.
std::int64_t reconcileInteger(const Json& row, std::string_view key) {
    const Json& value = localMember(row, key);
    return value.is_number_integer() ? value.get<std::int64_t>() : -1;
}

// The cached entity, when it exists, is no tombstone and its payload passes
// its digest; its row with the decoded payload.
std::optional<Json> reconcileCachedPayload(SqliteDatabase& db, const std::string& organizationId,
                                           const std::string& entityType, const std::string& entityId, Json* row) {
    const std::optional<Json> found = db.queryOne(
        "SELECT revision, payload_json, payload_sha256, tombstone, source_cursor, source_operation_id "
        "FROM nurv_v3_entity_cache WHERE organization_id = ? AND entity_type = ? AND entity_id = ?",
        {organizationId, entityType, entityId});
    // The tombstone must be exactly 0; a null or any other value counts as no usable entity.
    if (!found || localMember(*found, "tombstone") != 0) return std::nullopt;
    const std::string* text = reconcileText(*found, "payload_json");
    const std::string* digest = reconcileText(*found, "payload_sha256");
    // The digest is checked on the stored text, before parsing, since parsing would lose its exact
    // form.
    if (!text || !digest || !localDigestMatches(*text, *digest)) return std::nullopt;
    // Parsing without exceptions gives a discarded value on bad JSON, which the object test below
    // turns into nullopt.
    Json payload = Json::parse(*text, nullptr, false);
    if (!payload.is_object()) return std::nullopt;
    // Written only on success, so a caller must test the result before it relies on `row`.
    if (row) *row = *found;
    return payload;
}

// Compares the parsed times, not their JSON text.
bool reconcileSameInstant(const Json& left, const Json& right) {
    return readEvidenceUtcTimestamp(left) == readEvidenceUtcTimestamp(right);
}

// Checks consent.record.v3 in two stages: the staged group must hold one evidence change for this
// consent, and the cached evidence must come from that change and repeat what the command stated.
bool reconcileConsentEvidence(SqliteDatabase& db, const std::vector<Json>& group, const CommandEnvelope& envelope,
                              const std::string& organizationId) {
    const Json& payload = envelope.payload();
    const std::string* consentId = reconcileText(payload, "consent_id");
    if (!consentId) return false;
    const Json* evidenceRow = nullptr;
    int evidenceRows = 0;
    // The pointer ends on the last evidence row, which is why the count is kept as well: it is
    // used only when there was exactly one.
    for (const Json& row : group) {
        if (localMember(row, "entity_type") != "client_profile_consent_evidence_v1") continue;
        ++evidenceRows;
        evidenceRow = &row;
    }
    // The count is tested first, which also keeps a null evidenceRow from being dereferenced.
    // Evidence is accepted at revision 1 only.
    if (evidenceRows != 1 || localMember(*evidenceRow, "entity_id") != *consentId ||
        reconcileInteger(*evidenceRow, "revision") != 1) {
        return false;
    }
    Json cached;
    const std::optional<Json> evidence =
        reconcileCachedPayload(db, organizationId, "client_profile_consent_evidence_v1", *consentId, &cached);
    // Ties the cached copy to this operation and to the cursor of the staged row, so evidence with
    // the same id from another command or change does not count.
    if (!evidence || localMember(cached, "source_operation_id") != envelope.operationId() ||
        localMember(cached, "source_cursor") != localMember(*evidenceRow, "cursor")) {
        return false;
    }
    try {
        // Called for its validation alone; the result is dropped, and a FormatError from it ends
        // in the catch below.
        static_cast<void>(readProfileConsentEvidence(*evidence, *consentId, 1));
        for (const char* key : {"consent_document_id", "consent_version", "consent_text_sha256", "confirmation_method",
                                "evidence_sha256"}) {
            // Compared as JSON values, so a difference in type counts as a mismatch too.
            if (localMember(*evidence, key) != localMember(payload, key)) return false;
        }
        // Two separate times: the confirmation is held against the payload, the occurrence against
        // the envelope.
        return reconcileSameInstant(localMember(*evidence, "confirmed_at"), localMember(payload, "confirmed_at")) &&
               readEvidenceUtcTimestamp(localMember(*evidence, "occurred_at")) == envelope.occurredAt();
    } catch (const FormatError&) {
        // Only a format error means "not reconciled"; a database error passes through to the
        // caller.
        return false;
    }
}

// The entity type a contract's feed carries its result under; empty for a
// contract that has none.
std::string reconcileEntityType(const std::string& contract) {
    // Card issue, consent and activation share one entity type because all three move the same
    // club card projection forward. The evidence contract consent.record.v3 is not mapped here, as
    // the caller handles it before asking.
    if (contract == "rental.create.v3") return "rentals";
    if (contract == "client.create.v3" || contract == "client.update.v3") return "clients";
    if (contract == "club_card.issue.v2" || contract == "consent.record.v2" || contract == "club_card.activate.v2")
        return "client_club_card_projections";
    if (contract == "client.blacklist.set.v1" || contract == "client.blacklist.clear.v1")
        return "client_blacklist_projections";
    return {};
}

// The staged change shows only that the card moved; this looks at the cached card to see that it
// was activated by this very command.
bool reconcileActivation(SqliteDatabase& db, const CommandEnvelope& envelope, const std::string& organizationId,
                         const std::string& clientId, std::int64_t resulting) {
    Json cached;
    const std::optional<Json> card =
        reconcileCachedPayload(db, organizationId, "client_club_card_projections", clientId, &cached);
    // A later revision is allowed: with a resulting revision of 3, a cached 2 fails while a 5
    // passes, provided the card still names this issue, consent and activation.
    if (!card || reconcileInteger(cached, "revision") < resulting) return false;
    const Json& payload = envelope.payload();
    return localMember(*card, "status") == "active_verified" &&
           localMember(*card, "current_issue_id") == localMember(payload, "card_issue_id") &&
           localMember(*card, "consent_id") == localMember(payload, "consent_id") &&
           localMember(*card, "activation_id") == envelope.operationId();
}

// Null means the dependency is not among the commands given, which the chain checks treat as a
// broken chain.
const CommandEnvelope* chainEnvelope(const std::map<std::string, const CommandEnvelope*>& envelopes,
                                     const std::string& operationId) {
    const auto found = envelopes.find(operationId);
    return found == envelopes.end() ? nullptr : found->second;
}

// An absent sequence stays distinct from any number, so a command of unknown position cannot pass
// an order test.
std::optional<std::int64_t> chainSequence(const std::map<std::string, std::int64_t>& sequences,
                                          const std::string& operationId) {
    const auto found = sequences.find(operationId);
    if (found == sequences.end()) return std::nullopt;
    return found->second;
}

// The command is of `contract`, the client and the card issue.
bool chainSameCard(const CommandEnvelope& command, const char* contract, const std::string& clientId,
                   const std::string& cardIssueId) {
    // Both client and card issue must match, so a command for another card of the same client is
    // not taken as part of the chain.
    return command.contract() == contract && localMember(command.payload(), "client_id") == clientId &&
           localMember(command.payload(), "card_issue_id") == cardIssueId;
}

// The one card issue among the dependencies, when exactly one is stored.
const CommandEnvelope* chainOneIssue(const CommandEnvelope& command,
                                     const std::map<std::string, const CommandEnvelope*>& envelopes,
                                     const std::string& clientId, const std::string& cardIssueId) {
    // Dependencies that are not stored or concern something else are passed over. Two matching
    // issues give null, because it would be unclear which one the chain rests on.
    const CommandEnvelope* issue = nullptr;
    int issues = 0;
    for (const std::string& dependency : command.dependencies()) {
        const CommandEnvelope* stored = chainEnvelope(envelopes, dependency);
        if (stored && chainSameCard(*stored, "club_card.issue.v2", clientId, cardIssueId)) {
            ++issues;
            issue = stored;
        }
    }
    return issues == 1 ? issue : nullptr;
}

}  // namespace

const FeedReconciliationQueries& feedReconciliationQueries() {
    static const FeedReconciliationQueries queries{kReconcileCommandsSql, kReconcileGroupSql};
    return queries;
}

std::set<std::string> reconciledOperationIds(SqliteDatabase& db, const std::string& deviceId,
                                             const std::vector<std::string>& operationIds,
                                             const std::string& organizationId,
                                             const std::map<std::string, const CommandEnvelope*>& verified) {
    // Both scope ids are checked even when no operation is requested, as the empty test comes
    // later.
    const std::string organization = requireCanonicalUuid(organizationId, "organizationId");
    const std::string device = requireCanonicalUuid(deviceId, "deviceId");
    std::set<std::string> requested;
    // The set drops repeated ids and gives the row loop a quick lookup.
    for (const std::string& id : operationIds) requested.insert(requireCanonicalUuid(id, "operationId"));
    std::set<std::string> reconciled;
    if (requested.empty()) return reconciled;
    const std::vector<Json> rows = db.query(kReconcileCommandsSql, {organization, device});
    for (const Json& row : rows) {
        const Json& id = localMember(row, "operation_id");
        const Json& receiptCursor = localMember(row, "latest_server_change_cursor");
        const Json& appliedCursor = localMember(row, "local_applied_cursor");
        // Both cursors come from optional rows and are null when no receipt or cursor state
        // exists. Such a command cannot be reconciled yet and is skipped without an error.
        if (!id.is_string() || !requested.count(id.get<std::string>()) || !receiptCursor.is_number_integer() ||
            !appliedCursor.is_number_integer()) {
            continue;
        }
        // Declared outside the branch so that a freshly parsed envelope lives as long as the
        // pointer to it.
        std::optional<CommandEnvelope> parsed;
        const CommandEnvelope* envelope = nullptr;
        // An envelope the caller has already decoded is used as it is; only the others are parsed
        // from the row, and a decoding error there is not caught.
        if (const auto known = verified.find(id.get<std::string>()); known != verified.end()) {
            envelope = known->second;
        } else {
            parsed = parseCommandEnvelope(decodeLocalJson(
                readLocalText(localMember(row, "envelope_json"), "command envelope_json"), "command envelope_json"));
            envelope = &*parsed;
        }
        if (isCommandFeedReconciled(db, appliedCursor.get<std::int64_t>(), device, *envelope, organization,
                                    receiptCursor.get<std::int64_t>())) {
            reconciled.insert(envelope->operationId());
        }
    }
    return reconciled;
}

// Answers in order of cost and dependence: a complete group, then the cursors, then the expected
// change. The contract checks may rely on the group being whole.
bool isCommandFeedReconciled(SqliteDatabase& db, std::int64_t appliedCursor, const std::string& deviceId,
                             const CommandEnvelope& envelope, const std::string& organizationId,
                             std::int64_t receiptCursor) {
    const std::string& operationId = envelope.operationId();
    const std::vector<Json> group = db.query(kReconcileGroupSql, {organizationId, deviceId, operationId});
    if (group.empty()) return false;
    // The first row states the size of the group; fewer or more staged rows mean that it is not
    // complete.
    const std::int64_t count = reconcileInteger(group.front(), "change_count");
    if (count != static_cast<std::int64_t>(group.size())) return false;
    // The group must be unbroken and end once: for three rows the indexes are 1, 2, 3 and the
    // terminal flags 0, 0, 1. The query orders by change_index, so a gap or a repeat shows up as a
    // wrong position.
    for (std::size_t at = 0; at < group.size(); ++at) {
        const Json& row = group[at];
        const bool last = at + 1 == group.size();
        if (reconcileInteger(row, "change_count") != count || localMember(row, "source_kind") != "command" ||
            localMember(row, "source_command_id") != operationId ||
            reconcileInteger(row, "change_index") != static_cast<std::int64_t>(at + 1) ||
            reconcileInteger(row, "group_terminal") != (last ? 1 : 0)) {
            return false;
        }
    }
    // The group's last cursor must be the one the receipt named, and the device must have applied
    // the feed up to it. With a receipt cursor of 42, an applied cursor of 42 or 50 passes and 41
    // does not.
    const std::int64_t lastCursor = reconcileInteger(group.back(), "cursor");
    if (lastCursor != receiptCursor || lastCursor > appliedCursor) return false;

    const std::string& contract = envelope.contract();
    // Handled apart because evidence is found by consent id at a fixed revision, not by client id
    // at the command's resulting revision.
    if (contract == "consent.record.v3") return reconcileConsentEvidence(db, group, envelope, organizationId);
    const std::string entityType = reconcileEntityType(contract);
    // A contract without a known entity type has nothing to check against, so it is never reported
    // as reconciled.
    if (entityType.empty()) return false;
    // A rental is its own entity; the other mapped contracts change an entity identified by the
    // client.
    const std::string* key =
        reconcileText(envelope.payload(), contract == "rental.create.v3" ? "rental_id" : "client_id");
    if (!key) return false;
    // No expected revision counts as 0, so a create must appear in the feed at revision 1 and an
    // update that expected 6 at revision 7.
    const std::int64_t resulting = envelope.expectedRevision().value_or(0) + 1;
    // One matching row is enough, as a group may also carry changes to other entities. The
    // revision must match exactly here, unlike the cached card in reconcileActivation.
    const bool carried = std::any_of(group.begin(), group.end(), [&](const Json& row) {
        return localMember(row, "entity_type") == entityType && localMember(row, "entity_id") == *key &&
               reconcileInteger(row, "revision") == resulting;
    });
    if (!carried) return false;
    if (contract == "club_card.activate.v2") return reconcileActivation(db, envelope, organizationId, *key, resulting);
    return true;
}

// Works backwards from the command to the card issue and requires, at each link, the same card, a
// lower local sequence and a revision exactly one lower.
bool isConsentChainVerified(const CommandEnvelope& envelope,
                            const std::map<std::string, const CommandEnvelope*>& envelopes,
                            const std::map<std::string, std::int64_t>& localSequences) {
    const std::string& contract = envelope.contract();
    // The issue is the start of the chain, so there is nothing before it to verify.
    if (contract == "club_card.issue.v2") return true;
    // For contracts outside the chain false means only that no chain was proved, not that
    // something failed.
    if (contract != "consent.record.v2" && contract != "club_card.activate.v2") return false;
    const std::string* clientId = reconcileText(envelope.payload(), "client_id");
    const std::string* cardIssueId = reconcileText(envelope.payload(), "card_issue_id");
    const std::optional<std::int64_t> sequence = chainSequence(localSequences, envelope.operationId());
    // The revision and sequence are dereferenced further down, so commands lacking either must
    // leave here.
    if (!clientId || !cardIssueId || !sequence || !envelope.expectedRevision()) return false;

    // The issue below `above` in sequence, whose expected revision is one
    // below `revision`.
    const auto issueFits = [&](const CommandEnvelope* issue, std::int64_t above, std::int64_t revision) {
        if (!issue || !issue->expectedRevision()) return false;
        const std::optional<std::int64_t> issueSequence = chainSequence(localSequences, issue->operationId());
        // An issue that expected revision 2 fits a consent that expects 3, provided the issue also
        // has the lower sequence.
        return issueSequence && *issueSequence < above && revision == *issue->expectedRevision() + 1;
    };

    if (contract == "consent.record.v2") {
        return issueFits(chainOneIssue(envelope, envelopes, *clientId, *cardIssueId), *sequence,
                         *envelope.expectedRevision());
    }
    const std::string* consentOperationId = reconcileText(envelope.payload(), "consent_operation_id");
    if (!consentOperationId) return false;
    const std::vector<std::string>& dependencies = envelope.dependencies();
    // Naming the consent in the payload is not enough; it must also be a declared dependency.
    if (std::find(dependencies.begin(), dependencies.end(), *consentOperationId) == dependencies.end()) return false;
    const CommandEnvelope* consent = chainEnvelope(envelopes, *consentOperationId);
    // The consent must be for the same client and card issue, and carry the consent id that the
    // activation uses.
    if (!consent || !chainSameCard(*consent, "consent.record.v2", *clientId, *cardIssueId) ||
        localMember(consent->payload(), "consent_id") != localMember(envelope.payload(), "consent_id") ||
        !consent->expectedRevision()) {
        return false;
    }
    const std::optional<std::int64_t> consentSequence = chainSequence(localSequences, consent->operationId());
    const std::int64_t consentRevision = *consent->expectedRevision();
    // An equal sequence is refused as well, so the consent strictly precedes the activation.
    if (!consentSequence || *consentSequence >= *sequence || *envelope.expectedRevision() != consentRevision + 1)
        return false;
    // The issue is looked up through the consent's dependencies and must then be a dependency of
    // the activation too, so both commands rest on the same issue.
    const CommandEnvelope* issue = chainOneIssue(*consent, envelopes, *clientId, *cardIssueId);
    if (!issue || std::find(dependencies.begin(), dependencies.end(), issue->operationId()) == dependencies.end())
        return false;
    // Closes the chain with the consent's own position and revision. For example, expected
    // revisions 0, 1, 2 at sequences 4, 5, 8 for issue, consent and activation pass; gaps in
    // sequence are allowed, gaps in revision are not.
    return issueFits(issue, *consentSequence, consentRevision);
}

}  // namespace nurv

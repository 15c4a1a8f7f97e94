/*
 * Builds one state per client from a single pass over the stored commands, cached projections and
 * blacklist shadows of an organization and device. Rows are decoded first and indexed by operation
 * id, then shadows are tied to the commands they came from, then delivery views are made and
 * grouped by client. The blacklist of a client is added last, because it needs both its source
 * command and the view of that command. The indexes hold pointers into the decoded records, so
 * those records must stay in place until the states are built.
 */
#include "commands/local/local_client_states.h"

#include "commands/local/local_feed_reconciliation.h"
#include "commands/local/local_state_fields.h"
#include "core/json/canonical_json.h"

#include <algorithm>
#include <array>
#include <map>
#include <set>
#include <stdexcept>
#include <utility>

namespace nurv {

namespace {

// These codes are shared by the shadow checks in the read and by the payload checks in
// buildLocalBlacklistState, so one code can stand for more than one failed comparison; the message
// tells them apart.
constexpr const char* kBlacklistScopeMismatch = "runtime_blacklist_projection_scope_mismatch";
constexpr const char* kBlacklistSourceInvalid = "runtime_blacklist_projection_source_invalid";
constexpr const char* kBlacklistShadowForeign = "An organization blacklist shadow is not owned by the attached device.";
constexpr const char* kBlacklistShadowAmbiguous = "Local blacklist shadow has ambiguous client ownership.";

// Every command of the device with its latest receipt event and the
// device's applied cursor.
const char* const kLocalStateCommandsSql =
    "SELECT c.operation_id, c.organization_id, c.device_id, c.envelope_json, c.envelope_sha256, c.local_sequence, "
    "c.status, c.last_error_code, r.receipt_sequence AS latest_receipt_sequence, "
    "r.receipt_json AS latest_receipt_json, r.server_change_cursor AS latest_server_change_cursor, "
    "s.applied_cursor AS local_applied_cursor FROM nurv_v3_commands c "
    "LEFT JOIN nurv_v3_receipt_events r ON r.operation_id = c.operation_id AND r.receipt_sequence = "
    "(SELECT MAX(e.receipt_sequence) FROM nurv_v3_receipt_events e WHERE e.operation_id = c.operation_id) "
    "LEFT JOIN nurv_v3_cursor_state s ON s.organization_id = c.organization_id AND s.device_id = c.device_id "
    "WHERE c.organization_id = ? AND c.device_id = ? ORDER BY c.local_sequence ASC";
// Selects by organization alone and includes tombstones, so a deleted projection still reaches the
// blacklist with its revision.
const char* const kLocalStateCacheSql =
    "SELECT organization_id, entity_type, entity_id, revision, payload_json, payload_sha256, tombstone, "
    "source_operation_id FROM nurv_v3_entity_cache WHERE organization_id = ? AND entity_type IN "
    "('client_blacklist_projections', 'client_club_card_projections') ORDER BY entity_type, entity_id";
// There is no device filter here: a shadow made by another device of the organization is returned
// too, and the ownership check in readLocalClientStateRows then fails the read.
const char* const kLocalStateShadowSql =
    "SELECT organization_id, entity_type, entity_id, revision, payload_json, payload_sha256, source_operation_id "
    "FROM nurv_v3_local_projection_shadow WHERE organization_id = ? AND entity_type = 'client_blacklist' "
    "ORDER BY entity_id";

// Both contracts are also client-scoped, so a command that passes this test also gets a delivery
// view.
bool isBlacklistContract(std::string_view contract) {
    return contract == "client.blacklist.set.v1" || contract == "client.blacklist.clear.v1";
}

// A value that is not a string gives nullopt instead of an error, since many contracts carry no
// consent or card issue.
std::optional<std::string> localPayloadText(const Json& payload, std::string_view key) {
    const Json& value = localMember(payload, key);
    if (!value.is_string()) return std::nullopt;
    return value.get<std::string>();
}

// Flattens a record into the view; `reconciled` and `chainVerified` are worked out by the caller
// because they depend on other commands and on the staged feed.
V3CommandDeliveryView localDeliveryView(const LocalCommandRecord& record, bool reconciled, bool chainVerified) {
    const CommandEnvelope& envelope = record.envelope;
    V3CommandDeliveryView view;
    view.operationId = envelope.operationId();
    view.contract = envelope.contract();
    view.occurredAt = envelope.occurredAt();
    view.localSequence = record.localSequence;
    view.status = parseCommandDeliveryStatus(record.status);
    view.lastErrorCode = record.lastErrorCode;
    // Without a receipt the receipt fields keep their defaults, which keeps "no answer yet"
    // distinct from a received status.
    if (record.latestReceipt) {
        view.receiptSequence = record.latestReceipt->receiptSequence;
        view.receiptStatus = record.latestReceipt->status;
        view.receiptRetryable = record.latestReceipt->retryable;
        view.receiptReasonCode = record.latestReceipt->reasonCode;
    }
    view.latestServerChangeCursor = record.latestServerChangeCursor;
    view.feedReconciled = reconciled;
    view.consentId = localPayloadText(envelope.payload(), "consent_id");
    view.cardIssueId = localPayloadText(envelope.payload(), "card_issue_id");
    // The revision the entity has once the command is applied: an expected revision of 4 gives 5,
    // and a command without one, such as a create, gives 1. buildLocalBlacklistState holds the
    // shadow's revision against this number.
    view.resultingRevision = envelope.expectedRevision().value_or(0) + 1;
    view.consentChainVerified = chainVerified;
    return view;
}

}  // namespace

const LocalClientStateQueries& localClientStateQueries() {
    // Holds the same pointers the read runs, so whoever inspects these statements sees the SQL in
    // use.
    static const LocalClientStateQueries queries{kLocalStateCommandsSql, kLocalStateCacheSql, kLocalStateShadowSql};
    return queries;
}

bool isClientScopedContract(std::string_view contract) {
    // Matching is on the full name with its version, so a new contract version contributes nothing
    // to a client's state until it is listed here. The array size must follow the list.
    static constexpr std::array<std::string_view, 9> kClientScoped = {
        "client.create.v3",        "client.update.v3",          "club_card.issue.v2",
        "consent.record.v2",       "consent.record.v3",         "club_card.activate.v2",
        "client.blacklist.set.v1", "client.blacklist.clear.v1", "rental.create.v3"};
    return std::find(kClientScoped.begin(), kClientScoped.end(), contract) != kClientScoped.end();
}

// Runs in a fixed order: decode, index, verify shadows, reconcile, build views, build states.
// Errors are not caught here, so one bad row ends the read before a state is returned.
std::vector<LocalClientState> readLocalClientStateRows(SqliteDatabase& db, const std::string& organizationId,
                                                       const std::string& deviceId) {
    const std::vector<Json> commandRows = db.query(kLocalStateCommandsSql, {organizationId, deviceId});
    const std::vector<Json> cacheRows = db.query(kLocalStateCacheSql, {organizationId});
    const std::vector<Json> shadowRows = db.query(kLocalStateShadowSql, {organizationId});

    // Commands in command order, indexed by operation id.
    std::vector<LocalCommandRecord> records;
    records.reserve(commandRows.size());
    // These two maps cover all commands of the device, not just the client-scoped ones, so that
    // chain checks can find a dependency whatever its contract.
    std::map<std::string, const CommandEnvelope*> envelopes;
    std::map<std::string, std::int64_t> sequences;
    for (const Json& row : commandRows) records.push_back(readLocalCommandRecord(row, deviceId, organizationId));
    std::map<std::string, const LocalCommandRecord*> byOperation;
    // Pointers to the records are taken only in this second loop, after the vector is full; a
    // later push_back could move the records and leave the maps dangling.
    for (const LocalCommandRecord& record : records) {
        const std::string& id = record.envelope.operationId();
        // emplace leaves the first entry in place and reports false for a repeat, so a second row
        // with the same operation id is an error and never silently replaces the first.
        if (!byOperation.emplace(id, &record).second) {
            raiseLocalStateProblem("runtime_local_state_command_duplicate",
                                   "Local state query returned a duplicate operation identity.");
        }
        envelopes.emplace(id, &record.envelope);
        sequences.emplace(id, record.localSequence);
    }

    std::map<std::string, CachedProjection> cached;
    for (const Json& row : cacheRows) {
        CachedProjection projection = readCachedProjection(row, organizationId);
        // The entity type is part of the key because a blacklist and a club card projection can
        // both have the same client id as entity id.
        std::string key = projection.entityType + ":" + projection.entityId;
        cached.insert_or_assign(std::move(key), std::move(projection));
    }

    std::map<std::string, LocalBlacklistShadow> shadows;
    for (const Json& row : shadowRows) {
        LocalBlacklistShadow shadow = readLocalBlacklistShadow(row, organizationId);
        const auto source = byOperation.find(shadow.sourceOperationId);
        // The source must be among this device's commands and be a blacklist command. The missing
        // case is tested first, since the later tests dereference the iterator.
        if (source == byOperation.end() || source->second->envelope.deviceId() != deviceId ||
            !isBlacklistContract(source->second->envelope.contract())) {
            raiseLocalStateProblem(kBlacklistScopeMismatch, kBlacklistShadowForeign);
        }
        const Json& commandClient = localMember(source->second->envelope.payload(), "client_id");
        // The id is tested for canonical form before it is read, so a malformed one is reported
        // with this code. The last test allows one shadow per client: a second one would leave it
        // open which command decides the local blacklist.
        if (!commandClient.is_string() || !isLocalCanonicalUuid(commandClient.get<std::string>()) ||
            readLocalCanonicalUuid(commandClient, "command client_id") != shadow.entityId ||
            shadows.count(shadow.entityId)) {
            raiseLocalStateProblem(kBlacklistSourceInvalid, kBlacklistShadowAmbiguous);
        }
        // The map key is made as a separate string first, so it does not depend on a shadow that
        // is being moved from.
        std::string client = shadow.entityId;
        shadows.emplace(std::move(client), std::move(shadow));
    }

    std::vector<std::string> scopedIds;
    for (const LocalCommandRecord& record : records)
        if (isClientScopedContract(record.envelope.contract())) scopedIds.push_back(record.envelope.operationId());
    // The decoded envelopes are handed over so that reconciliation can use them instead of parsing
    // the stored JSON again.
    const std::set<std::string> reconciled = reconciledOperationIds(db, deviceId, scopedIds, organizationId, envelopes);

    // Views per client, clients in the order they first appear.
    std::vector<std::string> clientOrder;
    std::map<std::string, std::vector<V3CommandDeliveryView>> viewsByClient;
    // Stores a position and not a pointer, because the view vectors may reallocate while views are
    // still being appended.
    std::map<std::string, std::pair<std::string, std::size_t>> viewIndex;  // operation -> client, position
    for (const LocalCommandRecord& record : records) {
        const CommandEnvelope& envelope = record.envelope;
        if (!isClientScopedContract(envelope.contract())) continue;
        const std::string client =
            readLocalCanonicalUuid(localMember(envelope.payload(), "client_id"), "command client_id");
        // try_emplace creates the empty list only for a client not seen before, and `created` then
        // records the client once in clientOrder.
        auto [slot, created] = viewsByClient.try_emplace(client);
        if (created) clientOrder.push_back(client);
        slot->second.push_back(localDeliveryView(record, reconciled.count(envelope.operationId()) > 0,
                                                 isConsentChainVerified(envelope, envelopes, sequences)));
        viewIndex.insert_or_assign(envelope.operationId(), std::make_pair(client, slot->second.size() - 1));
    }

    std::vector<LocalClientState> states;
    states.reserve(clientOrder.size());
    // Only clients with a client-scoped command get a state, so a cached projection alone produces
    // none. A shadow is never lost this way: its source is a blacklist command for the same
    // client, which has put that client in the list.
    for (const std::string& client : clientOrder) {
        std::vector<V3CommandDeliveryView>& views = viewsByClient.at(client);
        std::optional<LocalBlacklistShadow> shadow;
        const CommandEnvelope* sourceEnvelope = nullptr;
        const V3CommandDeliveryView* sourceView = nullptr;
        if (const auto found = shadows.find(client); found != shadows.end()) {
            shadow = found->second;
            const std::string& source = shadow->sourceOperationId;
            if (const auto record = byOperation.find(source); record != byOperation.end())
                sourceEnvelope = &record->second->envelope;
            // The pointer stays valid here because no view is appended after the previous loop. It
            // refers into this client's own list, which is moved away only after the blacklist is
            // built.
            if (const auto indexed = viewIndex.find(source); indexed != viewIndex.end())
                sourceView = &viewsByClient.at(indexed->second.first).at(indexed->second.second);
        }
        std::optional<CachedProjection> projection;
        if (const auto found = cached.find("client_blacklist_projections:" + client); found != cached.end())
            projection = found->second;
        std::optional<LocalBlacklistState> blacklist =
            buildLocalBlacklistState(projection, client, deviceId, organizationId, shadow, sourceEnvelope, sourceView);
        // Must come before the move below, which empties `views`.
        if (views.empty()) throw std::invalid_argument("A local client state requires durable operations.");
        states.push_back(LocalClientState{organizationId, deviceId, client, std::move(views), std::move(blacklist)});
    }
    // clientOrder follows the local sequence of commands, so the order by client id has to be made
    // here.
    std::sort(states.begin(), states.end(),
              [](const LocalClientState& a, const LocalClientState& b) { return a.clientId < b.clientId; });
    return states;
}

// Fills the authoritative half from the cache and the local half from the shadow, side by side;
// neither overwrites the other, so a caller can see a pending change next to the confirmed value.
std::optional<LocalBlacklistState> buildLocalBlacklistState(const std::optional<CachedProjection>& cached,
                                                            const std::string& clientId, const std::string& deviceId,
                                                            const std::string& organizationId,
                                                            const std::optional<LocalBlacklistShadow>& shadow,
                                                            const CommandEnvelope* sourceEnvelope,
                                                            const V3CommandDeliveryView* sourceView) {
    if (!cached && !shadow) return std::nullopt;
    LocalBlacklistState state;
    state.organizationId = organizationId;
    state.deviceId = deviceId;
    state.clientId = clientId;
    if (cached) {
        // Zero is accepted here, whereas a local shadow must have at least revision 1.
        if (cached->revision < 0) {
            raiseLocalStateProblem("runtime_blacklist_revision_invalid",
                                   "Authoritative blacklist revision must be non-negative.");
        }
        state.authoritativeRevision = cached->revision;
        // A tombstone contributes its revision only; the blacklisted flag and the reason keep
        // their defaults because there is no payload to read them from.
        if (!cached->tombstone) {
            // Static so that the reference below never points to a temporary; a missing payload
            // reaches the object reader as JSON null.
            static const Json kNoPayload;
            const Json& payload =
                readLocalObject(cached->payload ? *cached->payload : kNoPayload, "cached blacklist payload");
            // The row was found by its entity id, so this checks that the payload inside names the
            // same client.
            if (readLocalCanonicalUuid(localMember(payload, "client_id"), "cached blacklist client_id") != clientId) {
                raiseLocalStateProblem(kBlacklistScopeMismatch,
                                       "Authoritative blacklist payload belongs to another client.");
            }
            state.authoritativeBlacklisted =
                readLocalBoolean(localMember(payload, "is_blacklisted"), "cached blacklist is_blacklisted");
            state.authoritativeReason =
                readLocalOptionalText(localMember(payload, "reason"), "cached blacklist reason");
        }
    }
    if (shadow) {
        // Both pointers are needed: the envelope proves what was commanded, the view supplies the
        // resulting revision and the presentation.
        if (!sourceEnvelope || !sourceView)
            raiseLocalStateProblem(kBlacklistSourceInvalid, "Local blacklist projection source is incomplete.");
        // With an expected revision of 3 in the source command the view says 4, so a shadow at 3
        // or 5 is refused.
        if (shadow->revision < 1 || shadow->revision != sourceView->resultingRevision) {
            raiseLocalStateProblem("runtime_blacklist_projection_revision_invalid",
                                   "Local blacklist revision differs from its source operation.");
        }
        const Json& payload = shadow->payload;
        const std::string& operationId =
            readLocalText(localMember(payload, "operation_id"), "local blacklist operation_id");
        const std::string& contract = readLocalText(localMember(payload, "contract"), "local blacklist contract");
        const Json& commandPayload =
            readLocalObject(localMember(payload, "payload"), "local blacklist command payload");
        // The shadow repeats its command's id, contract and payload, and each must agree with the
        // stored envelope. Payloads are compared in canonical encoding, so the order of object
        // members makes no difference.
        if (operationId != sourceEnvelope->operationId() || contract != sourceEnvelope->contract() ||
            localMember(payload, "lane") != "nurv_v3_local_pending" ||
            encodeCanonicalJson(commandPayload) != encodeCanonicalJson(sourceEnvelope->payload())) {
            raiseLocalStateProblem(kBlacklistSourceInvalid,
                                   "Local blacklist shadow differs from its immutable source command.");
        }
        // The contract has just been matched with the source's, so a set command gives true and a
        // clear command false.
        state.localBlacklisted = contract == "client.blacklist.set.v1";
        state.localReason =
            readLocalOptionalText(localMember(sourceEnvelope->payload(), "reason"), "local blacklist reason");
        state.localRevision = shadow->revision;
        state.sourceOperationId = sourceEnvelope->operationId();
        state.sourceContract = sourceEnvelope->contract();
        // Derived from the view, so the blacklist reflects the same delivery status, receipt and
        // feed result as the command in the client's list.
        state.sourcePresentation = commandSyncPresentation(*sourceView);
    }
    return state;
}

}  // namespace nurv

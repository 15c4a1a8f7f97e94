/*
 * Imports the client snapshot and reads the cached clients back. Clients not yet known to the
 * server are placeholders in `clients`, with a negative id and the state 'pending_create'. In one
 * transaction the import collects the ids with queued outbox operations, writes the server rows
 * that do not collide with them, and deletes the placeholders that the answer resolves. The
 * deletion has to come last, because a missing referral source is copied from those placeholders.
 */
#include "cache/legacy/legacy_clients_cache.h"

#include "cache/legacy/legacy_cache_reads.h"
#include "cache/legacy/legacy_report_sql.h"
#include "cache/records/server_rows/server_repair_rows.h"
#include "cache/records/server_rows/snapshot_table_rows.h"
#include "cache/records/table_rows/client_record_row.h"
#include "core/base/text.h"
#include "core/json/lenient_values.h"
#include "core/json/value_coercion.h"

namespace nurv {

namespace {

constexpr std::int64_t kClientListLimit = 10000;

// A parsed client with the two keys by which a placeholder is recognised. The phone comes from
// phone_normalized alone, without falling back to the phone as entered.
struct ClientImportRow {
    ClientRecord client;
    std::string localClientId;  // trimmed
    std::string phone;          // trimmed normalised phone
};

}  // namespace

LegacyClientsCache::LegacyClientsCache(MainDatabase& database, LegacyApiClient& api, Clock& clock)
    : context_{&database, &api, &clock} {}

// Sorts the clients' queued operations by what they protect: positive ids with an upsert, positive
// ids with a delete, and negative ids of placeholders. An upsert with id 15 goes to upsertedIds,
// one with id -3 to pendingPlaceholderIds. 'Sending' counts as well, because such an operation has
// not been settled yet.
PendingLegacyClientIds LegacyClientsCache::scanPendingLegacyClientRows(SqliteDatabase& db) {
    PendingLegacyClientIds pending;
    const std::vector<Json> rows = db.query(
        "SELECT operation_type, row_id, payload_json FROM outbox_operations WHERE status IN ('Pending', 'Sending') AND "
        "table_name = 'clients' AND operation_type IN ('client.upsert', 'table.delete')");
    for (const Json& row : rows) {
        const Json payload = decodeOutboxPayloadObject(row.value("payload_json", Json()));
        const Json& type = row.value("operation_type", Json());
        const Json payloadId = payload.value("id", Json());
        if (type.is_string() && type.get<std::string>() == "table.delete") {
            std::optional<std::int64_t> id = tryCoerceToInteger(row.value("row_id", Json()));
            // The payload's id stands in only when row_id does not read as an integer; a delete
            // without a positive id is ignored.
            if (!id) id = tryCoerceToInteger(payloadId);
            if (id && *id >= 1) pending.deletedIds.insert(*id);
            continue;
        }
        const std::optional<std::int64_t> id = tryCoerceToInteger(payloadId);
        // An upsert with no readable id, or with 0, names no row and protects nothing.
        if (!id || *id == 0) continue;
        if (*id >= 1) {
            pending.upsertedIds.insert(*id);
        } else {
            pending.pendingPlaceholderIds.insert(*id);
        }
    }
    return pending;
}

// Looks for the referral source on a placeholder with the same local id or phone. The phone as
// entered is used when the normalised one is blank.
std::optional<std::string> LegacyClientsCache::findPendingClientReferralSource(SqliteDatabase& db,
                                                                               const ClientRecord& client) {
    const std::string reference = trimText(client.local_client_id.value_or(""));
    std::string phone = trimText(client.phone_normalized);
    if (phone.empty()) phone = trimText(client.phone);
    // With no key there is nothing to match, and the brackets in the query below would be empty,
    // which is not valid SQL.
    if (reference.empty() && phone.empty()) return std::nullopt;
    std::vector<std::string> alternatives;
    SqlParams arguments;
    if (!reference.empty()) {
        alternatives.emplace_back("local_client_id = ?");
        arguments.push_back(reference);
    }
    if (!phone.empty()) {
        // One phone is compared with two columns, hence bound twice; the arguments must follow the
        // order of the placeholders.
        alternatives.emplace_back("phone_normalized = ? OR phone = ?");
        arguments.push_back(phone);
        arguments.push_back(phone);
    }
    // Among several matches the highest id wins, which for negative ids is the one nearest zero:
    // -2 before -7.
    const std::optional<Json> row = db.queryOne(
        "SELECT referral_source FROM clients WHERE id < 0 AND COALESCE(local_state, '') = 'pending_create' AND "
        "COALESCE(referral_source, '') <> '' AND (" +
            joinTexts(alternatives, " OR ") +
            ") ORDER BY CASE WHEN COALESCE(local_state, '') <> '' THEN 0 ELSE 1 END, id DESC LIMIT 1",
        arguments);
    if (!row) return std::nullopt;
    // The query only rules out the empty text, so a source of mere spaces gets this far and is
    // dropped after trimming.
    const std::string source = trimText(jsonTextForm(row->value("referral_source", Json())));
    if (source.empty()) return std::nullopt;
    return source;
}

// Deletes placeholders whose local id or phone occurs in the server's answer. A placeholder with a
// queued upsert is spared on a phone match but not on a local id match: with -3 kept, an equal
// phone alone leaves it, while an equal local id removes it.
void LegacyClientsCache::dropResolvedClientPlaceholders(SqliteDatabase& db, const std::set<std::string>& localClientIds,
                                                        const std::set<std::string>& phones,
                                                        const std::set<std::int64_t>& keptPlaceholderIds) {
    if (localClientIds.empty() && phones.empty()) return;
    std::vector<std::string> alternatives;
    SqlParams arguments;
    if (!localClientIds.empty()) {
        alternatives.push_back("local_client_id IN (" + sqlPlaceholders(localClientIds.size()) + ")");
        arguments.insert(arguments.end(), localClientIds.begin(), localClientIds.end());
    }
    if (!phones.empty()) {
        std::string byPhone = "phone_normalized IN (" + sqlPlaceholders(phones.size()) + ")";
        // The arguments are appended in the order in which their placeholders appear in the text:
        // local ids, phones, then kept ids.
        arguments.insert(arguments.end(), phones.begin(), phones.end());
        if (!keptPlaceholderIds.empty()) {
            byPhone = "(" + byPhone + " AND id NOT IN (" + sqlPlaceholders(keptPlaceholderIds.size()) + "))";
            arguments.insert(arguments.end(), keptPlaceholderIds.begin(), keptPlaceholderIds.end());
        }
        alternatives.push_back(byPhone);
    }
    db.execute("DELETE FROM clients WHERE id < 0 AND COALESCE(local_state, '') = 'pending_create' AND (" +
                   joinTexts(alternatives, " OR ") + ")",
               arguments);
}

QCoro::Task<int> LegacyClientsCache::importLegacyClients() {
    std::vector<std::string> tables{"clients"};
    const Json answer = co_await context_.api->fetchLegacyOfflineSnapshot(kLegacySnapshotTableLimit, std::move(tables));
    const std::vector<Json> rows = requireSnapshotTableRows(answer, "clients", "API не вернул список клиентов");
    // The count of entries is what the import returns, so it includes clients that are skipped
    // below.
    const std::size_t entries = snapshotTableEntryCount(answer, "clients");
    std::vector<ClientImportRow> clients;
    clients.reserve(rows.size());
    for (const Json& row : rows) {
        ClientRecord client = parseClientRow(row);
        std::string localId = trimText(client.local_client_id.value_or(""));
        std::string phone = trimText(client.phone_normalized);
        clients.push_back({std::move(client), std::move(localId), std::move(phone)});
    }

    std::shared_ptr<SqliteDatabase> db = openLegacyClientsDatabase();
    const std::string cachedAt = legacyImportTimestamp(*context_.clock);
    // The table is not cleared first, so clients absent from the answer stay cached.
    db->transaction([&] {
        const PendingLegacyClientIds pending = scanPendingLegacyClientRows(*db);
        std::set<std::string> localClientIds;
        std::set<std::string> phones;
        for (const ClientImportRow& row : clients) {
            // Both keys are collected before the check that may skip the row, so even a client
            // whose row is not written can resolve its placeholder.
            if (!row.localClientId.empty()) localClientIds.insert(row.localClientId);
            if (!row.phone.empty()) phones.insert(row.phone);
            const std::int64_t id = row.client.id;
            // A queued local edit or delete has not reached the server for certain; writing the
            // server's row would undo the edit or bring the deleted client back.
            if (id < 1 || pending.upsertedIds.count(id) != 0 || pending.deletedIds.count(id) != 0) continue;
            std::optional<std::string> referral = row.client.referral_source;
            // The server's own source wins; only a missing or blank one is filled in from the
            // placeholder.
            if (!referral || isBlank(*referral)) referral = findPendingClientReferralSource(*db, row.client);
            insertLegacyCacheRow(*db, LegacyCacheTable::clients, legacyClientRow(row.client, referral), cachedAt);
        }
        dropResolvedClientPlaceholders(*db, localClientIds, phones, pending.pendingPlaceholderIds);
    });
    co_return static_cast<int>(entries);
}

// Counts every row of the table, placeholders with negative ids included.
std::int64_t LegacyClientsCache::countLegacyClients() {
    std::shared_ptr<SqliteDatabase> db = context_.database->open();
    return countLegacyCacheRows(*db, LegacyCacheTable::clients, std::nullopt);
}

// Rows with a local state come first, so the limit cuts them last; within each group higher ids
// lead.
std::vector<ClientRecord> LegacyClientsCache::listAllLegacyClients() {
    std::shared_ptr<SqliteDatabase> db = context_.database->open();
    return readLegacyRecords(
        readLegacyCacheRows(*db, LegacyCacheTable::clients, std::nullopt,
                            "CASE WHEN COALESCE(local_state, '') <> '' THEN 0 ELSE 1 END, id DESC", kClientListLimit),
        &clientRecordFromRow);
}

// Takes no search text and returns the same capped list as listAllLegacyClients, so any matching
// is left to the caller.
std::vector<ClientRecord> LegacyClientsCache::searchLegacyClients() {
    openLegacyClientsDatabase();
    return listAllLegacyClients();
}

std::shared_ptr<SqliteDatabase> LegacyClientsCache::openLegacyClientsDatabase() { return context_.database->open(); }

}  // namespace nurv

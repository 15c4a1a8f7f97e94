/*
 * Writes a client map twice within one immediate transaction: first as a queued client.upsert
 * operation, then as a row of the clients table. The map goes through serverNamedClientMap before
 * both steps, so the operation and the row start from the same naming of the client. The queue
 * step folds the map into an open operation with the same id or phone and inserts a new one only
 * when none matches. The row step looks for an existing row by local id, then by phone, and either
 * patches it or inserts a row with a negative id.
 */
#include "clients/legacy/legacy_client_writer.h"

#include "cache/records/table_rows/client_record_row.h"
#include "clients/creation/client_creation_rules.h"
#include "clients/records/client_phone_rules.h"
#include "core/base/text.h"
#include "core/crypto/identifiers.h"
#include "core/database/main_database.h"
#include "core/json/lenient_values.h"
#include "core/json/value_coercion.h"
#include "core/sqlite/sqlite_database.h"
#include "core/text/russian_phone.h"
#include "sync/legacy/legacy_operation_queue.h"

#include <array>
#include <utility>

namespace nurv {

namespace {

// A missing key and a map that is not an object both give an empty text, so a caller that must
// tell an absent key from an empty value has to ask contains() first, as patchLegacyClientRow
// does.
std::string legacyClientWriterText(const Json& map, const char* key) {
    if (!map.is_object()) return {};
    const auto found = map.find(key);
    return found == map.end() ? std::string() : jsonTextForm(*found);
}

// The map's phone_normalized, else phone, trimmed.
std::string legacyClientWriterPhone(const Json& map) {
    std::string phone = trimText(legacyClientWriterText(map, "phone_normalized"));
    if (phone.empty()) phone = trimText(legacyClientWriterText(map, "phone"));
    return phone;
}

// Keeps an absent or null value as SQL NULL, where legacyClientWriterText would turn an absent one
// into an empty text.
Json legacyClientWriterTextOrNull(const Json& map, const char* key) {
    if (!map.contains(key) || map.at(key).is_null()) return Json(nullptr);
    return legacyClientWriterText(map, key);
}

// These names are pasted into the UPDATE text of patchLegacyClientRow, so they must be real
// columns and stay a fixed list, never keys taken from a map. created_at and photo_url are not
// among them: a patch leaves both as stored.
constexpr std::array<const char*, 10> kLegacyClientWriterTextColumns = {
    "last_name", "first_name", "middle_name",     "phone",           "phone_normalized",
    "passport",  "address",    "referral_source", "local_client_id", "local_state"};

// The map naming its client as the server can find it: by the number the
// server gave it, else by the local id its create carried. A desk's
// temporary (negative) row id means nothing to a server that upserts by id
// (it would make a second client): it never goes out, the row's local id
// goes in its place.
Json serverNamedClientMap(SqliteDatabase& tx, Json map) {
    if (!map.is_object() || !map.contains("id")) return map;
    const std::optional<std::int64_t> id = tryCoerceToInteger(map.at("id"));
    if (id && *id > 0) return map;
    // Reached for negative ids, for zero and for values that are no integer; none of them may stay
    // in the map as an id. Only a negative one is then looked up as a row of this desk.
    map.erase("id");
    // A local id already in the map wins, and the row is not read.
    if (id && *id < 0 && trimText(legacyClientWriterText(map, "local_client_id")).empty()) {
        if (const auto row = tx.queryOne("SELECT local_client_id FROM clients WHERE id = ?", {*id})) {
            const std::string localId = trimText(legacyClientWriterText(*row, "local_client_id"));
            if (!localId.empty()) map["local_client_id"] = localId;
        }
    }
    return map;
}

}  // namespace

LegacyClientWriter::LegacyClientWriter(MainDatabase& database, const Clock& clock)
    : database_(database), clock_(clock) {}

std::int64_t LegacyClientWriter::saveLegacyClient(const std::string& deviceId, const Json& clientMap) {
    const std::shared_ptr<SqliteDatabase> db = database_.open();
    // Immediate mode takes SQLite's write lock at the start, so no other connection can change the
    // operations or the clients between the lookups and the writes that depend on them.
    return db->transaction(
        [&] {
            const Json named = serverNamedClientMap(*db, clientMap);
            queueClientUpsert(*db, deviceId, named);
            return writeLegacyClientRow(*db, named);
        },
        TransactionMode::immediate);
}

std::int64_t LegacyClientWriter::queueLegacyClientUpdate(std::int64_t id, const std::string& deviceId, Json clientMap) {
    // Overwrites any id in the map. The map is a copy, so the caller's stays as it was; a positive
    // id passes serverNamedClientMap unchanged and reaches the queued operation.
    clientMap["id"] = id;
    return saveLegacyClient(deviceId, clientMap);
}

void LegacyClientWriter::queueClientUpsert(SqliteDatabase& tx, const std::string& deviceId,
                                           const Json& clientMap) const {
    // A merge leaves one operation for several edits of the same client, so the insert must not
    // run after it.
    if (mergePendingClientUpsert(tx, clientMap)) return;
    insertLegacyOutboxOperation(tx, clock_, deviceId, "client.upsert", clientMap, std::nullopt, "clients");
}

bool LegacyClientWriter::mergePendingClientUpsert(SqliteDatabase& tx, const Json& clientMap) const {
    const std::string phone = legacyClientWriterPhone(clientMap);
    const std::string id = trimText(legacyClientWriterText(clientMap, "id"));
    // With neither an id nor a phone there is nothing to match by, and the caller queues a
    // separate operation.
    if (phone.empty() && id.empty()) return false;
    for (const Json& row : openLegacyOperations(tx, "client.upsert")) {
        // Parsing is told not to throw: broken JSON gives a value that is no object and becomes an
        // empty one. Such a row cannot match, since both tests below need a non-empty id or phone.
        Json payload = Json::parse(legacyClientWriterText(row, "payload_json"), nullptr, false);
        if (!payload.is_object()) payload = Json::object();
        const bool sameId = !id.empty() && trimText(legacyClientWriterText(payload, "id")) == id;
        const bool samePhone = !phone.empty() && legacyClientWriterPhone(payload) == phone;
        if (!sameId && !samePhone) continue;
        // Merges key by key: a queued {phone P, address A} and a new {phone P, address B} give
        // {phone P, address B}, while queued keys that the new map lacks survive.
        for (const auto& [key, value] : clientMap.items()) payload[key] = value;
        // The merged payload is named again because the queued one may bring in a negative id of
        // its own. Matched by phone, a queued id of -5 would otherwise stay in the operation.
        foldIntoLegacyOperation(tx, clock_, row, serverNamedClientMap(tx, payload));
        return true;
    }
    return false;
}

std::optional<ClientRecord> LegacyClientWriter::findLegacyClientRow(SqliteDatabase& tx, const Json& clientMap) {
    // COALESCE makes a NULL local_state count as empty. Within each group id DESC puts positive
    // ids before the negative ones made on this desk.
    static constexpr const char* kOrder =
        " ORDER BY CASE WHEN COALESCE(local_state, '') <> '' THEN 0 ELSE 1 END, id DESC LIMIT 1";
    const std::string localId = trimText(legacyClientWriterText(clientMap, "local_client_id"));
    if (!localId.empty()) {
        // A local id without a row is no failure: the search goes on by phone. That is how a map
        // that has just been given a new local id can still reach an existing row.
        if (auto row = tx.queryOne(std::string("SELECT * FROM clients WHERE local_client_id = ?") + kOrder, {localId}))
            return clientRecordFromRow(*row);
    }
    const std::string phone = legacyClientWriterPhone(clientMap);
    if (phone.empty()) return std::nullopt;
    if (auto row = tx.queryOne(std::string("SELECT * FROM clients WHERE phone_normalized = ? OR phone = ?") + kOrder,
                               {phone, phone}))
        return clientRecordFromRow(*row);
    return std::nullopt;
}

std::int64_t LegacyClientWriter::writeLegacyClientRow(SqliteDatabase& tx, Json clientMap) const {
    const Instant now = clock_.now().toUtc();
    // A non-empty normalized phone goes into both columns, and it must be set before the lookup,
    // which compares phones exactly. When normalizing gives an empty text, the map keeps the phone
    // values it came with.
    const std::string phone = normalizeRussianPhone(legacyClientWriterPhone(clientMap));
    if (!phone.empty()) {
        clientMap["phone_normalized"] = phone;
        clientMap["phone"] = phone;
    }
    std::string localId = trimText(legacyClientWriterText(clientMap, "local_client_id"));
    if (localId.empty()) localId = newLegacyLocalClientId(clock_);
    clientMap["local_client_id"] = localId;

    if (const std::optional<ClientRecord> row = findLegacyClientRow(tx, clientMap)) {
        // Replaces any local_state the map carried, so the patch takes the state from the row
        // found here.
        clientMap["local_state"] = legacyPendingStateFor(row->id);
        patchLegacyClientRow(tx, row->id, clientMap);
        return row->id;
    }
    // Minus the microseconds since the epoch: a clock at 1,700,000,000 seconds gives
    // -1700000000000000. The sign is what serverNamedClientMap later recognizes as a temporary id.
    const std::int64_t id = -now.microsSinceEpoch();
    // A creation time given by the map is kept; a blank one becomes the present time, which
    // cached_at takes in any case.
    const std::string created = trimText(legacyClientWriterText(clientMap, "created_at"));
    tx.execute(
        "INSERT OR REPLACE INTO clients (id, last_name, first_name, middle_name, phone, phone_normalized, passport, "
        "address, referral_source, has_card, created_at, photo_url, local_client_id, local_state, cached_at) VALUES "
        "(?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)",
        {id, legacyClientWriterText(clientMap, "last_name"), legacyClientWriterText(clientMap, "first_name"),
         legacyClientWriterText(clientMap, "middle_name"), legacyClientWriterText(clientMap, "phone"),
         legacyClientWriterText(clientMap, "phone_normalized"), legacyClientWriterTextOrNull(clientMap, "passport"),
         legacyClientWriterTextOrNull(clientMap, "address"), legacyClientWriterTextOrNull(clientMap, "referral_source"),
         static_cast<std::int64_t>(legacyFlagToInt(clientMap.value("has_card", Json(nullptr)))),
         created.empty() ? now.toIso8601() : created, legacyClientWriterTextOrNull(clientMap, "photo_url"), localId,
         std::string("pending_create"), now.toIso8601()});
    return id;
}

// Builds the SET list and its values side by side, so each push to one needs a push to the other
// in the same order. A map with phone and has_card gives "phone = ?, has_card = ?, local_state =
// ?, cached_at = ?" and five values, the last being the row id.
void LegacyClientWriter::patchLegacyClientRow(SqliteDatabase& tx, std::int64_t rowId, const Json& clientMap) const {
    std::vector<std::string> sets;
    SqlParams params;
    for (const char* column : kLegacyClientWriterTextColumns) {
        // An absent key leaves its column alone, so a partial map does not wipe the rest of the
        // row.
        if (!clientMap.contains(column)) continue;
        sets.push_back(std::string(column) + " = ?");
        params.push_back(legacyClientWriterText(clientMap, column));
    }
    if (clientMap.contains("has_card")) {
        sets.push_back("has_card = ?");
        params.push_back(static_cast<std::int64_t>(legacyFlagToInt(clientMap.at("has_card"))));
    }
    // Must come before the state and the time are added; otherwise a map without client columns
    // would still mark the row as pending.
    if (sets.empty()) return;
    // A given local_state was already added by the loop. Adding it twice would lose the map's
    // value, as SQLite keeps the rightmost assignment of a column.
    if (!clientMap.contains("local_state")) {
        sets.push_back("local_state = ?");
        params.push_back(legacyPendingStateFor(rowId));
    }
    sets.push_back("cached_at = ?");
    params.push_back(clock_.now().toUtc().toIso8601());
    params.push_back(rowId);
    tx.execute("UPDATE clients SET " + joinTexts(sets, ", ") + " WHERE id = ?", params);
}

}  // namespace nurv

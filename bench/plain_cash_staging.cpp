/*
 * Stages a shift close in SQLite as one transaction: the command is first extended with the fields
 * that tie it to the point's undelivered events, then stored as a pending row, an outbox event and
 * an intent. A null Json from the chain step means that staging cannot go on, and it ends in a
 * rollback. The chain step only reads and has to come before the inserts, because the new row
 * would look like an earlier staging and the new event like a predecessor. Money is summed in
 * whole kopecks and becomes roubles again only in the JSON.
 */
#include "plain_cash_staging.h"

#include "raw_statement.h"

#include <QByteArray>
#include <QCryptographicHash>

#include <cmath>
#include <cstdint>
#include <functional>
#include <initializer_list>
#include <optional>
#include <string_view>
#include <utility>
#include <vector>

namespace nurv::bench {

namespace {

// One fixed time for the time columns, so that repeated runs over equal data write equal rows.
const char* const kStagedAt = "2027-01-01T00:00:00.000000Z";

// One statement, its text parameters bound, each row handed on; false when
// a step fails.
bool plainRun(sqlite3* db, const char* sql, std::initializer_list<std::string_view> binds,
              const std::function<void(const RawStatement&)>& row = {}) {
    RawStatement statement(db, sql);
    if (statement.stmt == nullptr) return false;
    int index = 1;
    for (const std::string_view bind : binds) {
        // Parameters count from 1. SQLITE_STATIC makes SQLite keep the pointer without a copy;
        // temporaries in the caller's list live until the call returns, which is after the last
        // step.
        sqlite3_bind_text(statement.stmt, index++, bind.data(), static_cast<int>(bind.size()), SQLITE_STATIC);
    }
    int status = SQLITE_ROW;
    while ((status = sqlite3_step(statement.stmt)) == SQLITE_ROW) {
        if (row) row(statement);
    }
    // A query that finds no row also ends in SQLITE_DONE and gives true, so callers learn of a
    // missing row only because their callback did not run.
    return status == SQLITE_DONE;
}

// A column's JSON decoded in place; null when it is no JSON.
Json plainDecoded(const RawStatement& statement, int column) {
    // The text is fetched before its byte count, so the count belongs to the UTF-8 form. An SQL
    // NULL is parsed as empty text.
    const auto* text = reinterpret_cast<const char*>(sqlite3_column_text(statement.stmt, column));
    std::optional<Json> value = tryParseJson(std::string_view(
        text != nullptr ? text : "", static_cast<std::size_t>(sqlite3_column_bytes(statement.stmt, column))));
    return value ? std::move(*value) : Json();
}

// A missing or non-numeric member counts as 0. Rounding is needed because a product can land just
// below the kopeck: 0.29 * 100 is 28.999999999999996 and has to give 29.
std::int64_t plainKopecks(const Json& object, const char* key) {
    const auto found = object.find(key);
    if (found == object.end() || !found->is_number()) return 0;
    return std::llround(found->get<double>() * 100);
}

// Whole roubles are written as an integer, since the payload's text is hashed: 15000 gives 150 and
// not 150.0, while 15050 gives 150.5.
Json plainMoney(std::int64_t kopecks) {
    if (kopecks % 100 == 0) return Json(kopecks / 100);
    return Json(static_cast<double>(kopecks) / 100);
}

// The name-based (SHA-1) id of an operation's deposit row.
std::string plainNameBasedId(const std::string& namespaceId, const std::string& name) {
    QByteArray digits;
    for (const char c : namespaceId) {
        if (c != '-') digits += c;
    }
    // The namespace goes into the hash as its raw bytes, not as text, which is why the dashes were
    // dropped first.
    const QByteArray digest = QCryptographicHash::hash(QByteArray::fromHex(digits) + QByteArray::fromStdString(name),
                                                       QCryptographicHash::Sha1);
    QByteArray bytes = digest.left(16);
    // The high half of byte 6 becomes version 5 and the top two bits of byte 8 become 10, as a
    // name-based UUID needs: 0xAB turns into 0x5B, and 0xFF into 0xBF.
    bytes[6] = static_cast<char>((bytes[6] & 0x0f) | 0x50);
    bytes[8] = static_cast<char>((bytes[8] & 0x3f) | 0x80);
    const std::string hex = bytes.toHex().toStdString();
    return hex.substr(0, 8) + "-" + hex.substr(8, 4) + "-" + hex.substr(12, 4) + "-" + hex.substr(16, 4) + "-" +
           hex.substr(20);
}

// Net cash that the operation's deposits bring into the drawer. The row ids are derived from the
// operation's id, so no link column is read; 3000 received and 1000 returned give 200000 kopecks,
// and an absent row adds nothing.
std::int64_t plainDepositKopecks(sqlite3* db, const std::string& operationId) {
    std::int64_t sum = 0;
    for (const char* name : {"receive", "return"}) {
        const std::string rowId = plainNameBasedId(operationId, std::string("rental-deposit-cash:") + name);
        plainRun(db,
                 "SELECT payload_json FROM next_entity_cache WHERE entity_type = 'cash_operations' AND entity_id = ? "
                 "AND operation <> 'delete' LIMIT 1",
                 {rowId}, [&](const RawStatement& row) {
                     const Json payload = plainDecoded(row, 0);
                     if (!payload.is_object() || payload.value("payment_method", std::string()) != "cash") return;
                     const std::int64_t amount = plainKopecks(payload, "amount");
                     sum += std::string_view(name) == "receive" ? amount : -amount;
                 });
    }
    return sum;
}

// Rebuilds the value in nlohmann::json, whose objects keep their keys sorted, so the order of
// insertion disappears at each depth while arrays keep theirs.
nlohmann::json plainSorted(const Json& value) {
    switch (value.type()) {
        case Json::value_t::object: {
            nlohmann::json object = nlohmann::json::object();
            for (const auto& [key, member] : value.items()) object[key] = plainSorted(member);
            return object;
        }
        case Json::value_t::array: {
            nlohmann::json list = nlohmann::json::array();
            for (const Json& item : value) list.push_back(plainSorted(item));
            return list;
        }
        case Json::value_t::string:
            return value.get<std::string>();
        case Json::value_t::boolean:
            return value.get<bool>();
        // Integers, unsigned numbers and doubles are copied by their own type, because the dump
        // prints 1 and 1.0 differently and the hash would change.
        case Json::value_t::number_integer:
            return value.get<std::int64_t>();
        case Json::value_t::number_unsigned:
            return value.get<std::uint64_t>();
        case Json::value_t::number_float:
            return value.get<double>();
        default:
            return nullptr;
    }
}

}  // namespace

std::string plainPayloadSha256(const Json& payload) {
    const std::string text = plainSorted(payload).dump();
    return QCryptographicHash::hash(QByteArray::fromStdString(text), QCryptographicHash::Sha256).toHex().toStdString();
}

// Folds the waiting events into a base (version, hash, expected amount) and a current amount held
// as running plus pending. Besides an operation already staged, a missing drawer version or a
// refused chain also gives null.
Json plainChainedShiftClose(sqlite3* db, const PlainShiftClose& close) {
    bool staged = false;
    plainRun(db,
             "SELECT payload_json FROM next_entity_cache WHERE entity_type = 'business_operations' AND entity_id = ? "
             "AND operation <> 'delete' LIMIT 1",
             {close.operationId}, [&](const RawStatement&) { staged = true; });
    if (staged) return Json();

    std::int64_t running = 0;
    std::int64_t baseExpected = 0;
    Json baseVersion;
    std::string baseHash;
    plainRun(db, "SELECT value FROM app_meta WHERE key = ? LIMIT 1",
             {"cash_drawer_authoritative_snapshot:" + close.pointId}, [&](const RawStatement& row) {
                 const Json stored = plainDecoded(row, 0);
                 running = baseExpected = plainKopecks(stored, "current_amount");
                 baseVersion = stored.value("drawer_version", Json());
                 baseHash = stored.value("drawer_hash", std::string());
             });
    // Without a stored drawer version there is no base to start from, even if waiting events carry
    // one.
    if (baseVersion.is_null()) return Json();

    // The chain: each undelivered cash row or business operation of the
    // point that moves the drawer, in local order.
    std::int64_t pending = 0;
    // Set once the base amount comes from an event and not from the stored drawer; after that no
    // later shift command replaces it.
    bool anchored = false;
    // A return inside the callback ends one row only, so this flag makes the remaining rows pass
    // without effect.
    bool refused = false;
    std::vector<std::string> predecessors;
    plainRun(
        db,
        "SELECT event_id, entity_type, entity_id, payload_json FROM next_outbox_events WHERE status IN "
        "('Pending', 'ReceiptVerifiedAbsent', 'Sending', 'DeadLetter', 'ReceiptProbeInFlight') ORDER BY "
        "local_sequence ASC",
        {}, [&](const RawStatement& row) {
            if (refused) return;
            const std::string type = row.column(1);
            const bool operation = type == "business_operations";
            if (type != "cash_operations" && !operation) return;
            const Json payload = plainDecoded(row, 3);
            if (!payload.is_object() || payload.value("point_id", std::string()) != close.pointId) return;
            std::int64_t delta = 0;
            const std::string kind = payload.value("kind", std::string());
            const bool shiftCommand = operation && (kind == "cash_shift_open" || kind == "cash_shift_close");
            if (operation) {
                // A business operation moves the drawer through its deposit rows alone. Shift
                // commands stay in the chain even at zero, because they can carry an observed
                // amount.
                delta = plainDepositKopecks(db, row.column(2));
                if (!shiftCommand && delta == 0) return;
            } else {
                if (payload.value("payment_method", std::string()) != "cash") return;
                const std::string sign = payload.value("type", std::string());
                const std::int64_t amount = plainKopecks(payload, "amount");
                delta = sign == "income" ? amount : sign == "expense" ? -amount : 0;
                if (delta == 0) return;
                // An amount is added in full as a new movement, so a cash row past revision 1
                // refuses the whole chain. A missing revision reads as 0 and passes.
                if (payload.value("revision", 0) > 1) {
                    refused = true;
                    return;
                }
            }
            const Json observedVersion = payload.value("observed_drawer_version", Json());
            const std::string observedHash = payload.value("observed_drawer_hash", std::string());
            const auto observedExpected = payload.find("observed_expected_amount");
            const bool expected = observedExpected != payload.end() && observedExpected->is_number();
            // Only the first predecessor may replace the stored base, and only with version, hash
            // and amount together. Any other event that names a version must match the base in
            // both version and hash; one that names none is accepted.
            if (predecessors.empty() && !observedVersion.is_null() && !observedHash.empty() && expected) {
                baseVersion = observedVersion;
                baseHash = observedHash;
                running = baseExpected = plainKopecks(payload, "observed_expected_amount");
                anchored = true;
            } else if (!observedVersion.is_null() && (observedVersion != baseVersion || observedHash != baseHash)) {
                refused = true;
                return;
            }
            // A later shift command restates the expected amount, so what was pending before it is
            // dropped and not counted twice. From 1000, an income of 500, a close observing 1500
            // and an expense of 200 give 1500 - 200 = 1300.
            if (!predecessors.empty() && shiftCommand && expected) {
                if (!anchored && payload.contains("offline_base_expected_amount")) {
                    baseExpected = plainKopecks(payload, "offline_base_expected_amount");
                    anchored = true;
                }
                running = plainKopecks(payload, "observed_expected_amount");
                pending = 0;
            }
            // Added after the reset, so a shift command's own deposits count on top of the amount
            // it observed.
            pending += delta;
            predecessors.push_back(row.column(0));
        });
    if (refused) return Json();

    Json payload = close.payload;
    if (!predecessors.empty()) {
        payload["offline_chain_version"] = 1;
        payload["offline_base_drawer_version"] = baseVersion;
        payload["offline_base_drawer_hash"] = baseHash;
        payload["offline_base_expected_amount"] = plainMoney(baseExpected);
        payload["offline_predecessor_event_ids"] = predecessors;
        payload["observed_drawer_version"] = baseVersion;
        payload["observed_drawer_hash"] = baseHash;
        payload["observed_expected_amount"] = plainMoney(running + pending);
    } else {
        // With no predecessors the close keeps the expected amount it came with, and no chain
        // fields are added.
        payload["observed_drawer_version"] = baseVersion;
        payload["observed_drawer_hash"] = baseHash;
    }
    return payload;
}

bool plainStageShiftClose(sqlite3* db, const PlainShiftClose& close, const std::string& actor) {
    // IMMEDIATE takes the write lock before the chain is read, so no other connection can add an
    // event between the fold and the inserts.
    if (sqlite3_exec(db, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr) != SQLITE_OK) return false;
    const Json payload = plainChainedShiftClose(db, close);
    bool ok = !payload.is_null();
    // Taken before the bookkeeping members are added to the copies below, so it covers the command
    // alone; the event's hash also covers the actor and therefore differs.
    const std::string fingerprint = ok ? plainPayloadSha256(payload) : std::string();
    if (ok) {
        Json row = payload;
        row["command_fingerprint"] = fingerprint;
        row["status"] = "pending";
        row["revision"] = 1;
        ok = plainRun(db,
                      "INSERT INTO next_entity_cache (payload_json, operation, revision, point_id, changed_at, "
                      "cached_at, cache_projection_version, timeline_at, status_key, timeline_projection_version, "
                      "lifecycle_projection_version, entity_type, entity_id) VALUES (?, 'upsert', 1, ?, ?, ?, 0, ?, "
                      "'pending', 2, 2, 'business_operations', ?)",
                      {row.dump(), close.pointId, kStagedAt, kStagedAt, kStagedAt, close.operationId});
    }
    if (ok) {
        Json event = payload;
        event["_offline_actor_user_id"] = actor;
        std::string sequence;
        // The counter is raised and read back under the same lock, so two stagings cannot share a
        // number: 41 becomes 42, and the event gets 42.
        ok = plainRun(db, "UPDATE next_outbox_sequence SET last_value = last_value + 1 WHERE singleton = 1", {}) &&
             plainRun(db, "SELECT last_value FROM next_outbox_sequence WHERE singleton = 1", {},
                      [&](const RawStatement& row) { sequence = row.column(0); }) &&
             plainRun(db,
                      "INSERT INTO next_outbox_events (event_id, entity_type, entity_id, operation, payload_json, "
                      "payload_hash, revision, status, created_at, updated_at, attempt_count, retry_count, "
                      "local_sequence) VALUES (?, 'business_operations', ?, 'upsert', ?, ?, 1, 'Pending', ?, ?, 0, "
                      "0, ?)",
                      {close.eventId, close.operationId, event.dump(), plainPayloadSha256(event), kStagedAt, kStagedAt,
                       sequence});
    }
    if (ok) {
        const Json intent = {{"operation_id", close.operationId},
                             {"kind", "cash_shift_close"},
                             {"point_id", close.pointId},
                             {"shift_id", close.shiftId},
                             {"state", "QueuedUnacknowledged"},
                             {"requires_drawer", true},
                             {"summary", close.summary},
                             {"fingerprint", fingerprint},
                             {"occurred_at", payload.value("occurred_at", Json())},
                             {"created_at", kStagedAt}};
        // ABORT fails on a uniqueness conflict and does not replace the stored intent, so the row
        // and event inserted above are rolled back with it.
        ok = plainRun(db, "INSERT OR ABORT INTO app_meta (key, value) VALUES (?, ?)",
                      {"cash_command_intent:" + close.operationId, intent.dump()});
    }
    sqlite3_exec(db, ok ? "COMMIT" : "ROLLBACK", nullptr, nullptr, nullptr);
    return ok;
}

}  // namespace nurv::bench

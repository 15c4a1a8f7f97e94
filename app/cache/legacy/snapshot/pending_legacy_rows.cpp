/*
 * Finds out which cache rows the outbox still has a claim on and deletes cache rows around them.
 * The two scans read operations in status Pending or Sending and sort them into created
 * references, patched ids and deleted ids. Clearing uses the first two sets as exceptions, and the
 * drop functions remove local placeholders once their server rows are known. References are
 * compared in trimmed form.
 */
#include "cache/legacy/snapshot/pending_legacy_rows.h"

#include "core/base/text.h"
#include "core/json/lenient_values.h"
#include "core/json/value_coercion.h"

namespace nurv {

namespace {

// Three values give "?, ?, ?" and zero gives an empty text, so callers check for an empty set
// first.
std::string pendingLegacyRowsPlaceholders(std::size_t count) {
    std::string marks;
    for (std::size_t i = 0; i < count; ++i) marks += i == 0 ? "?" : ", ?";
    return marks;
}

// row_id parsed as an integer, else the payload's "id" (or, for rentals
// without an "id", its "rental_id"); nothing when missing, unparsable or
// below 1.
std::optional<std::int64_t> pendingRowId(const Json& row, const Json& payload, bool rentalIdFallback) {
    // The payload is consulted only when row_id does not parse. A row_id of 0 with a payload id of
    // 12 gives nothing: 0 parses, and the range check below rejects it.
    std::optional<std::int64_t> id = tryCoerceToInteger(row.value("row_id", Json()));
    if (!id) {
        // An "id" that is present but unparsable also blocks the rental_id fallback.
        if (payload.contains("id")) {
            id = tryCoerceToInteger(payload.at("id"));
        } else if (rentalIdFallback && payload.contains("rental_id")) {
            id = tryCoerceToInteger(payload.at("rental_id"));
        }
    }
    if (!id || *id < 1) return std::nullopt;
    return id;
}

std::string operationType(const Json& row) {
    const Json& value = row.value("operation_type", Json());
    // A type that is not text becomes empty and so equals none of the operation names.
    return value.is_string() ? value.get<std::string>() : std::string();
}

}  // namespace

// Missing, blank, malformed or non-object payloads all become an empty object, so one bad entry
// does not stop the scan. Its operation still counts if row_id is usable.
Json decodeOutboxPayloadObject(const Json& value) {
    if (!value.is_string()) return Json::object();
    const std::string text = value.get<std::string>();
    if (isBlank(text)) return Json::object();
    try {
        Json decoded = Json::parse(text);
        if (decoded.is_object()) return decoded;
    } catch (const Json::exception&) {
    }
    return Json::object();
}

PendingLegacyRows scanPendingLegacyRows(SqliteDatabase& db, const std::string& tableName,
                                        const std::string& createOperation, const std::string& referenceKey,
                                        const std::string& patchOperation) {
    PendingLegacyRows pending;
    const std::vector<Json> rows = db.query(
        "SELECT operation_type, row_id, payload_json FROM outbox_operations "
        "WHERE status IN ('Pending', 'Sending') AND table_name = ? AND operation_type IN (?, ?, ?)",
        {tableName, createOperation, patchOperation, "table.delete"});
    for (const Json& row : rows) {
        const std::string type = operationType(row);
        const Json payload = decodeOutboxPayloadObject(row.value("payload_json", Json()));
        // A creation is known by its reference and not by an id, so it is finished here; without a
        // reference it protects nothing.
        if (type == createOperation) {
            const std::string reference = trimText(jsonTextForm(payload.value(referenceKey, Json())));
            if (!reference.empty()) pending.createdRefs.insert(reference);
            continue;
        }
        const std::optional<std::int64_t> id = pendingRowId(row, payload, false);
        if (!id) continue;
        if (type == "table.delete") {
            pending.deletedIds.insert(*id);
        } else if (type == patchOperation) {
            pending.patchedIds.insert(*id);
        }
    }
    return pending;
}

// Differs from the general scan in that closing a rental and both kinds of patch count as changes
// to the row, and the id may come from rental_id.
PendingLegacyRows scanPendingLegacyRentalRows(SqliteDatabase& db) {
    PendingLegacyRows pending;
    const std::vector<Json> rows = db.query(
        "SELECT operation_type, row_id, payload_json FROM outbox_operations "
        "WHERE status IN ('Pending', 'Sending') AND table_name = 'rentals' AND operation_type IN (?, ?, ?, ?, ?)",
        {"rental.create", "rental.close", "rental.patch", "table.patch", "table.delete"});
    for (const Json& row : rows) {
        const std::string type = operationType(row);
        const Json payload = decodeOutboxPayloadObject(row.value("payload_json", Json()));
        if (type == "rental.create") {
            const std::string group = trimText(jsonTextForm(payload.value("group_id", Json())));
            if (!group.empty()) pending.createdRefs.insert(group);
            continue;
        }
        const std::optional<std::int64_t> id = pendingRowId(row, payload, true);
        if (!id) continue;
        if (type == "table.delete") {
            pending.deletedIds.insert(*id);
        } else {
            pending.patchedIds.insert(*id);
        }
    }
    return pending;
}

// Deletes what matches the point, if one is given, and is not protected. Point "A", patched id 7
// and reference "x" give WHERE (point_name = ?) AND NOT (id IN (?) OR COALESCE(local_ref, '') IN
// (?)). Arguments must be pushed in that same order. Ids with only a pending deletion are no
// exception, so their rows are cleared too.
void clearLegacyCacheExceptPending(SqliteDatabase& db, LegacyCacheTable table, const PendingLegacyRows& pending,
                                   LegacyReferenceColumn referenceColumn, const std::optional<std::string>& pointName) {
    const std::string tableName(legacyCacheTableName(table));
    std::vector<std::string> parts;
    SqlParams arguments;
    if (pointName) {
        parts.push_back("(point_name = ?)");
        arguments.push_back(*pointName);
    }
    if (pending.protectsAnything()) {
        std::vector<std::string> alternatives;
        if (!pending.patchedIds.empty()) {
            alternatives.push_back("id IN (" + pendingLegacyRowsPlaceholders(pending.patchedIds.size()) + ")");
            for (std::int64_t id : pending.patchedIds) arguments.push_back(id);
        }
        if (!pending.createdRefs.empty()) {
            // Without COALESCE a NULL reference would make the whole NOT condition NULL, and rows
            // without a reference would survive the clearing.
            alternatives.push_back("COALESCE(" + std::string(legacyReferenceColumnName(referenceColumn)) +
                                   ", '') IN (" + pendingLegacyRowsPlaceholders(pending.createdRefs.size()) + ")");
            for (const std::string& reference : pending.createdRefs) arguments.push_back(reference);
        }
        parts.push_back("NOT (" + joinTexts(alternatives, " OR ") + ")");
    }
    std::string sql = "DELETE FROM " + tableName;
    // With no point and nothing protected the statement has no WHERE and empties the table.
    if (!parts.empty()) sql += " WHERE " + joinTexts(parts, " AND ");
    db.execute(sql, arguments);
}

void dropPendingCreatePlaceholder(SqliteDatabase& db, LegacyCacheTable table, const std::string& reference,
                                  LegacyReferenceColumn referenceColumn) {
    const std::string trimmed = trimText(reference);
    // An empty reference would match every pending creation that has none.
    if (trimmed.empty()) return;
    db.execute("DELETE FROM " + std::string(legacyCacheTableName(table)) +
                   " WHERE COALESCE(local_state, '') = 'pending_create' AND COALESCE(" +
                   std::string(legacyReferenceColumnName(referenceColumn)) + ", '') = ?",
               {trimmed});
}

std::string rentalGroupKey(const RentalRecord& rental) { return trimText(rental.group_id.value_or("")); }

// Works in two passes: first by group, then by inventory item, phone and start time, which also
// reaches placeholders whose group does not match. Both passes demand an id below zero, so rows
// with server ids stay.
void dropResolvedRentalPlaceholders(SqliteDatabase& db, const std::vector<RentalRecord>& rentals) {
    std::set<std::string> groups;
    for (const RentalRecord& rental : rentals) {
        std::string group = rentalGroupKey(rental);
        if (!group.empty()) groups.insert(std::move(group));
    }
    if (!groups.empty()) {
        SqlParams arguments(groups.begin(), groups.end());
        db.execute(
            "DELETE FROM rental_cache WHERE id < 0 AND COALESCE(local_state, '') IN ('pending_create', "
            "'pending_close') AND group_id IN (" +
                pendingLegacyRowsPlaceholders(groups.size()) + ")",
            arguments);
    }
    for (const RentalRecord& rental : rentals) {
        const std::int64_t inventoryId = rental.inventory_id.value_or(0);
        const std::string phone = trimText(rental.client_phone);
        const std::string start = trimText(rental.start_time.value_or(""));
        // All three values are required. The query turns missing columns into 0 or empty text, so
        // a rental lacking them would match unrelated incomplete placeholders.
        if (inventoryId < 1 || phone.empty() || start.empty()) continue;
        db.execute(
            "DELETE FROM rental_cache WHERE id < 0 AND COALESCE(local_state, '') IN ('pending_create', "
            "'pending_close') AND COALESCE(inventory_id, 0) = ? AND COALESCE(client_phone, '') = ? AND "
            "COALESCE(start_time, '') = ?",
            {inventoryId, phone, start});
    }
}

}  // namespace nurv

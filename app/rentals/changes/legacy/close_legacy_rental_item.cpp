/*
 * Closes one rental row locally and prepares the same close for the server inside a single
 * transaction. closeLegacyRentalItem builds the close fields once, then picks a route by the row's
 * id: a positive id queues "rental.close" directly, while a local id with a group first tries to
 * fold the close into the pending create and then looks for a server id the group may already
 * have. The route decides whether the cache row is updated in place or moved to the server id.
 * Freeing the bike comes last.
 */
#include "rentals/changes/legacy/close_legacy_rental_item.h"

#include "core/base/errors.h"
#include "core/base/text.h"
#include "core/json/lenient_values.h"
#include "core/records/money_value.h"
#include "rentals/operations/legacy/queue_legacy_rental_create.h"
#include "sync/legacy/legacy_operation_queue.h"

#include <memory>

namespace nurv {

namespace {

// Reads an id that may arrive as a number or as text and gives none for anything but a whole
// number above zero: 17 and " 17 " both give 17, while 0, -3, 17.5 and true give none.
std::optional<std::int64_t> positiveLegacyId(const Json& value) {
    if (value.is_number_integer()) {
        const std::int64_t id = value.get<std::int64_t>();
        if (id > 0) return id;
        return std::nullopt;
    }
    if (!value.is_string()) return std::nullopt;
    const std::string text = trimText(value.get<std::string>());
    if (text.empty()) return std::nullopt;
    std::size_t used = 0;
    try {
        const long long id = std::stoll(text, &used);
        // stoll stops at the first character it can't use, so "17a" parses as 17 with used at 2 of
        // 3, and the length check rejects it. Text without a number or beyond the range throws and
        // ends as none.
        if (used == text.size() && id > 0) return id;
    } catch (const std::exception&) {
    }
    return std::nullopt;
}

void updateClosedLegacyRow(SqliteDatabase& db, std::int64_t id, const Json& fields, const std::string& localState,
                           const std::string& cachedAt) {
    std::string sets = "status = ?, end_time = ?, closed_at = ?, price = ?";
    SqlParams params{fields.at("status"), fields.at("end_time"), fields.at("closed_at"), fields.at("price")};
    if (fields.contains("payment_type")) {
        sets += ", payment_type = ?, payment_status = ?";
        params.push_back(fields.at("payment_type"));
        params.push_back(fields.at("payment_status"));
    }
    sets += ", local_state = ?, cached_at = ?";
    params.push_back(localState);
    params.push_back(cachedAt);
    // The placeholders are positional: the id has to be pushed last because WHERE follows the SET
    // columns, the optional payment pair included.
    params.push_back(id);
    db.execute("UPDATE rental_cache SET " + sets + " WHERE id = ?", params);
}

// The local row moves to its server id, whole.
void rekeyClosedLegacyRow(SqliteDatabase& db, const RentalRecord& row, std::int64_t serverId, const Json& fields,
                          const std::string& localState, const std::string& cachedAt) {
    const bool paid = fields.contains("payment_type");
    // The server id differs from the local one, so the insert alone would leave the local row
    // behind as a second copy of the rental. OR REPLACE covers a row already cached under the
    // server id.
    db.execute("DELETE FROM rental_cache WHERE id = ?", {row.id});
    db.execute(
        "INSERT OR REPLACE INTO rental_cache (id, client_id, client_name, client_phone, inventory_id, inventory_name, "
        "inventory_category, point_name, employee_id, tariff_type, hours, half_hours, days, has_card, price, "
        "payment_type, payment_status, status, start_time, end_time, closed_at, created_at, group_id, local_state, "
        "cached_at) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)",
        {serverId,
         row.client_id ? Json(*row.client_id) : Json(nullptr),
         row.client_name,
         row.client_phone,
         row.inventory_id ? Json(*row.inventory_id) : Json(nullptr),
         row.inventory_name,
         row.inventory_category,
         row.point_name,
         row.employee_id ? Json(*row.employee_id) : Json(nullptr),
         row.tariff_type,
         row.hours,
         row.half_hours,
         row.days,
         row.has_card ? 1 : 0,
         fields.at("price"),
         paid ? fields.at("payment_type") : Json(row.payment_type),
         paid ? fields.at("payment_status") : Json(row.payment_status),
         "completed",
         row.start_time ? Json(*row.start_time) : Json(nullptr),
         fields.at("end_time"),
         fields.at("closed_at"),
         row.created_at ? Json(*row.created_at) : Json(nullptr),
         row.group_id ? Json(*row.group_id) : Json(nullptr),
         localState,
         cachedAt});
}

}  // namespace

Json legacyRentalCloseFields(const Instant& closeTime, const std::string& paymentType, Money price) {
    const std::string at = closeTime.toUtc().toIso8601();
    Json fields = Json::object();
    fields["status"] = "completed";
    fields["end_time"] = at;
    fields["closed_at"] = at;
    fields["price"] = moneyJsonReal(price);
    const std::string type = trimText(paymentType);
    if (!type.empty()) {
        fields["payment_type"] = type;
        fields["payment_status"] = "paid";
    }
    return fields;
}

std::optional<std::int64_t> findLegacyRentalServerIdByGroup(SqliteDatabase& db, const std::string& groupId,
                                                            std::optional<std::int64_t> inventoryId) {
    const std::string group = trimText(groupId);
    if (group.empty()) return std::nullopt;
    // A group of several bikes has one server rental per bike: the bike's own
    // row (or answer) is the match; a row or answer without a bike still
    // matches by group alone.
    std::string sql = "SELECT id FROM rental_cache WHERE id > 0 AND COALESCE(group_id, '') = ?";
    SqlParams params{group};
    if (inventoryId) {
        sql += " AND (inventory_id IS NULL OR inventory_id = ?)";
        params.push_back(*inventoryId);
    }
    sql += " ORDER BY id DESC LIMIT 1";
    if (const std::optional<Json> row = db.queryOne(sql, params)) {
        if (const std::optional<std::int64_t> id = positiveLegacyId(row->value("id", Json()))) return id;
    }
    // The cache may not hold the server id yet, so the answers stored with applied creates are
    // searched next, newest first and no further back than 50.
    for (const Json& row : db.query(
             "SELECT server_response_json FROM outbox_operations WHERE operation_type = 'rental.create' AND status = "
             "'Applied' ORDER BY updated_at DESC LIMIT 50")) {
        const Json text = row.value("server_response_json", Json());
        if (!text.is_string() || trimText(text.get<std::string>()).empty()) continue;
        // Parsing with exceptions off turns broken JSON into a discarded value, which the object
        // check then skips, so one bad answer does not end the search.
        const Json answer = Json::parse(text.get<std::string>(), nullptr, false);
        if (!answer.is_object()) continue;
        const Json item = answer.value("item", Json());
        if (!item.is_object() || trimText(jsonTextForm(item.value("group_id", Json()))) != group) continue;
        if (inventoryId) {
            const Json bike = item.value("inventory_id", Json());
            // Both sides are optionals: a bike id that cannot be read gives none, which differs
            // from the wanted one, so that answer is passed over. With bike 9 wanted, an answer
            // naming "4" is skipped and one naming "9" goes on.
            if (!bike.is_null() && positiveLegacyId(bike) != inventoryId) continue;
        }
        if (const std::optional<std::int64_t> id = positiveLegacyId(item.value("id", Json()))) return id;
    }
    return std::nullopt;
}

void enqueueLegacyRentalClose(SqliteDatabase& db, const Clock& clock, const std::string& deviceId,
                              const Json& closeFields, std::int64_t serverId) {
    Json payload = Json::object({{"id", serverId}, {"rental_id", serverId}});
    for (const auto& entry : closeFields.items()) payload[entry.key()] = entry.value();
    insertLegacyOutboxOperation(db, clock, deviceId, "rental.close", payload, std::to_string(serverId), "rentals");
}

void closeLegacyRentalItem(const LegacyRentalCloseContext& context, const Instant& closeTime,
                           const std::string& deviceId, const std::string& paymentType, const RentalRecord& row,
                           Money allocatedPrice) {
    const Json fields = legacyRentalCloseFields(closeTime, paymentType, allocatedPrice);
    const std::string cachedAt = closeTime.toUtc().toIso8601();
    const std::string groupId = trimText(row.group_id.value_or(std::string()));
    const std::shared_ptr<SqliteDatabase> db = context.database->open();
    db->transaction([&] {
        bool folded = false;
        std::optional<std::int64_t> serverId;
        if (row.id < 1 && !groupId.empty()) {
            // The item's own pending create takes the close: each bike of a
            // group has its own row.
            Json fold = fields;
            // The bike goes into a copy, so it reaches the merge without ending up in a
            // "rental.close" payload built from fields.
            if (row.inventory_id) fold["inventory_id"] = *row.inventory_id;
            folded = mergePendingLegacyRentalCreate(*db, *context.clock, groupId, fold);
            // No pending create took the close, so the create may already have been applied; the
            // close then has to name the server's id.
            if (!folded) {
                serverId = findLegacyRentalServerIdByGroup(*db, groupId, row.inventory_id);
                if (serverId) enqueueLegacyRentalClose(*db, *context.clock, deviceId, fields, *serverId);
            }
        } else {
            enqueueLegacyRentalClose(*db, *context.clock, deviceId, fields, row.id);
        }
        const std::string localState = row.id < 1 && folded ? "pending_create" : "pending_close";
        // serverId is set only for a local row whose fold failed and whose group was found, which
        // is the one case where the row must change its id.
        if (row.id > 0 || !serverId) {
            updateClosedLegacyRow(*db, row.id, fields, localState, cachedAt);
        } else {
            rekeyClosedLegacyRow(*db, row, *serverId, fields, localState, cachedAt);
        }
        // Runs on each route and on the same db handle, so the bike's status belongs to the same
        // transaction as the close. A row without a positive bike id has nothing to free.
        if (row.inventory_id && *row.inventory_id > 0) {
            context.inventory->setLegacyInventoryStatus(*db, *row.inventory_id, "free");
        }
    });
}

}  // namespace nurv

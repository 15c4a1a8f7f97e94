/*
 * Saves the legacy repair editor's input, either as a new repair or as changes to an existing one.
 * Both paths derive the id lists, names and price through legacyRepairTexts, build one set of
 * fields, and then queue it and write it to repair_cache in a single transaction. A new repair
 * gets a negative row id and a local id by which later edits find its waiting create. Stock moves
 * only when the edited repair is not open, by the difference between its old and new parts; parts
 * of an open repair stay in stock until it is issued.
 */
#include "repairs/operations/legacy/save_legacy_repair.h"

#include "cache/legacy/snapshot/legacy_cache_rows.h"
#include "cache/records/part_stock_record.h"
#include "core/base/errors.h"
#include "core/base/text.h"
#include "core/json/lenient_values.h"
#include "core/records/money_value.h"
#include "core/text/russian_phone.h"
#include "core/text/typed_decimal.h"
#include "repairs/operations/legacy/legacy_repair_outbox.h"
#include "repairs/operations/legacy/legacy_repair_texts.h"
#include "repairs/operations/vocabulary/payment_words.h"
#include "repairs/operations/vocabulary/repair_amounts.h"
#include "repairs/operations/vocabulary/repair_id_lists.h"
#include "repairs/operations/vocabulary/repair_states.h"
#include "sync/legacy/queued_table_operations.h"

namespace nurv {

namespace {

// The values derived from the chosen services and parts, shared by the new and the edit path so
// that both write the same form.
struct LegacyRepairTexts {
    std::string serviceIds;
    std::string partsIds;
    // Part id as text to its count. Starts as an object, so a repair without parts sends {} rather
    // than null.
    Json partQuantities = Json::object();
    std::string serviceNames;
    Money price;
};

LegacyRepairTexts legacyRepairTexts(const LegacyRepairInputs& in) {
    LegacyRepairTexts texts;
    std::vector<std::string> serviceIds;
    std::vector<std::string> names;
    for (const ServiceRecord& service : in.services) {
        // A service without a real id is left out of the id list but still appears in the names.
        if (service.id > 0) serviceIds.push_back(std::to_string(service.id));
        if (!trimText(service.name).empty()) names.push_back(service.name);
    }
    texts.serviceIds = joinTexts(serviceIds, ",");
    std::vector<PartStockRecord> chosen;
    for (const PartStockRecord& part : in.parts) {
        const auto found = in.partQuantities.find(part.id);
        // Parts with no count or a count of 0 or less are not part of the repair.
        if (found == in.partQuantities.end() || found->second <= 0) continue;
        chosen.push_back(part);
        if (part.id > 0) texts.partQuantities[std::to_string(part.id)] = found->second;
        // Parts share the list with the services, for example "Tuning, 2 x Chain".
        const std::string name = std::to_string(found->second) + " x " + part.name;
        if (!trimText(name).empty()) names.push_back(name);
    }
    texts.partsIds = expandIdsByQuantity(chosen, in.partQuantities);
    texts.serviceNames = joinTexts(names, ", ");
    // A total above zero wins over the sum: labour 500 and parts 300 with no total give 800, but
    // with a total of 700 the price is 700.
    texts.price = in.total.isPositive() ? in.total : in.labour + in.partsAmount;
    return texts;
}

// Prefers the stored normalized number, then normalizes the typed one, and falls back to the typed
// text when that yields nothing, so an unusual number is not lost.
std::string legacyPhoneOf(const ClientRecord& client) {
    if (!trimText(client.phone_normalized).empty()) return client.phone_normalized;
    const std::string normalized = normalizeRussianPhone(client.phone);
    return normalized.empty() ? client.phone : normalized;
}

// The patch's keys go into the SQL text as column names and only the values are bound, so every
// key must be a repair_cache column named in the code. The patch must hold at least one key, or
// the statement has no SET list.
void updateRepairCacheRow(SqliteDatabase& tx, std::int64_t id, const Json& patch) {
    std::string sql = "UPDATE repair_cache SET ";
    std::vector<Json> values;
    bool first = true;
    for (const auto& [column, value] : patch.items()) {
        if (!first) sql += ", ";
        sql += column + " = ?";
        values.push_back(value);
        first = false;
    }
    sql += " WHERE id = ?";
    values.push_back(id);
    tx.execute(sql, values);
}

std::string newLegacyRepair(MainDatabase& database, const Clock& clock, const LegacyRepairInputs& in) {
    // Refused before anything is written; the lines below read the client without further checks.
    if (!in.client) throw StateError("Сначала выберите клиента");
    const LegacyRepairTexts texts = legacyRepairTexts(in);
    // The clock is read once, so the timestamps, the local id and the row id all come from the
    // same moment.
    const Instant moment = clock.now().toUtc();
    const std::string now = moment.toIso8601();
    const std::int64_t millis = moment.millisSinceEpoch();
    // The random suffix keeps local ids apart when two are made in the same millisecond.
    const std::string localId = "vantle_" + std::to_string(millis) + "_" + randomShortHexSuffix();
    Json payload = Json::object();
    payload["client_id"] = in.client->id;
    payload["client_name"] = clientDisplayName(*in.client);
    payload["client_phone"] = legacyPhoneOf(*in.client);
    payload["point_id"] = in.point ? Json(in.point->id) : Json();
    payload["point_name"] = in.point ? in.point->name : std::string();
    payload["employee_id"] = in.employee ? Json(in.employee->id) : Json();
    payload["service_ids"] = texts.serviceIds;
    // The same list is written under both keys, here and in editLegacyRepair; keep the two equal.
    payload["services_ids"] = texts.serviceIds;
    payload["parts_ids"] = texts.partsIds;
    payload["part_quantities"] = texts.partQuantities;
    payload["service_names"] = texts.serviceNames;
    payload["bike_name"] = trimText(in.bikeText);
    payload["description"] = trimText(in.problemText);
    payload["price"] = moneyJsonReal(texts.price);
    payload["labor_amount"] = moneyJsonReal(in.labour);
    payload["parts_amount"] = moneyJsonReal(in.partsAmount);
    payload["amount_split_explicit"] = 1;
    payload["payment_type"] = paymentMethodLabelFromText(in.paymentMethod);
    payload["payment_status"] = in.paymentStatus;
    payload["status"] = "in_progress";
    payload["created_at"] = in.acceptedAt ? in.acceptedAt->toUtc().toIso8601() : now;
    payload["updated_at"] = now;
    payload["admin_name"] = employeeNameOrEmpty(in.employee);
    payload["local_repair_id"] = localId;

    // The id and local_state are added to this copy only, so the queued payload carries neither.
    Json record = payload;
    // Negative, so it can't meet a server id and every "id below 1" test treats the repair as not
    // yet known to the server.
    record["id"] = -millis;
    record["local_state"] = "pending_create";
    const RepairRecord repair = repairRecordFromRow(record);
    const std::shared_ptr<SqliteDatabase> db = database.open();
    // The queued create and the cache row appear together. No stock is touched, because a new
    // repair starts as "in_progress".
    db->transaction([&] {
        queueLegacyRepairCreate(*db, clock, in.deviceId, payload);
        insertLegacyCacheRow(*db, LegacyCacheTable::repairs, repairCacheRowFromRecord(repair), now);
    });
    return localId;
}

// The moved parts and their new quantities.
std::vector<std::pair<std::int64_t, std::int64_t>> adjustLegacyPartStock(
    SqliteDatabase& tx, const std::map<std::int64_t, std::int64_t>& oldCounts,
    const std::map<std::int64_t, std::int64_t>& newCounts, const std::string& now) {
    // A set of all ids from both sides, so a part removed from the repair is visited as well as
    // one added; the bool carries nothing.
    std::map<std::int64_t, bool> ids;
    for (const auto& [id, count] : oldCounts) ids[id] = true;
    for (const auto& [id, count] : newCounts) ids[id] = true;
    std::vector<std::pair<std::int64_t, std::int64_t>> moved;
    for (const auto& [id, unused] : ids) {
        const std::int64_t before = oldCounts.contains(id) ? oldCounts.at(id) : 0;
        const std::int64_t after = newCounts.contains(id) ? newCounts.at(id) : 0;
        // An unchanged part gets no update and no queued patch.
        if (before == after) continue;
        const std::optional<Json> row = tx.queryOne("SELECT quantity FROM parts_cache WHERE id = ?", {id});
        if (!row) continue;
        const std::int64_t stored = toIntLenient(row->value("quantity", Json()), 0);
        // The stored stock is the server's: it is moved only within the bound.
        const double stockAfter = static_cast<double>(stored) + static_cast<double>(before - after);
        // With 4 in stock and a count going from 2 to 5 the result is 1; going from 2 to 7 gives
        // -1 and is refused as 5 required, 4 available. A lowered count puts parts back.
        if (stockAfter < 0) {
            throw StateError("Недостаточно запчасти #" + std::to_string(id) + ": доступно " + std::to_string(stored) +
                             ", требуется " + std::to_string(after - before) + ".");
        }
        if (!isStockQuantityInBound(stockAfter)) throw StateError(kStockTooLargeText);
        // The integer result is formed only after the same sum in doubles has passed both limits.
        const std::int64_t quantity = stored + before - after;
        tx.execute("UPDATE parts_cache SET quantity = ?, local_state = 'pending_patch', cached_at = ? WHERE id = ?",
                   {quantity, now, id});
        moved.emplace_back(id, quantity);
    }
    return moved;
}

// Needs in.repair to be set; saveLegacyRepair calls it only then.
std::string editLegacyRepair(MainDatabase& database, const Clock& clock, const LegacyRepairInputs& in) {
    const RepairRecord& repair = *in.repair;
    const LegacyRepairTexts texts = legacyRepairTexts(in);
    const std::string now = clock.now().toUtc().toIso8601();
    std::string status = trimText(repair.status);
    if (status.empty()) status = "in_progress";
    Json fields = Json::object();
    // With no point chosen the repair keeps its own, and null is written only if it has none. The
    // employee below follows the same rule.
    fields["point_id"] = in.point ? Json(in.point->id) : (repair.point_id ? Json(*repair.point_id) : Json());
    fields["point_name"] = in.point ? in.point->name : repair.point_name;
    fields["employee_id"] =
        in.employee ? Json(in.employee->id) : (repair.employee_id ? Json(*repair.employee_id) : Json());
    fields["service_ids"] = texts.serviceIds;
    fields["services_ids"] = texts.serviceIds;
    fields["parts_ids"] = texts.partsIds;
    fields["part_quantities"] = texts.partQuantities;
    fields["service_names"] = texts.serviceNames;
    fields["bike_name"] = trimText(in.bikeText);
    fields["description"] = trimText(in.problemText);
    fields["price"] = moneyJsonReal(texts.price);
    fields["labor_amount"] = moneyJsonReal(in.labour);
    fields["parts_amount"] = moneyJsonReal(in.partsAmount);
    fields["amount_split_explicit"] = 1;
    fields["payment_type"] = paymentMethodLabelFromText(in.paymentMethod);
    fields["payment_status"] = in.paymentStatus;
    fields["status"] = status;
    fields["updated_at"] = now;
    fields["admin_name"] = in.employee ? employeeNameOrEmpty(in.employee) : trimText(repair.admin_name);
    if (in.acceptedAt) fields["created_at"] = in.acceptedAt->toUtc().toIso8601();
    // A closed repair saved without a closing date leaves closed_at out, so the stored date
    // survives; an open one has it cleared.
    if (in.closedAt) {
        fields["closed_at"] = in.closedAt->toUtc().toIso8601();
    } else if (isOpenRepairStatus(status)) {
        fields["closed_at"] = "";
    }
    Json cachePatch = fields;
    // The cache row takes every remaining key as a column, and the quantities are already held by
    // the repeated ids in parts_ids.
    cachePatch.erase("part_quantities");
    cachePatch["local_state"] = repair.id > 0 ? "pending_patch" : "pending_create";
    cachePatch["cached_at"] = now;

    const std::map<std::int64_t, std::int64_t> oldCounts = countIdList(repair.parts_ids);
    const std::map<std::int64_t, std::int64_t> newCounts = countIdList(texts.partsIds);
    // A repair that is no longer open has its parts taken off stock already, so an edit has to
    // move the difference.
    const bool stockMoves = !isOpenRepairStatus(status);
    const std::shared_ptr<SqliteDatabase> db = database.open();
    if (stockMoves) {
        std::map<std::int64_t, std::int64_t> additional;
        for (const auto& [id, count] : newCounts) {
            const std::int64_t before = oldCounts.contains(id) ? oldCounts.at(id) : 0;
            // Only increases need stock: old counts of two of part 3 against new counts of three
            // of part 3 and one of part 5 require one of each.
            if (count - before >= 1) additional[id] = count - before;
        }
        // An early refusal that can name the part; adjustLegacyPartStock tests the stock again
        // inside the transaction.
        requireLegacyPartStock(*db, additional);
    }
    db->transaction([&] {
        const std::string localId = trimText(repair.local_repair_id.value_or(std::string()));
        if (repair.id < 1 && !localId.empty()) {
            mergePendingRepairCreate(*db, clock, localId, fields);
        } else {
            queueLegacyRepairPatch(*db, clock, in.deviceId, fields, repair.id);
        }
        updateRepairCacheRow(*db, repair.id, cachePatch);
        // Leaves only the lambda: the queued fields and the row written above are still committed.
        if (!stockMoves) return;
        for (const auto& [partId, quantity] : adjustLegacyPartStock(*db, oldCounts, newCounts, now)) {
            queueTablePatch(*db, clock, in.deviceId, Json::object({{"quantity", quantity}}), partId, "parts");
        }
    });
    // The local id is answered even when the server id is known; the numeric id stands in only
    // when there is no local one.
    return repair.local_repair_id.value_or(std::to_string(repair.id));
}

}  // namespace

// Only reads, and stops at the first shortage in ascending id order. A part without a cache row
// counts as stock 0, so any positive count of it is refused; a blank name is replaced by "#" and
// the id.
void requireLegacyPartStock(SqliteDatabase& db, const std::map<std::int64_t, std::int64_t>& additional) {
    for (const auto& [id, count] : additional) {
        const std::optional<Json> row = db.queryOne("SELECT name, quantity FROM parts_cache WHERE id = ?", {id});
        const std::string name = row ? trimText(jsonTextForm(row->value("name", Json()))) : std::string();
        const std::int64_t quantity = row ? toIntLenient(row->value("quantity", Json()), 0) : 0;
        if (quantity < count) {
            throw StateError("Недостаточно запчасти \"" + (name.empty() ? "#" + std::to_string(id) : name) +
                             "\": доступно " + std::to_string(quantity) + ", требуется " + std::to_string(count) + ".");
        }
    }
}

// The presence of a repair in the inputs alone decides between editing and creating.
std::string saveLegacyRepair(MainDatabase& database, const Clock& clock, const LegacyRepairInputs& inputs) {
    return inputs.repair ? editLegacyRepair(database, clock, inputs) : newLegacyRepair(database, clock, inputs);
}

}  // namespace nurv

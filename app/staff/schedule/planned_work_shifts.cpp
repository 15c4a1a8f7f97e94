/*
 * Plans an employee's working day or takes it back, for two backends. applyPlannedShiftNext stages
 * a change of a cached cash_shifts entity, while applyPlannedShiftLegacy queues a table operation
 * and edits shifts_cache in one transaction. Both derive the record's id from employee, point and
 * day, so planning the same day again finds the earlier record and updates it. A planned shift is
 * stored as already finished, with zero cash and fixed hours, and its schedule source tells it
 * from other shifts. Both functions return true once a change has been written.
 */
#include "staff/schedule/planned_work_shifts.h"

#include "cache/legacy/snapshot/legacy_cache_rows.h"
#include "cash/shifts/writes/legacy_cash_rows.h"
#include "core/base/errors.h"
#include "core/base/instant.h"
#include "core/base/text.h"
#include "core/database/main_database.h"
#include "core/records/money_value.h"
#include "core/sqlite/sqlite_database.h"
#include "rentals/operations/inputs/rental_operation_inputs.h"
#include "rentals/operations/store/business_operation_store.h"
#include "rentals/operations/store/stage_entity_cache_change.h"
#include "sync/legacy/legacy_operation_queue.h"
#include "sync/legacy/queued_table_operations.h"

#include <QString>

namespace nurv {

namespace {

constexpr const char* kCashShiftsType = "cash_shifts";
constexpr const char* kLegacyShiftsTable = "shifts";

// This text is part of both kinds of derived id and is compared with stored payloads, so its
// format must not change.
std::string dayText(const QDate& day) { return day.toString(QStringLiteral("yyyy-MM-dd")).toStdString(); }

// Reads the hour as local wall-clock time, then converts it, so the UTC text depends on the
// machine's time zone. A day that gives no valid instant throws.
std::string localTimeAsUtc(const QDate& day, int hour) {
    const std::optional<Instant> local = Instant::fromLocalFields({day.year(), day.month(), day.day(), hour, 0, 0, 0});
    if (!local) throw ArgumentError("Planned shift day is out of range");
    return local->toUtc().toIso8601();
}

// The server id is read from local_ref. An empty result is normal, and each caller handles it
// differently: the search gives up, the payload stores null and the derived id uses the local
// number.
std::string employeeServerId(const EmployeeRecord& employee) {
    return trimText(employee.local_ref.value_or(std::string()));
}

std::string pointServerIdOf(const std::optional<RentalPoint>& point) {
    return point ? trimText(point->external_id.value_or(std::string())) : std::string();
}

// Missing, null and non-text values all read as empty, so the comparisons below need no type
// checks.
std::string payloadText(const Json& payload, const char* key) {
    const Json* value = findMember(payload, key);
    return value != nullptr && value->is_string() ? value->get<std::string>() : std::string();
}

// Letter case and surrounding blanks in the stored source are ignored.
bool isWorkSchedulePayload(const Json& payload) {
    return toLowerText(trimText(payloadText(payload, "schedule_source"))) == kWorkScheduleSource;
}

// The newest planned record of the employee on the day, found by its
// payload when the point is unknown; deleted records included.
std::optional<CachedEntityRecord> findPlannedShiftOfDay(EntityCacheStore& cache, const EmployeeRecord& employee,
                                                        const std::string& day) {
    const std::string serverId = employeeServerId(employee);
    // Without this return a blank id would equal the empty text that payloadText gives for a
    // record with no employee_id, and another person's shift could match.
    if (serverId.empty()) return std::nullopt;
    EntityCacheQuery query;
    query.businessDateFrom = day;
    query.businessDateTo = day;
    // Deleted records are wanted: finding one lets a repeated removal end with false in
    // applyPlannedShiftNext, where finding nothing for an unknown point throws.
    query.includeDeleted = true;
    for (CachedEntityRecord& row : cache.queryEntityCacheRows(kCashShiftsType, query)) {
        // Cash shifts share this entity type, so the source is checked along with the employee and
        // the day.
        if (isWorkSchedulePayload(row.payload) && payloadText(row.payload, "employee_id") == serverId &&
            payloadText(row.payload, "date") == day)
            return std::move(row);
    }
    return std::nullopt;
}

Json plannedShiftPayload(const PlannedShiftChange& change, const std::string& id, const std::string& pointKey,
                         const std::optional<CachedEntityRecord>& stored, const std::string& now) {
    const PlannedShiftTimes times = plannedShiftTimes(change.day);
    std::string createdAt = now;
    if (stored) {
        // Planning again keeps the first creation time; only updated_at moves.
        const std::string kept = payloadText(stored->payload, "created_at");
        if (!kept.empty()) createdAt = kept;
    }
    const std::string serverId = employeeServerId(change.employee);
    Json payload = Json::object();
    payload["id"] = id;
    payload["point_id"] = pointKey;
    payload["opened_at"] = times.openedAt;
    payload["closed_at"] = times.closedAt;
    payload["opening_cash_amount"] = 0;
    payload["closing_cash_amount"] = 0;
    payload["status"] = "closed";
    payload["created_at"] = createdAt;
    payload["updated_at"] = now;
    // Continues from whatever is stored, a deleted record included: planning again over a
    // tombstone of revision 3 writes 4.
    payload["revision"] = stored ? stored->revision + 1 : 1;
    // An employee without a server id is stored as null here and remains identified by
    // employee_local_id.
    payload["employee_id"] = serverId.empty() ? Json() : Json(serverId);
    payload["employee_local_id"] = change.employee.id;
    payload["employee_name"] = change.employee.name;
    payload["salary_per_shift"] = moneyJsonReal(change.employee.salary_per_shift);
    payload["actor_name"] = change.actorName;
    payload["cash_expected"] = 0;
    payload["date"] = dayText(change.day);
    payload["schedule_source"] = kWorkScheduleSource;
    return payload;
}

// The 15 values the legacy backend sends and caches.
Json legacyPlannedShiftValues(const PlannedShiftChange& change, const std::string& localId, const std::string& now) {
    const PlannedShiftTimes times = plannedShiftTimes(change.day);
    Json values = Json::object();
    values["employee_id"] = change.employee.id;
    values["employee_name"] = change.employee.name;
    // The same fallback as in legacyPlannedShiftLocalId, so the stored point name and the one
    // hashed into the id agree.
    values["point_name"] = change.point ? change.point->name : change.employee.point_name;
    values["date"] = dayText(change.day);
    values["status"] = "completed";
    values["started_at"] = times.openedAt;
    values["completed_at"] = times.closedAt;
    values["schedule_source"] = kWorkScheduleSource;
    values["cash_start"] = 0;
    values["cash_end"] = 0;
    values["cash_expected"] = 0;
    values["is_cash_closed"] = 1;
    // Both keys carry the one id: the cached row is looked up by local_shift_id, and a create
    // still waiting in the queue by its local reference.
    values["local_shift_id"] = localId;
    values["local_ref"] = localId;
    values["updated_at"] = now;
    return values;
}

// Expects the object built by legacyPlannedShiftValues; a missing key or another type would break
// the reads below. The cash amounts are not copied and stay at the record's defaults.
EmployeeShiftRecord legacyPlannedShiftRecord(const Json& values, std::int64_t id) {
    EmployeeShiftRecord shift;
    shift.id = id;
    shift.employee_id = values["employee_id"].get<std::int64_t>();
    shift.employee_name = values["employee_name"].get<std::string>();
    shift.point_name = values["point_name"].get<std::string>();
    shift.date = values["date"].get<std::string>();
    shift.status = values["status"].get<std::string>();
    shift.started_at = values["started_at"].get<std::string>();
    shift.completed_at = values["completed_at"].get<std::string>();
    shift.schedule_source = kWorkScheduleSource;
    shift.is_cash_closed = true;
    shift.local_shift_id = values["local_shift_id"].get<std::string>();
    shift.local_state = "pending_create";
    return shift;
}

}  // namespace

// The planned day runs from 9 to 18 local time; at UTC+3 that is stored as 06:00 and 15:00 UTC.
PlannedShiftTimes plannedShiftTimes(const QDate& day) { return {localTimeAsUtc(day, 9), localTimeAsUtc(day, 18)}; }

// The id is computed, not random, so a shift can be found from its employee, point and day alone.
// Changing the prefix, the separators or the order of the parts would cut the link to records
// already stored.
std::string plannedShiftEntityId(const EmployeeRecord& employee, const std::string& pointServerId, const QDate& day) {
    std::string employeeKey = employeeServerId(employee);
    // The local number stands in when the employee has no server id.
    if (employeeKey.empty()) employeeKey = std::to_string(employee.id);
    return uuidFromSha256("schedule-shift:" + employeeKey + ":" + trimText(pointServerId) + ":" + dayText(day));
}

std::int64_t schedulePointNameHash(const std::string& pointName) {
    std::int64_t h = 0;
    // Each step multiplies by 31, adds the UTF-16 unit and keeps the low 31 bits. For "ab" that is
    // 97, then 97 * 31 + 98 = 3105. The mask keeps the value non-negative, and the 64-bit product
    // cannot overflow. An empty name gives 0.
    for (const QChar unit : toQString(toLowerText(trimText(pointName)))) h = (h * 31 + unit.unicode()) & 0x7FFFFFFF;
    return h;
}

std::string legacyPlannedShiftLocalId(const EmployeeRecord& employee, const std::optional<RentalPoint>& point,
                                      const QDate& day) {
    const std::string pointName = point ? point->name : employee.point_name;
    // Employee 7 at a point named "ab" on 2026-02-01 gets "schedule_shift_7_2026-02-01_3105".
    return "schedule_shift_" + std::to_string(employee.id) + "_" + dayText(day) + "_" +
           std::to_string(schedulePointNameHash(pointName));
}

Json toShiftsCacheRow(const EmployeeShiftRecord& shift, const std::string& cachedAt) {
    Json row = legacyShiftCacheRow(shift).columns;
    row["cached_at"] = cachedAt;
    return row;
}

bool applyPlannedShiftNext(BusinessOperationStore& store, const PlannedShiftChange& change) {
    EntityCacheStore& cache = store.entityCache();
    const std::string day = dayText(change.day);
    std::string pointKey = pointServerIdOf(change.point);
    std::string id;
    std::optional<CachedEntityRecord> stored;
    // With a known point the id follows directly and one lookup is enough.
    if (!pointKey.empty()) {
        id = plannedShiftEntityId(change.employee, pointKey, change.day);
        stored = cache.findCachedEntityById(kCashShiftsType, id);
    }
    // Only a removal falls back to searching by day. The record found then supplies both id and
    // point, even if the change named another point. Planning cannot do this, because its id is
    // derived from the point.
    if (!change.planned && !stored) {
        stored = findPlannedShiftOfDay(cache, change.employee, day);
        if (stored) {
            id = stored->entity_id;
            pointKey = trimText(payloadText(stored->payload, "point_id"));
        }
    }
    // Planning ends here when the point has no server id; a removal ends here when the point is
    // unknown and the search found nothing. A removal with a known point but no record still has
    // its computed id and returns false below.
    if (id.empty() || pointKey.empty())
        throw StateError(change.planned ? kSchedulePointWithoutServerId : kSchedulePlannedShiftMissing);
    const std::string now = store.clock().now().toUtc().toIso8601();
    EntityCacheChange write;
    write.entityId = id;
    write.entityType = kCashShiftsType;
    write.changedAt = now;
    if (!change.planned) {
        // The source is checked again because a record found by id has not been through the
        // search; a shift from elsewhere is left untouched.
        if (!stored || stored->operation == "delete" || !isWorkSchedulePayload(stored->payload)) return false;
        write.revision = stored->revision + 1;
        // The tombstone keeps the stored fields and changes only id, time and revision.
        write.payload = stored->payload.is_object() ? stored->payload : Json::object();
        write.payload["id"] = id;
        write.payload["updated_at"] = now;
        write.payload["revision"] = write.revision;
        write.operation = "delete";
        stageEntityCacheChange(store, write);
        return true;
    }
    write.payload = plannedShiftPayload(change, id, pointKey, stored, now);
    // Read back from the payload so that the change and its payload cannot carry different
    // revisions.
    write.revision = write.payload["revision"].get<std::int64_t>();
    stageEntityCacheChange(store, write);
    return true;
}

bool applyPlannedShiftLegacy(const LegacyScheduleWrites& writes, const PlannedShiftChange& change) {
    // The clock and the database are dereferenced without a test, so the caller must set both
    // pointers.
    const Clock& clock = *writes.clock;
    const std::string now = clock.now().toUtc().toIso8601();
    const std::string localId = legacyPlannedShiftLocalId(change.employee, change.point, change.day);
    const Json values = legacyPlannedShiftValues(change, localId, now);
    SqliteDatabase& db = *writes.database->open();
    // The queued operation and the cached row commit together, or neither.
    return db.transaction([&] {
        const std::optional<Json> row =
            db.queryOne("SELECT * FROM shifts_cache WHERE local_shift_id = ? LIMIT 1", {localId});
        // A positive id marks a row the server already has. No row, or an id of zero or below,
        // means there is nothing on the server to patch or delete.
        const std::int64_t serverId = row ? parseEmployeeShiftRow(*row).id : 0;
        if (!change.planned) {
            if (!row) return false;
            // A row the server knows needs a queued deletion; for one not sent yet it is enough to
            // drop its waiting create.
            if (serverId > 0)
                queueLegacyRowDeletion(*writes.database, clock, writes.deviceId, serverId, kLegacyShiftsTable);
            else
                deletePendingTableCreateByLocalRef(db, localId, kLegacyShiftsTable);
            db.execute("DELETE FROM shifts_cache WHERE local_shift_id = ?", {localId});
            return true;
        }
        if (row) {
            // The same split for an update: a patch for a known row, otherwise the new values go
            // into the create still waiting, so a second create is not queued.
            if (serverId > 0)
                queueTablePatch(db, clock, writes.deviceId, values, serverId, kLegacyShiftsTable);
            else
                mergeIntoPendingTableCreate(db, clock, kLegacyShiftsTable, localId, values);
            db.execute(
                "UPDATE shifts_cache SET employee_id = ?, employee_name = ?, point_name = ?, date = ?, status = ?, "
                "started_at = ?, completed_at = ?, schedule_source = ?, cash_start = ?, cash_end = ?, "
                "cash_expected = ?, is_cash_closed = ?, local_shift_id = ?, local_state = ?, cached_at = ? "
                "WHERE local_shift_id = ?",
                {values["employee_id"], values["employee_name"], values["point_name"], values["date"], values["status"],
                 values["started_at"], values["completed_at"], values["schedule_source"], values["cash_start"],
                 values["cash_end"], values["cash_expected"], values["is_cash_closed"], values["local_shift_id"],
                 std::string(serverId > 0 ? "pending_patch" : "pending_create"), now, localId});
            // The queue and the row are both up to date here, so the insert path below is for a
            // first planning only.
            return true;
        }
        queueLegacyTableCreate(*writes.database, clock, writes.deviceId, values, kLegacyShiftsTable);
        // The row has no server id yet, so it gets an unused placeholder one, seeded from the
        // clock.
        const std::int64_t pendingId = unusedPendingRowId(db, LegacyCacheTable::shifts, clock.now().millisSinceEpoch());
        const Json cached = toShiftsCacheRow(legacyPlannedShiftRecord(values, pendingId), now);
        LegacyCacheRow written;
        written.id = pendingId;
        written.columns = cached;
        // The insert receives the cache time as its own argument, so the column is taken out of
        // the set first.
        written.columns.erase("cached_at");
        insertLegacyCacheRow(db, LegacyCacheTable::shifts, written, now);
        return true;
    });
}

}  // namespace nurv

/*
 * Checks the employee part of the staff form and writes it through one of two paths that share the
 * typed-number helpers. The next-backend methods key an employee by the UUID in local_ref, build a
 * JSON payload on top of the cached one, raise the revision, and commit the cache row with its
 * outbox event. The legacy functions key rows by a numeric id whose sign tells where the row
 * stands: positive ids are patched or deleted through queued operations, other ids are handled
 * through their queued create. Form refusals are meant to run first, because the save functions
 * answer bad input with a StateError instead of a status text.
 */
#include "staff/employees/employee_save.h"

#include "cache/legacy/snapshot/legacy_cache_rows.h"
#include "cash/shifts/rows/local_pending_id.h"
#include "cash/shifts/writes/legacy_cash_rows.h"
#include "core/base/errors.h"
#include "core/base/text.h"
#include "core/crypto/identifiers.h"
#include "core/database/main_database.h"
#include "core/records/money_value.h"
#include "core/text/typed_decimal.h"
#include "core/words/word_key.h"
#include "inventory/fleet/legacy_bike_writes.h"
#include "sync/legacy/legacy_operation_queue.h"
#include "sync/legacy/queued_table_operations.h"

#include <algorithm>
#include <cmath>
#include <set>

namespace nurv {

namespace {

// Names the entity type for both the cache row and the outbox event on the next backend; lookups
// by UUID use it too, so reads and writes must agree on it.
constexpr const char* kEmployeesType = "employees";

// Drops everything but ASCII digits, so differently punctuated numbers compare equal: "+7 (12)
// 3-4" becomes "71234". Text without digits gives an empty string, which callers must not treat as
// a match.
std::string phoneDigits(const std::string& phone) {
    std::string digits;
    for (const char c : phone)
        if (c >= '0' && c <= '9') digits.push_back(c);
    return digits;
}

// A set forgets word order and repeats, so a surname written first or last makes no difference to
// the comparison.
std::set<std::string> nameWords(const std::string& name) {
    std::set<std::string> words;
    for (const std::string& word : splitAtWhiteSpace(normaliseWordKey(name)))
        if (!word.empty()) words.insert(word);
    return words;
}

// True when every word of b is in a. std::includes needs both ranges sorted, which std::set
// guarantees. An empty b is contained in anything, one reason the caller demands two words on each
// side.
bool containsAll(const std::set<std::string>& a, const std::set<std::string>& b) {
    return std::includes(a.begin(), a.end(), b.begin(), b.end());
}

// Blank or white-space text becomes JSON null, so a cleared field is stored as absent rather than
// as an empty string.
Json textOrNullJson(const std::string& text) {
    const std::string trimmed = trimText(text);
    return trimmed.empty() ? Json() : Json(trimmed);
}

Json pointIdsJson(const std::vector<std::string>& ids) {
    Json list = Json::array();
    for (const std::string& id : ids) list.push_back(id);
    return list;
}

// Points-only saves and deletes need an employee that already has an entity id; unlike the full
// save, they never generate one.
std::string employeeUuidOf(const EmployeeRecord& employee) {
    const std::string id = trimText(employee.local_ref.value_or(std::string()));
    if (id.empty()) throw StateError("Employee does not have a new API entity id");
    return id;
}

// Whole milliseconds since the epoch; createEmployeeLegacy negates the result to get a temporary
// row id.
std::int64_t employeeEpochMillis(const Clock& clock) { return clock.now().microsSinceEpoch() / 1000; }

}  // namespace

// Equal phones decide at once, whatever the names are; an empty typed phone is skipped so that two
// employees without phones don't match. Otherwise the shorter name must be contained in the
// longer: "Иванов Пётр" matches "Пётр Сергеевич Иванов", while "Иванов" alone matches nobody.
bool isLikelySameEmployee(const EmployeeRecord& employee, const std::string& name, const std::string& phone) {
    const std::string typed = phoneDigits(phone);
    if (!typed.empty() && typed == phoneDigits(employee.phone)) return true;
    const std::set<std::string> a = nameWords(name);
    const std::set<std::string> b = nameWords(employee.name);
    if (a.size() < 2 || b.size() < 2) return false;
    return containsAll(a, b) || containsAll(b, a);
}

// List order decides between several candidates: an earlier match by name wins over a later match
// by phone.
std::optional<EmployeeRecord> findLikelySameEmployee(const std::vector<EmployeeRecord>& employees,
                                                     const std::string& name, const std::string& phone) {
    for (const EmployeeRecord& employee : employees)
        if (isLikelySameEmployee(employee, name, phone)) return employee;
    return std::nullopt;
}

std::optional<std::string> employeeShiftPayRefusal(const std::string& text) {
    const std::optional<double> pay = readTypedMoney(text);
    // Tested before the general refusal so that an oversized amount gets its own text instead of
    // the request to enter digits.
    if (isTypedMoneyTooLarge(text)) return std::string(kTypedMoneyTooLargeText);
    if (!pay || *pay < 0) return amountInDigitsText("Укажите оплату смены");
    return std::nullopt;
}

std::optional<std::string> employeePercentRefusal(const std::string& text) {
    const std::optional<double> percent = readTypedDecimal(text, kKopeckFractionDigits);
    if (!percent || *percent < 0) return std::string("Укажите процент цифрами, например 10 или 12,5.");
    return std::nullopt;
}

// Throws instead of falling back to zero, so unreadable text can't be saved as a pay of 0. The
// sign is not tested here; employeeShiftPayRefusal does that beforehand.
Money employeeTypedPay(const std::string& text) {
    const std::optional<Money> value = readTypedAmount(text);
    if (!value) throw StateError("The employee's pay is not a typed number");
    return *value;
}

double employeeTypedPercent(const std::string& text) {
    const std::optional<double> value = readTypedDecimal(text, kKopeckFractionDigits);
    if (!value) throw StateError("The employee's pay is not a typed number");
    return *value;
}

// Reports one problem at a time, in the order name, shift pay, repair percent, parts percent,
// points. With pointsOnly just the last check runs, since that save doesn't touch the other
// fields.
std::optional<std::string> employeeFormRefusal(const StaffEditorForm& form, bool pointsOnly) {
    if (!pointsOnly && trimText(form.employeeName).empty()) return std::string("Введите имя сотрудника");
    if (!pointsOnly) {
        for (const std::optional<std::string>& refusal :
             {employeeShiftPayRefusal(form.salaryPerShiftText), employeePercentRefusal(form.repairPercentText),
              employeePercentRefusal(form.partsPercentText)})
            if (refusal) return refusal;
    }
    if (form.selectedPoints.empty() || !form.primaryPoint) return std::string("Выберите хотя бы одну точку сотрудника");
    return std::nullopt;
}

// Repeats are found after trimming: ids "a", "b", "a " give "a", "b". One point without an id
// rejects the whole selection, so an employee is never saved with part of the chosen points.
std::vector<std::string> pointServerIds(const std::vector<RentalPoint>& points) {
    std::vector<std::string> ids;
    for (const RentalPoint& point : points) {
        const std::string id = trimText(point.external_id.value_or(std::string()));
        if (id.empty()) throw StateError("Rental point does not have a new API id");
        if (std::find(ids.begin(), ids.end(), id) == ids.end()) ids.push_back(id);
    }
    if (ids.empty()) throw StateError("At least one rental point is required");
    return ids;
}

// Expects the list made by pointServerIds, whose ids are trimmed the same way; this keeps point_id
// a member of point_ids in every saved payload.
std::string primaryPointServerId(const std::optional<RentalPoint>& primary, const std::vector<std::string>& ids) {
    const std::string id = primary ? trimText(primary->external_id.value_or(std::string())) : std::string();
    if (id.empty() || std::find(ids.begin(), ids.end(), id) == ids.end())
        throw StateError("Primary rental point must be selected");
    return id;
}

// Creates or updates, depending on whether a live cache row exists for the UUID. Point ids are
// resolved first, so a bad selection throws before anything is written.
std::string StaffRepository::saveEmployeeNext(const StaffEditorForm& form) {
    const std::vector<std::string> ids = pointServerIds(form.selectedPoints);
    const std::string primary = primaryPointServerId(form.primaryPoint, ids);
    std::string uuid =
        form.editedEmployee ? trimText(form.editedEmployee->local_ref.value_or(std::string())) : std::string();
    if (uuid.empty()) uuid = generateUuidV4();
    const std::optional<CachedEntityRecord> cached = cache_.findCachedEntityById(kEmployeesType, uuid);
    // A row marked deleted doesn't count as live: its revision and creation time start afresh. A
    // live row at revision 4 is saved as 5 and keeps its created_at.
    const bool live = cached && cached->operation != "delete";
    const std::string now = clock_.now().toUtc().toIso8601();
    const std::int64_t revision = live ? cached->revision + 1 : 1;
    // Starting from the cached payload preserves keys the form knows nothing about.
    Json payload = cached && cached->payload.is_object() ? cached->payload : Json::object();
    std::string createdAt = now;
    if (live) {
        const Json* stored = findMember(cached->payload, "created_at");
        if (stored != nullptr && stored->is_string() && !stored->get<std::string>().empty())
            createdAt = stored->get<std::string>();
    }
    // A text the card was filled with and the person left as it was keeps
    // its stored value (trailing spaces too); a typed one is trimmed.
    const auto untouched = [&](const std::string& typed, std::string EmployeeRecord::*field) {
        // Compares the raw typed text, before trimming, with the field the form was opened on.
        // Without a live row this is false for every field, so a new employee gets all of them
        // written.
        return live && form.editedEmployee && typed == (*form.editedEmployee).*field;
    };
    payload["id"] = uuid;
    if (!untouched(form.employeeName, &EmployeeRecord::name)) payload["name"] = trimText(form.employeeName);
    if (!untouched(form.employeePhone, &EmployeeRecord::phone)) payload["phone"] = textOrNullJson(form.employeePhone);
    if (!untouched(form.employeeAddress, &EmployeeRecord::address))
        payload["address"] = textOrNullJson(form.employeeAddress);
    payload["point_id"] = primary;
    payload["point_ids"] = pointIdsJson(ids);
    payload["salary_per_shift"] = moneyJsonReal(employeeTypedPay(form.salaryPerShiftText));
    payload["repair_percent"] = employeeTypedPercent(form.repairPercentText);
    payload["parts_percent"] = employeeTypedPercent(form.partsPercentText);
    // The next backend keeps the passport text as the employee's notes.
    const std::string passport = trimText(form.employeePassport);
    if (!untouched(form.employeePassport, &EmployeeRecord::passport)) {
        if (!passport.empty())
            payload["notes"] = passport;
        else if (!cached || !payload.contains("notes"))
            payload["notes"] = Json();
    }
    payload["created_at"] = createdAt;
    payload["updated_at"] = now;
    payload["revision"] = revision;
    const std::string eventId = generateUuidV4();
    // The row and its event carry the same payload and revision and are committed together;
    // otherwise the cache could show a change that was never queued, or the reverse.
    cache_.runEntityCacheTransaction([&](SqliteDatabase& db) {
        cache_.upsertEntityCacheRow(db, now, uuid, kEmployeesType, payload, revision);
        outbox_.enqueueOutboxEvent(db, uuid, kEmployeesType, eventId, payload, revision);
    });
    return uuid;
}

std::string StaffRepository::saveEmployeePointsNext(const EmployeeRecord& employee,
                                                    const std::vector<RentalPoint>& points,
                                                    const std::optional<RentalPoint>& primary) {
    const std::string uuid = employeeUuidOf(employee);
    const std::optional<CachedEntityRecord> cached = cache_.findCachedEntityById(kEmployeesType, uuid);
    // A points-only change builds on an existing employee, so a missing or deleted row is an error
    // here, whereas saveEmployeeNext would start a new one.
    if (!cached || cached->operation == "delete")
        throw StateError("Employee is missing from the local authoritative cache");
    const std::vector<std::string> ids = pointServerIds(points);
    const std::string primaryId = primaryPointServerId(primary, ids);
    const std::int64_t revision = cached->revision + 1;
    const std::string now = clock_.now().toUtc().toIso8601();
    Json patch = Json::object();
    patch["id"] = uuid;
    patch["point_id"] = primaryId;
    patch["point_ids"] = pointIdsJson(ids);
    patch["updated_at"] = now;
    patch["revision"] = revision;
    Json payload = cached->payload.is_object() ? cached->payload : Json::object();
    // Overwrites just the patched keys in the full cached payload; name, pay and the rest stay as
    // they were.
    for (const auto& [key, value] : patch.items()) payload[key] = value;
    const std::string eventId = generateUuidV4();
    OutboxEnqueueOptions options;
    // The queued event holds five keys rather than a whole employee, and coalescing is turned off
    // for it; the full save and the delete keep the default option.
    options.coalesce = false;
    cache_.runEntityCacheTransaction([&](SqliteDatabase& db) {
        cache_.upsertEntityCacheRow(db, now, uuid, kEmployeesType, payload, revision);
        outbox_.enqueueOutboxEvent(db, uuid, kEmployeesType, eventId, patch, revision, options);
    });
    return uuid;
}

// The cache row isn't removed but rewritten with the operation "delete", the mark both save
// methods look for. Without a cached row the revision is 1 and the payload holds just the id. The
// event itself needs no more than the id.
void StaffRepository::deleteEmployeeNext(const EmployeeRecord& employee) {
    const std::string uuid = employeeUuidOf(employee);
    const std::optional<CachedEntityRecord> cached = cache_.findCachedEntityById(kEmployeesType, uuid);
    const std::int64_t revision = cached ? cached->revision + 1 : 1;
    const std::string now = clock_.now().toUtc().toIso8601();
    Json payload = cached && cached->payload.is_object() ? cached->payload : Json::object();
    payload["id"] = uuid;
    const std::string eventId = generateUuidV4();
    OutboxEnqueueOptions options;
    options.operation = "delete";
    cache_.runEntityCacheTransaction([&](SqliteDatabase& db) {
        cache_.upsertEntityCacheRow(db, now, uuid, kEmployeesType, payload, revision, "delete");
        outbox_.enqueueOutboxEvent(db, uuid, kEmployeesType, eventId, Json{{"id", uuid}}, revision, options);
    });
}

LegacyCacheRow employeeCacheRow(const EmployeeRecord& employee) { return legacyEmployeeCacheRow(employee); }

EmployeeRecord createEmployeeLegacy(const LegacyEmployeeWrites& writes, const StaffEditorForm& form,
                                    const std::optional<RentalPoint>& point) {
    const Clock& clock = *writes.clock;
    const std::string now = clock.now().toUtc().toIso8601();
    SqliteDatabase& db = *writes.database->open();
    EmployeeRecord created;
    // A negative id marks a row the server hasn't numbered: a clock at 1700000000000 ms gives
    // -1700000000000. Saving and deleting branch on this sign.
    created.id = -employeeEpochMillis(clock);
    created.name = trimText(form.employeeName);
    if (point) {
        created.point_id = point->id;
        created.point_name = point->name;
    }
    created.phone = trimText(form.employeePhone);
    created.passport = trimText(form.employeePassport);
    created.address = trimText(form.employeeAddress);
    created.salary_per_shift = employeeTypedPay(form.salaryPerShiftText);
    created.repair_percent = employeeTypedPercent(form.repairPercentText);
    created.parts_percent = employeeTypedPercent(form.partsPercentText);
    created.created_at = now;
    // Links the cache row to its queued create: later edits and deletes find the pending operation
    // by this reference, not by the temporary id.
    created.local_ref = makeLocalPendingId("employee", clock.now());
    created.local_state = "pending_create";
    Json row = employeeCacheRow(created).columns;
    // The temporary id and the local state have meaning in this cache alone, so they are left out
    // of the queued create; the cache row inserted below keeps both.
    row.erase("id");
    row.erase("local_state");
    // The queued create and its cache row together, or neither.
    db.transaction([&] {
        insertLegacyOutboxOperation(db, clock, writes.deviceId, "table.create", row, std::nullopt, "employees");
        insertLegacyCacheRow(db, LegacyCacheTable::employees, employeeCacheRow(created), now);
    });
    return created;
}

void saveEmployeeLegacy(const LegacyEmployeeWrites& writes, const StaffEditorForm& form,
                        const std::optional<RentalPoint>& point) {
    if (!form.editedEmployee) {
        createEmployeeLegacy(writes, form, point);
        return;
    }
    const Clock& clock = *writes.clock;
    const std::string now = clock.now().toUtc().toIso8601();
    Json fields = Json::object();
    fields["name"] = trimText(form.employeeName);
    SqliteDatabase& db = *writes.database->open();
    const EmployeeRecord& employee = *form.editedEmployee;
    std::string localRef = trimText(employee.local_ref.value_or(std::string()));
    // Gives a row without a reference a new one, which is then stored both in the queued fields
    // and in the cache row.
    if (localRef.empty()) localRef = makeLocalPendingId("employee", clock.now());
    // With no point chosen, the id and the name both fall back to the employee's current ones, so
    // the pair stays consistent; an employee without a point gets a null id.
    fields["point_id"] = point ? Json(point->id) : (employee.point_id ? Json(*employee.point_id) : Json());
    fields["point_name"] = point ? point->name : employee.point_name;
    fields["phone"] = trimText(form.employeePhone);
    fields["passport"] = trimText(form.employeePassport);
    fields["address"] = trimText(form.employeeAddress);
    fields["salary_per_shift"] = moneyJsonReal(employeeTypedPay(form.salaryPerShiftText));
    fields["repair_percent"] = employeeTypedPercent(form.repairPercentText);
    fields["parts_percent"] = employeeTypedPercent(form.partsPercentText);
    fields["local_ref"] = localRef;
    // A positive id means the server knows the row, so the edit goes out as a patch; otherwise it
    // is folded into the waiting create.
    const bool sent = employee.id > 0;
    db.transaction([&] {
        // A row made here whose create has gone out queues nothing: a second
        // create would make a second employee on the server.
        if (sent) {
            queueTablePatch(db, clock, writes.deviceId, fields, employee.id, "employees");
        } else {
            mergeIntoPendingTableCreate(db, clock, "employees", localRef, fields);
        }
        // Binds the same values as the queued fields, so the cache shows what is to be sent. The
        // row is found by its current id, which an edit doesn't change, and a row with a temporary
        // id stays "pending_create".
        db.execute(
            "UPDATE employees_cache SET name = ?, point_id = ?, point_name = ?, phone = ?, passport = ?, address = ?, "
            "salary_per_shift = ?, repair_percent = ?, parts_percent = ?, local_ref = ?, local_state = ?, "
            "cached_at = ? WHERE id = ?",
            {fields["name"], fields["point_id"], fields["point_name"], fields["phone"], fields["passport"],
             fields["address"], fields["salary_per_shift"], fields["repair_percent"], fields["parts_percent"], localRef,
             std::string(sent ? "pending_patch" : "pending_create"), now, employee.id});
    });
}

void deleteEmployeeLegacy(const LegacyEmployeeWrites& writes, const EmployeeRecord& employee) {
    SqliteDatabase& db = *writes.database->open();
    db.transaction([&] {
        if (employee.id > 0) {
            // Waiting patches are dropped before the delete is queued, as they would only edit a
            // row about to disappear.
            dropPendingRowPatches(db, "employees", employee.id);
            insertLegacyOutboxOperation(db, *writes.clock, writes.deviceId, "table.delete", Json{{"id", employee.id}},
                                        std::to_string(employee.id), "employees");
        } else {
            // There is no server id to delete by, so the queued create is withdrawn by its local
            // reference instead of queuing a "table.delete".
            deletePendingTableCreateByLocalRef(db, trimText(employee.local_ref.value_or(std::string())), "employees");
        }
        // Runs in both cases and inside the same transaction, so the row leaves the cache only
        // together with the change to the queue.
        db.execute("DELETE FROM employees_cache WHERE id = ?", {employee.id});
    });
}

}  // namespace nurv

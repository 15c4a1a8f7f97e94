/*
 * Changes a legacy repair's status or issues it, updating the local cache and the outbox together.
 * Both entry points build one set of fields, hand it to queueLegacyRepairFields and write the
 * matching columns to repair_cache inside the same transaction. Issuing also lowers parts_cache
 * through decrementLegacyPartStock and queues a table patch for each part taken. An exception
 * thrown inside the transaction is what keeps row, queue and stock in step, so these writes must
 * not be moved out of it.
 */
#include "repairs/operations/legacy/legacy_repair_status.h"

#include "core/base/errors.h"
#include "core/base/text.h"
#include "core/json/lenient_values.h"
#include "repairs/operations/legacy/legacy_repair_outbox.h"
#include "repairs/operations/legacy/save_legacy_repair.h"
#include "repairs/operations/vocabulary/payment_words.h"
#include "repairs/operations/vocabulary/repair_id_lists.h"
#include "repairs/operations/vocabulary/repair_states.h"
#include "sync/legacy/queued_table_operations.h"

namespace nurv {

// An id below 1 marks a repair the server has not numbered yet. Such a repair without a local id
// has nothing to be matched by, so nothing is queued for it.
void queueLegacyRepairFields(SqliteDatabase& tx, const Clock& clock, const std::string& deviceId,
                             const RepairRecord& repair, const Json& fields) {
    const std::string localId = trimText(repair.local_repair_id.value_or(std::string()));
    if (repair.id < 1 && !localId.empty()) {
        mergePendingRepairCreate(tx, clock, localId, fields);
    } else if (repair.id > 0) {
        queueLegacyRepairPatch(tx, clock, deviceId, fields, repair.id);
    }
}

void legacyChangeRepairStatus(MainDatabase& database, const Clock& clock, const std::string& deviceId,
                              const RepairRecord& repair, const std::string& target) {
    const std::string now = clock.now().toUtc().toIso8601();
    std::string status = trimText(target);
    if (status.empty()) status = "in_progress";
    Json fields = Json::object();
    fields["status"] = status;
    fields["updated_at"] = now;
    const bool open = isOpenRepairStatus(status);
    // Only an open target touches closed_at; for a closed one the stored date stays as it is, in
    // the queued fields and in the row.
    if (open) {
        fields["closed_at"] = "";
        // Either sign of an earlier closing is enough: a repair whose status is already open but
        // which still carries a closed_at date is also sent with force_reopen.
        if (!isOpenRepairStatus(repair.status) || !trimText(repair.closed_at.value_or("")).empty()) {
            fields["force_reopen"] = true;
        }
    }
    const std::string localState = repair.id > 0 ? "pending_patch" : "pending_create";
    const std::shared_ptr<SqliteDatabase> db = database.open();
    // The queued fields and the row change together.
    db->transaction([&] {
        queueLegacyRepairFields(*db, clock, deviceId, repair, fields);
        if (open) {
            db->execute(
                "UPDATE repair_cache SET status = ?, closed_at = ?, updated_at = ?, local_state = ?, cached_at = ? "
                "WHERE id = ?",
                {status, "", now, localState, now, repair.id});
        } else {
            db->execute(
                "UPDATE repair_cache SET status = ?, updated_at = ?, local_state = ?, cached_at = ? WHERE id = ?",
                {status, now, localState, now, repair.id});
        }
    });
}

// Must run inside a transaction: parts are updated one by one, so a shortage at a later part
// relies on the rollback to undo the earlier ones.
std::vector<std::pair<std::int64_t, std::int64_t>> decrementLegacyPartStock(
    SqliteDatabase& tx, const std::string& at, const std::map<std::int64_t, std::int64_t>& quantities) {
    std::vector<std::pair<std::int64_t, std::int64_t>> taken;
    for (const auto& [partId, required] : quantities) {
        if (partId <= 0 || required <= 0) continue;
        const std::optional<Json> row = tx.queryOne("SELECT quantity FROM parts_cache WHERE id = ? LIMIT 1", {partId});
        if (!row) continue;
        const std::int64_t current = toIntLenient(row->value("quantity", Json()), 0);
        const std::int64_t next = current - required;
        // With 5 in stock, taking 2 stores 3, while taking 6 would give -1 and is refused;
        // reaching exactly 0 is allowed.
        if (next < 0) {
            throw StateError("Недостаточно запчасти #" + std::to_string(partId) + ": доступно " +
                             std::to_string(current) + ", требуется " + std::to_string(required) + ".");
        }
        tx.execute("UPDATE parts_cache SET quantity = ?, local_state = 'pending_patch', cached_at = ? WHERE id = ?",
                   {next, at, partId});
        taken.emplace_back(partId, next);
    }
    return taken;
}

void legacyIssueRepair(MainDatabase& database, const Clock& clock, const std::string& deviceId,
                       const std::optional<EmployeeRecord>& employee, const std::optional<Instant>& issueDate,
                       const std::string& paymentLabel, const RepairRecord& repair) {
    // One moment serves as closing, update and cache time, so a chosen issue date also sets
    // updated_at and cached_at.
    const std::string at = (issueDate ? *issueDate : clock.now()).toUtc().toIso8601();
    const std::string paymentType = paymentMethodLabelFromText(paymentLabel);
    // The chosen employee wins over the one stored on the repair. If neither gives an id or a
    // name, that key and column are left out, so the existing value is not blanked.
    const std::optional<std::int64_t> employeeId =
        employee ? std::optional<std::int64_t>(employee->id) : repair.employee_id;
    const std::string adminName = trimText(employee ? employee->name : repair.admin_name);
    Json fields = Json::object();
    fields["status"] = "issued";
    fields["closed_at"] = at;
    fields["updated_at"] = at;
    fields["payment_status"] = "paid";
    fields["payment_type"] = paymentType;
    if (employeeId) fields["employee_id"] = *employeeId;
    if (!adminName.empty()) fields["admin_name"] = adminName;

    // Repeated ids are the quantities: "3,3,5" means two of part 3 and one of part 5.
    const std::map<std::int64_t, std::int64_t> quantities = countIdList(repair.parts_ids);
    const std::shared_ptr<SqliteDatabase> db = database.open();
    // Checked before anything is written. A part with no cache row counts as stock 0 here and is
    // refused, whereas decrementLegacyPartStock would skip it.
    requireLegacyPartStock(*db, quantities);
    // The queued issue, the row, the stock and its patches commit together,
    // so a stock refusal inside leaves no issue queued.
    db->transaction([&] {
        queueLegacyRepairFields(*db, clock, deviceId, repair, fields);
        std::string sql =
            "UPDATE repair_cache SET status = 'issued', closed_at = ?, updated_at = ?, payment_status = 'paid', "
            "payment_type = ?, local_state = ?, cached_at = ?";
        // The parameters must follow the order of the question marks: the optional employee
        // columns add theirs at the end, and the id for the WHERE clause comes last.
        SqlParams params{at, at, paymentType, repair.id > 0 ? "pending_close" : "pending_create", at};
        if (employeeId) {
            sql += ", employee_id = ?";
            params.push_back(*employeeId);
        }
        if (!adminName.empty()) {
            sql += ", admin_name = ?";
            params.push_back(adminName);
        }
        sql += " WHERE id = ?";
        params.push_back(repair.id);
        db->execute(sql, params);
        for (const auto& [partId, quantity] : decrementLegacyPartStock(*db, at, quantities)) {
            // The patch carries the new absolute stock, not the amount taken.
            queueTablePatch(*db, clock, deviceId, Json::object({{"quantity", quantity}}), partId, "parts");
        }
    });
}

}  // namespace nurv

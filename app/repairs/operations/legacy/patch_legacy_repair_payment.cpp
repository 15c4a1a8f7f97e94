/*
 * Records a new payment method and status for a legacy repair, in the outbox and in its cache row.
 * The repair's id decides the route: below 1 the fields join the waiting create found by local id,
 * otherwise they go into a patch.
 */
#include "repairs/operations/legacy/patch_legacy_repair_payment.h"

#include "core/base/text.h"
#include "repairs/operations/legacy/legacy_repair_outbox.h"
#include "repairs/operations/vocabulary/payment_words.h"
#include "repairs/operations/vocabulary/repair_states.h"

namespace nurv {

void patchLegacyRepairPayment(MainDatabase& database, const Clock& clock, const std::string& deviceId,
                              const std::string& paymentStatus, const std::string& method, const RepairRecord& repair) {
    const std::string now = clock.now().toUtc().toIso8601();
    std::string status = trimText(paymentStatus);
    if (status.empty()) status = "paid";
    Json patch = Json::object();
    patch["payment_type"] = paymentMethodLabelFromText(method);
    patch["payment_status"] = status;
    patch["updated_at"] = now;
    // A closed repair's status travels with the payment; for an open one it is left out, so the
    // patch says nothing about it.
    if (!isOpenRepairStatus(repair.status)) patch["status"] = trimText(repair.status);
    const std::string localId = trimText(repair.local_repair_id.value_or(std::string()));
    const std::shared_ptr<SqliteDatabase> db = database.open();
    // One transaction, so the row is never marked pending when queueing its fields has thrown.
    db->transaction([&] {
        if (repair.id < 1 && !localId.empty()) {
            mergePendingRepairCreate(*db, clock, localId, patch);
        } else if (repair.id >= 1) {
            queueLegacyRepairPatch(*db, clock, deviceId, patch, repair.id);
        }
        db->execute(
            "UPDATE repair_cache SET payment_type = ?, payment_status = ?, updated_at = ?, local_state = ?, cached_at "
            "= "
            "? WHERE id = ?",
            {patch.at("payment_type"), status, now, repair.id > 0 ? "pending_patch" : "pending_create", now,
             repair.id});
    });
}

}  // namespace nurv

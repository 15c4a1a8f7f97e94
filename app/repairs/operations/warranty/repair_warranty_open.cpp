/*
 * Opens a warranty claim in two stages. The inputs are first checked and turned into a command
 * without touching the database. Then one transaction compares the command with the cached source
 * repair, looks for a competing claim, writes the new repair's row and stages the operation. The
 * source row is only read, and its revision ties the claim to the state the caller saw.
 */
#include "repairs/operations/warranty/repair_warranty_open.h"

#include "core/base/errors.h"
#include "core/base/text.h"
#include "core/errors/errors_revision.h"
#include "core/json/lenient_values.h"
#include "core/text/money.h"
#include "core/text/money_format.h"
#include "rentals/operations/inputs/rental_operation_inputs.h"
#include "rentals/operations/store/decode_entity_payload.h"
#include "rentals/operations/store/payload_member.h"
#include "rentals/operations/store/require_server_uuid.h"
#include "rentals/operations/store/upsert_projected_entity_row.h"
#include "repairs/operations/store/repair_rows.h"
#include "repairs/operations/vocabulary/payment_words.h"

#include <cmath>

namespace nurv {

namespace {

// Expects a code already folded by normalizeCodeTextOf, so " Issued " matches as "issued". The
// list is narrower than isFinishedRepairStatus: Russian status words do not qualify.
bool isIssuedSourceStatus(const std::string& code) {
    return code == "issued" || code == "closed" || code == "completed" || code == "done";
}

}  // namespace

std::string warrantySourceReference(const RepairRecord& source) {
    const std::string id = trimText(source.local_repair_id.value_or(""));
    return id.empty() ? "#" + std::to_string(source.id) : id;
}

void buildRepairWarrantyOpenCommand(BusinessOperationStore& store, const RepairWarrantyOpenInputs& inputs) {
    const std::string operationId =
        requireServerUuid(std::optional<std::string>(inputs.operationId), "repair warranty operation");
    const std::string repairId = requireServerUuid(std::optional<std::string>(inputs.newRepairId), "warranty repair");
    const std::string sourceId = requireServerUuid(inputs.source.local_repair_id, "warranty source repair");
    if (repairId == sourceId) throw StateError("A warranty repair cannot reference itself.");
    const std::string pointId = requireServerUuid(inputs.point.external_id, "point");
    const std::string masterId = requireServerUuid(inputs.master.local_ref, "warranty repair master");
    // Called for its check alone; the operator's id does not enter the command, which names the
    // master.
    requireServerUuid(inputs.operatorEmployee.local_ref, "warranty operator");
    const std::string description = trimText(inputs.description);
    if (description.empty()) throw StateError("Опишите причину гарантийного обращения.");
    // The limit counts UTF-16 units, not bytes: a Cyrillic letter is one unit though it takes two
    // bytes in UTF-8, and a character beyond the basic plane is two.
    if (utf16Length(description) > 20000) throw StateError("Описание гарантийного обращения слишком длинное.");

    // Read once, so the command, the new repair's timestamps and the staged operation carry the
    // same moment.
    const std::string at = store.clock().now().toUtc().toIso8601();
    const std::int64_t expectedSource = inputs.source.revision;
    Json command = Json::object();
    command["id"] = operationId;
    command["kind"] = "repair_warranty_open";
    command["contract_version"] = "repair_warranty_open.v1";
    command["repair_id"] = repairId;
    command["source_repair_id"] = sourceId;
    command["expected_source_revision"] = expectedSource;
    command["point_id"] = pointId;
    command["employee_id"] = masterId;
    command["master_id"] = masterId;
    command["problem_description"] = description;
    command["occurred_at"] = at;

    const std::shared_ptr<SqliteDatabase> db = store.openPreparedDatabase();
    db->transaction([&] {
        // This has to precede the other checks: after a first successful run the new repair is in
        // the cache, and a repeat would be refused for a used id or an open claim instead of
        // ending quietly.
        if (isRepairCommandReplay(*db, operationId, command, RepairOperationFamily::warranty)) return;
        const std::optional<Json> sourceRow = findEntityCacheRow(*db, "repairs", sourceId);
        if (!sourceRow || isDeletedEntityRow(*sourceRow)) throw StateError("Warranty source repair is unavailable.");
        // From here on the cached payload decides, not inputs.source, which may have been loaded
        // earlier.
        const Json source = decodeEntityPayload(*sourceRow);
        const std::int64_t revision = maxRevision(*sourceRow, source);
        // Any difference is a conflict, in either direction: expected 4 against a cached 5 stops
        // the claim, so the user's decision never applies to a state they did not see.
        if (revision != expectedSource) throw RepairRevisionConflict(expectedSource, revision);
        // The payload's id is trimmed and lower-cased first, so blanks or letter case do not make
        // it another point.
        if (toLowerText(trimText(payloadMemberText(source, "point_id"))) != pointId) {
            throw StateError("Гарантию открывают на точке исходного ремонта.");
        }
        if (!trimText(payloadMemberText(source, "warranty_source_repair_id")).empty()) {
            throw StateError("По гарантийному ремонту нельзя открыть ещё одну гарантию.");
        }
        const Money total = Money::fromRoubles(toDoubleLenient(payloadMember(source, "total_amount")));
        const Money paid = Money::fromRoubles(toDoubleLenient(payloadMember(source, "paid_amount")));
        // The amounts must match to the kopeck: 1500.00 with 1499.99 paid is refused, and so is an
        // overpayment. A total of zero is refused too, even when its status says paid.
        if (!isIssuedSourceStatus(normalizeCodeTextOf(payloadMember(source, "status"))) ||
            normalizePaymentStatus(payloadMemberText(source, "payment_status")) != std::optional<std::string>("paid") ||
            !total.isPositive() || paid != total) {
            throw StateError("Гарантия возможна только по выданному и полностью оплаченному ремонту.");
        }
        // Unlike the source lookup, this does not ask whether the row is deleted; any row found
        // under the id blocks it.
        if (findEntityCacheRow(*db, "repairs", repairId)) throw StateError("Warranty repair id is already used.");
        bool openClaim = false;
        // The link to the source is read from inside each payload, so every repair row not marked
        // deleted is decoded. A claim blocks a new one while its closed_at is blank, whatever its
        // status says; a closed claim does not.
        db->forEachRow(
            "SELECT payload_json FROM next_entity_cache WHERE entity_type = 'repairs' AND operation <> "
            "'delete'",
            {}, [&](const Json& row) {
                const Json claim = decodeEntityPayload(row);
                if (toLowerText(trimText(payloadMemberText(claim, "warranty_source_repair_id"))) == sourceId &&
                    trimText(payloadMemberText(claim, "closed_at")).empty()) {
                    openClaim = true;
                }
            });
        if (openClaim) throw StateError("По этому ремонту уже открыто гарантийное обращение.");
        const std::string clientId = toLowerText(trimText(payloadMemberText(source, "client_id")));
        if (clientId.empty()) throw StateError("У исходного ремонта нет клиента: гарантию открыть нельзя.");

        // Client and bike come from the source, while the amounts start at zero. The filled
        // warranty_source_repair_id and null closed_at are what the scan above finds on the next
        // attempt for the same source.
        Json repair = Json::object();
        repair["id"] = repairId;
        repair["point_id"] = pointId;
        repair["client_id"] = clientId;
        repair["master_id"] = masterId;
        repair["bike_description"] = trimText(payloadMemberText(source, "bike_description"));
        repair["status"] = "in_progress";
        repair["problem_description"] = description;
        repair["work_description"] = nullptr;
        repair["total_amount"] = 0.0;
        repair["paid_amount"] = 0.0;
        repair["payment_method"] = nullptr;
        repair["payment_status"] = "unpaid";
        repair["issued_at"] = nullptr;
        repair["closed_at"] = nullptr;
        repair["completed_at"] = nullptr;
        repair["warranty_source_repair_id"] = sourceId;
        repair["warranty_source_revision"] = expectedSource;
        repair["warranty_opened_at"] = at;
        repair["created_at"] = at;
        repair["updated_at"] = at;
        repair["revision"] = 1;
        upsertProjectedEntityRow(store.entityCache(), *db, repairId, "repairs", at, repair, pointId, 1);
        // Staged in the transaction that writes the projected row, so the visible repair and its
        // queued command belong together.
        store.stageBusinessOperation(*db, newBusinessOperationUuid(), at, operationId, command, pointId);
    });
}

}  // namespace nurv

/*
 * Checks a request to close some items of a rental, applies the result to the local entity cache
 * and stages the operation. The coroutine turns the inputs into a PartialCloseCommand before it
 * opens the database. projectRentalPartialClose then runs in one transaction: it settles a
 * repeated operation id, checks the rental, items and bikes, and only then writes items, bikes,
 * rental and operation. One timestamp is used throughout, and the rental ends only when no open
 * item is left.
 */
#include "rentals/changes/partial/build_rental_partial_close_operation.h"

#include "core/base/text.h"
#include "core/errors/errors_revision.h"
#include "core/json/lenient_values.h"
#include "rentals/changes/actions/rental_change_pieces.h"
#include "rentals/operations/bodies/is_bike_in_other_active_rental.h"
#include "rentals/operations/bodies/rental_rows.h"
#include "rentals/operations/inputs/rental_operation_inputs.h"
#include "rentals/operations/scope/rental_command_scope.h"
#include "rentals/operations/store/decode_entity_payload.h"
#include "rentals/operations/store/encode_json_text_canonical.h"
#include "rentals/operations/store/promotion_lineage.h"
#include "rentals/operations/store/require_live_entity_cache_row.h"
#include "rentals/operations/store/require_non_negative_money.h"
#include "rentals/operations/store/require_positive_expected_revision.h"
#include "rentals/operations/store/require_server_uuid.h"
#include "rentals/operations/store/upsert_projected_entity_row.h"
#include "rentals/operations/update/append_comment_line.h"

#include <algorithm>
#include <map>
#include <memory>
#include <regex>
#include <set>

namespace nurv {

namespace {

// Collects the checked values so that the operation body and the projection work from the same
// data. The operation is built from the other fields, so they must be filled first.
struct PartialCloseCommand {
    RentalCommandScope scope;
    std::string operationId;
    std::string rentalId;
    std::int64_t expectedRevision = 0;
    std::vector<std::string> itemIds;
    std::string at;
    Json operation;
};

bool isPartialCloseItemUuid(const std::string& id) {
    // Accepts lowercase hex only, so both callers lower the text before asking.
    static const std::regex uuid("^[0-9a-f]{8}-[0-9a-f]{4}-[0-9a-f]{4}-[0-9a-f]{4}-[0-9a-f]{12}$");
    return std::regex_match(id, uuid);
}

Json partialCloseOperation(const PartialCloseCommand& c, const RentalPartialCloseInputs& in,
                           const std::optional<std::string>& reason) {
    Json op = Json::object();
    op["id"] = c.operationId;
    op["kind"] = "rental_partial_close";
    // Absent readings and an absent reason leave their keys out, while a missing shift is written
    // as an explicit null.
    if (in.odometerReadings && in.odometerReadings->is_array() && !in.odometerReadings->empty()) {
        op["odometer_readings"] = *in.odometerReadings;
    }
    op["contract_version"] = "rental_partial_close.v1";
    op["rental_id"] = c.rentalId;
    op["expected_revision"] = c.expectedRevision;
    op["point_id"] = c.scope.point_id;
    op["shift_id"] = c.scope.shift_id ? Json(*c.scope.shift_id) : Json(nullptr);
    op["employee_id"] = c.scope.employee_id;
    op["item_ids"] = c.itemIds;
    if (reason) op["reason"] = *reason;
    op["occurred_at"] = c.at;
    return op;
}

void projectRentalPartialClose(BusinessOperationStore& store, SqliteDatabase& tx, PartialCloseCommand& c) {
    EntityCacheStore& cache = store.entityCache();
    const std::string& pointId = c.scope.point_id;
    // Comes before the replay check and the staging, so the operation compared is the one that
    // would be stored.
    attachPromotionToOperation(tx, c.operation);
    if (const std::optional<Json> stored = findLiveEntityCacheRow(tx, "business_operations", c.operationId)) {
        const Json payload = entityPayloadOrRowFields(decodeEntityPayload(*stored));
        // The same id with the same replay key repeats a close already staged, and returning here
        // avoids raising revisions and staging it twice; the same id with another key is a
        // conflict. This has to precede the revision check: after a first run with expected
        // revision 7 the rental stands at 8, and a repeat would fail there.
        if (encodeJsonTextCanonical(partialCloseReplayKey(payload)) ==
            encodeJsonTextCanonical(partialCloseReplayKey(c.operation))) {
            return;
        }
        throw PartialCloseOperationIdConflict();
    }
    const Json rentalRow = requireLiveEntityCacheRow(tx, "rentals", c.rentalId);
    const Json rental = decodeEntityPayload(rentalRow);
    requireSamePoint(rental, pointId, "rental " + c.rentalId);
    const std::int64_t current = maxRevision(rentalRow, rental);
    if (current != c.expectedRevision) throw RentalRevisionConflict(c.expectedRevision, current);
    const std::string status = lowerTrimmedText(rental.value("status", Json()));
    if (status != "active" && status != "open") throw StateError("Only an active rental can be partially closed.");

    std::map<std::string, std::pair<Json, Json>> items;  // id -> (row, payload)
    for (const Json& row : loadLiveRentalItemRows(tx, c.rentalId)) {
        items[jsonTextForm(row.value("entity_id", Json()))] = {row, decodeEntityPayload(row)};
    }
    const std::set<std::string> chosen(c.itemIds.begin(), c.itemIds.end());
    std::map<std::string, Json> bikes;  // bike id -> row, ascending
    for (const std::string& id : c.itemIds) {
        const auto found = items.find(id);
        if (found == items.end()) throw StateError("Rental item " + id + " was not found in the local aggregate.");
        const Json& payload = found->second.second;
        if (isFinishedRentalStatus(payload.value("status", Json()))) {
            throw StateError("Rental item " + id + " is already closed.");
        }
        const std::string bikeId = lowerTrimmedText(payload.value("bike_id", Json()));
        if (!isPartialCloseItemUuid(bikeId)) throw StateError("rental item bike must have a valid server UUID.");
        // Each bike gets one status write, so two chosen items cannot both release the same one.
        if (bikes.contains(bikeId)) throw StateError("Two selected rental items reference the same bike.");
        // The bike is about to become available, so an open item that stays in this rental must
        // not still hold it. Chosen and finished items are passed over.
        for (const auto& [otherId, other] : items) {
            if (chosen.contains(otherId) || isFinishedRentalStatus(other.second.value("status", Json()))) continue;
            if (lowerTrimmedText(other.second.value("bike_id", Json())) == bikeId) {
                throw StateError("Этот велосипед ещё числится в другой активной позиции проката.");
            }
        }
        if (isBikeInOtherActiveRental(tx, bikeId, c.rentalId)) {
            throw StateError("Этот велосипед уже выдан в другом активном прокате.");
        }
        Json bikeRow = requireLiveEntityCacheRow(tx, "bikes", bikeId);
        const Json bike = decodeEntityPayload(bikeRow);
        requireSamePoint(bike, pointId, "bike " + bikeId);
        if (lowerTrimmedText(bike.value("status", Json())) != "rented") {
            throw StateError("Bike " + bikeId + " is no longer rented.");
        }
        bikes[bikeId] = std::move(bikeRow);
    }
    // Looks for items that are neither chosen nor finished. With three items, one already finished
    // and one chosen, the third remains and the rental stays active; choosing both open ones
    // completes it.
    bool remain = false;
    for (const auto& [id, entry] : items) {
        if (!chosen.contains(id) && !isFinishedRentalStatus(entry.second.value("status", Json()))) remain = true;
    }
    // A held deposit blocks only the close that would end the rental; earlier partial closes pass.
    if (!remain && lowerTrimmedText(rental.value("deposit_status", Json())) == "held") {
        throw StateError("Resolve the held rental deposit before closing the final item.");
    }
    // Projection starts only here, after the checks on all chosen items, so a refusal on the last
    // item finds nothing projected yet.
    for (const std::string& id : c.itemIds) {
        const auto& [row, payload] = items.at(id);
        Json updated = payload;
        updated["id"] = id;
        updated["status"] = "completed";
        updated["actual_end_time"] = c.at;
        updated["updated_at"] = c.at;
        // Each item counts its own revision, apart from the rental's.
        const std::int64_t revision = maxRevision(row, payload) + 1;
        updated["revision"] = revision;
        upsertProjectedEntityRow(cache, tx, id, "rental_items", c.at, updated, pointId, revision);
    }
    for (const auto& [bikeId, bikeRow] : bikes)
        projectBikeStatus(cache, tx, bikeRow, bikeId, "available", pointId, c.at);
    Json updated = rental;
    updated["id"] = c.rentalId;
    // A rental stored as "open" is written back as "active" while items remain.
    updated["status"] = remain ? "active" : "completed";
    updated["actual_end_time"] = remain ? Json(nullptr) : Json(c.at);
    updated["updated_at"] = c.at;
    updated["revision"] = current + 1;
    upsertProjectedEntityRow(cache, tx, c.rentalId, "rentals", c.at, updated, pointId, current + 1);
    // Staged in the same transaction as the projection, so the cache does not show a close that
    // has no operation.
    store.stageBusinessOperation(tx, newBusinessOperationUuid(), c.at, c.operationId, c.operation, pointId);
}

}  // namespace

QCoro::Task<RentalPartialCloseResult> buildRentalPartialCloseOperation(BusinessOperationStore* store,
                                                                       RentalPartialCloseInputs inputs) {
    const RentalPartialCloseInputs& in = inputs;
    PartialCloseCommand c;
    const std::optional<EmployeeShiftRecord> shift =
        resolveShiftForActorCommand(in.login, in.now, in.point, in.shift, store->clock());
    c.scope = shift ? checkRentalCommandScope(in.login, in.employee, in.point, *shift)
                    : closeWithoutShiftScope(in.login, in.administrator, in.employee, in.point);
    c.operationId = requireServerUuid(std::optional<std::string>(in.operationId), "rental partial close operation");
    c.rentalId = requireServerUuid(std::optional<std::string>(in.rentalId), "rental");
    c.expectedRevision = requirePositiveExpectedRevision(in.expectedRevision);
    const std::optional<std::string> reason = trimmedOrNull(in.reason);
    // The limit counts UTF-16 units, so a character outside the basic plane counts as two: 251
    // such emoji make 502 and are refused.
    if (reason && utf16Length(*reason) > 500) {
        throw StateError("Причина частичного закрытия не должна превышать 500 символов.");
    }
    std::set<std::string> seen;
    for (const std::string& raw : in.itemIds) {
        const std::string id = toLowerText(trimText(raw));
        if (!isPartialCloseItemUuid(id)) throw StateError("rental partial close item must have a valid server UUID.");
        // Compared after trimming and lowering, so one id in two spellings is found as a
        // duplicate.
        if (!seen.insert(id).second) throw StateError("The same rental item was selected twice.");
    }
    if (seen.empty()) throw StateError("Rental partial close requires at least one item.");
    // The set yields ascending ids, so the operation lists the same selection in the same order
    // however it was picked.
    c.itemIds.assign(seen.begin(), seen.end());
    c.at = in.now.toUtc().toIso8601();
    c.operation = partialCloseOperation(c, in, reason);

    const std::shared_ptr<SqliteDatabase> db = store->openPreparedDatabase();
    db->transaction([&] { projectRentalPartialClose(*store, *db, c); });
    co_return RentalPartialCloseResult{c.operationId};
}

}  // namespace nurv

/*
 * Turns a closed rental back into an active one as a single staged business operation.
 * buildRentalReopenOperation makes its checks before the database is opened, fixes the ids and one
 * timestamp in a command and hands that to projectRentalReopen inside a transaction. There the
 * rental, its items, their bikes and any later money are read and verified first; only then are
 * items, bikes and rental written, and the operation is staged last. A refusal is a thrown
 * StateError, so it leaves the transaction before the commit.
 */
#include "rentals/changes/reopen/build_rental_reopen_operation.h"

#include "core/base/errors.h"
#include "core/base/text.h"
#include "core/json/lenient_values.h"
#include "core/text/money_format.h"
#include "rentals/changes/actions/rental_item_row_pieces.h"
#include "rentals/operations/bodies/is_bike_in_other_active_rental.h"
#include "rentals/operations/bodies/rental_operation_idempotency.h"
#include "rentals/operations/bodies/rental_rows.h"
#include "rentals/operations/scope/rental_command_scope.h"
#include "rentals/operations/store/decode_entity_payload.h"
#include "rentals/operations/store/encode_json_text_canonical.h"
#include "rentals/operations/store/load_live_child_rows.h"
#include "rentals/operations/store/promotion_lineage.h"
#include "rentals/operations/store/require_live_entity_cache_row.h"
#include "rentals/operations/store/require_non_negative_money.h"
#include "rentals/operations/store/require_positive_expected_revision.h"
#include "rentals/operations/store/require_server_uuid.h"
#include "rentals/operations/store/upsert_projected_entity_row.h"
#include "rentals/operations/update/append_comment_line.h"

#include <cmath>
#include <map>
#include <memory>

namespace nurv {

namespace {

// What the transaction works from, settled before it opens. The scalar fields repeat values that
// are also inside `operation`, so a change to one has to be made in both.
struct RentalReopenCommand {
    RentalCommandScope scope;
    std::string operationId;
    std::string eventId;
    std::string rentalId;
    std::int64_t expectedRevision = 0;
    std::string reason;
    std::string at;
    Json operation;
};

// Items also count as closed when "returned", a status that loadReopenableRental does not accept
// for the rental itself.
bool isReopenClosedItemStatus(const Json& status) {
    const std::string word = lowerTrimmedText(status);
    return word == "completed" || word == "closed" || word == "returned";
}

// Converts to UTC so that times written with different offsets compare correctly; a value that is
// not text or does not parse gives none, and the caller decides what that means.
std::optional<Instant> reopenTimeOf(const Json& value) {
    if (!value.is_string()) return std::nullopt;
    const std::optional<Instant> parsed = Instant::parseIso8601(trimText(value.get<std::string>()));
    if (!parsed) return std::nullopt;
    return parsed->toUtc();
}

// The replay check without re-pricing: a reopen carries the historical
// prices of the close, which the current tariffs must not rewrite.
bool isRecordedReopen(SqliteDatabase& tx, const std::string& operationId, Json& operation) {
    // Done before the comparison and on the command's own JSON, so the operation that is compared
    // is also the one staged later.
    attachPromotionToOperation(tx, operation);
    const std::optional<Json> row = findLiveEntityCacheRow(tx, "business_operations", operationId);
    if (!row) return false;
    // Both sides go through the same identity and canonical encoding, so key order or spacing
    // cannot make equal operations look different. An equal one is a replay; a different one under
    // the same id is refused below.
    if (encodeJsonTextCanonical(rentalOperationIdentity(decodeEntityPayload(*row))) ==
        encodeJsonTextCanonical(rentalOperationIdentity(operation))) {
        return true;
    }
    throw StateError("This rental business operation id is already used by another action.");
}

Json loadReopenableRental(SqliteDatabase& tx, const std::string& rentalId, const std::string& pointId,
                          std::int64_t expectedRevision) {
    Json row = requireLiveEntityCacheRow(tx, "rentals", rentalId);
    const Json rental = decodeEntityPayload(row);
    requireSamePoint(rental, pointId, "rental " + rentalId);
    const std::string status = lowerTrimmedText(rental.value("status", Json()));
    if (status != "completed" && status != "closed") throw StateError("Only a completed rental can be reopened.");
    // Any difference is refused, not just a newer cache: with 7 expected, both 6 and 8 fail.
    // projectRentalReopen relies on this equality when it numbers the new revision.
    if (maxRevision(row, rental) != expectedRevision)
        throw StateError("Прокат изменился после загрузки. Обновите данные и повторите.");
    return row;
}

void projectRentalReopen(BusinessOperationStore& store, SqliteDatabase& tx, RentalReopenCommand& c) {
    EntityCacheStore& cache = store.entityCache();
    const std::string& pointId = c.scope.point_id;
    // Has to come before the status check: once a reopen is recorded the rental is active, and
    // loadReopenableRental would refuse the replay.
    if (isRecordedReopen(tx, c.operationId, c.operation)) return;
    const Json rentalRow = loadReopenableRental(tx, c.rentalId, pointId, c.expectedRevision);
    const Json rental = decodeEntityPayload(rentalRow);
    // The close time is the boundary for the later money check, so a rental without a readable one
    // cannot be reopened.
    const std::optional<Instant> closedAt = reopenTimeOf(rental.value("actual_end_time", Json()));
    if (!closedAt) throw StateError("The completed rental has no valid close time.");
    const std::string clientId = requireServerUuid(rental.value("client_id", Json()), "client");
    // Called for its refusal alone: the client's row must still be live, its content is not used.
    requireLiveEntityCacheRow(tx, "clients", clientId);

    std::map<std::string, std::pair<Json, Json>> closed;  // id -> (row, payload)
    for (const Json& row : loadLiveRentalItemRows(tx, c.rentalId)) {
        Json payload = decodeEntityPayload(row);
        // Items in another status stay out of the map and are neither required in the request nor
        // changed.
        if (isReopenClosedItemStatus(payload.value("status", Json()))) {
            closed[jsonTextForm(row.value("entity_id", Json()))] = {row, std::move(payload)};
        }
    }
    const Json& items = c.operation.at("items");
    // Equal counts plus containment prove the same set when the ids are distinct. With A and B
    // closed, a request for A alone fails on the count, and one for A and C fails on containment.
    bool complete = items.size() == closed.size();
    for (const Json& item : items) complete = complete && closed.contains(jsonTextForm(item.at("item_id")));
    if (!complete) throw StateError("Rental reopen must contain the complete closed item set.");

    std::vector<std::pair<std::string, Json>> bikes;
    for (const Json& item : items) {
        const Json& cached = closed.at(jsonTextForm(item.at("item_id"))).second;
        const std::string bikeId = jsonTextForm(item.at("bike_id"));
        // Only the cached id is trimmed and lower-cased, so the requested id must already be in
        // that form to match.
        if (lowerTrimmedText(cached.value("bike_id", Json())) != bikeId) {
            throw StateError("An existing rental item cannot change its bike.");
        }
        const Money cachedPrice = requireNonNegativeMoneyAmount(cached.value("price", Json()), "item price");
        const Money price = requireNonNegativeMoneyAmount(item.value("price", Json()), "item price");
        // The prices of the close are history: they are compared as money amounts, and the request
        // can confirm them but not change them.
        if (cachedPrice != price) throw StateError("При возврате проката в работу нельзя менять прежние цены.");
        Json bikeRow = requireLiveEntityCacheRow(tx, "bikes", bikeId);
        const Json bike = decodeEntityPayload(bikeRow);
        requireSamePoint(bike, pointId, "bike " + bikeId);
        requireExpectedBikeRevision("rental reopen", bikeId, item.value("bike_revision", Json()), bike, bikeRow);
        // Asked before the status check so that a bike out on another rental gets the specific
        // message instead of the general "no longer available".
        if (isBikeInOtherActiveRental(tx, bikeId, c.rentalId)) {
            throw StateError("Этот велосипед уже выдан в другом активном прокате.");
        }
        if (lowerTrimmedText(bike.value("status", Json())) != "available") {
            throw StateError("Bike " + bikeId + " is no longer available.");
        }
        // The row is kept for the write phase, which starts only after all bikes have passed.
        bikes.emplace_back(bikeId, std::move(bikeRow));
    }
    // The last check before the first write.
    if (hasFinancialFactsAfterClose(tx, c.rentalId, *closedAt)) {
        throw StateError(
            "Прокат нельзя вернуть в действующие: после его закрытия уже были возврат или другие финансовые операции.");
    }
    for (const Json& item : items) {
        const std::string itemId = jsonTextForm(item.at("item_id"));
        // Cannot miss: the completeness check above has found each requested id in the map.
        const auto& [row, payload] = closed.at(itemId);
        // Starts from the full cached payload, so price, bike and other fields not named below
        // carry over unchanged.
        Json updated = payload;
        updated["id"] = itemId;
        updated["status"] = "active";
        updated["actual_end_time"] = nullptr;
        updated["updated_at"] = c.at;
        // One above the revision known from row and payload, and the same number goes into the
        // payload and the upsert: 5 becomes 6 in both.
        const std::int64_t revision = maxRevision(row, payload) + 1;
        updated["revision"] = revision;
        upsertProjectedEntityRow(cache, tx, itemId, "rental_items", c.at, updated, pointId, revision);
    }
    for (const auto& [bikeId, bikeRow] : bikes) projectBikeStatus(cache, tx, bikeRow, bikeId, "rented", pointId, c.at);
    const std::string comment =
        appendCommentLine(trimmedOrNull(jsonTextForm(rental.value("comment", Json()))), "Reopened: " + c.reason);
    Json updated = rental;
    updated["id"] = c.rentalId;
    updated["status"] = "active";
    updated["actual_end_time"] = nullptr;
    updated["reopened_at"] = c.at;
    updated["reopen_count"] = toIntLenient(rental.value("reopen_count", Json())) + 1;
    updated["comment"] = comment;
    updated["updated_at"] = c.at;
    // The expected revision was proved equal to the cached one, so this is the same step as for
    // the items: 7 becomes 8.
    const std::int64_t revision = c.expectedRevision + 1;
    updated["revision"] = revision;
    upsertProjectedEntityRow(cache, tx, c.rentalId, "rentals", c.at, updated, pointId, revision);
    // Staged in the same transaction as the projected rows, so the local state and the operation
    // to be sent are committed together or not at all.
    store.stageBusinessOperation(tx, c.eventId, c.at, c.operationId, c.operation, pointId);
}

}  // namespace

void requireRentalReopenPermission(const LoginRecord* login, bool mayReopen) {
    requireAdministratorForCancelReopen(login, mayReopen);
}

bool hasFinancialFactsAfterClose(SqliteDatabase& tx, const std::string& rentalId, const Instant& closedAt) {
    const Instant close = closedAt.toUtc();
    for (const Json& row : loadLiveChildRows(tx, "cash_operations", "entity_id", rentalId)) {
        const Json payload = decodeEntityPayload(row);
        if (jsonTextForm(payload.value("entity_id", Json())) != rentalId) continue;
        // A refund blocks the reopen whatever its date, so this is decided before any time is
        // read.
        if (lowerTrimmedText(payload.value("entity_type", Json())) == "rental_refund") return true;
        const Json occurred = payload.value("occurred_at", Json());
        // created_at stands in only when occurred_at is not text. An occurred_at that is text but
        // unreadable is not replaced, and the row is then skipped.
        const std::optional<Instant> at =
            reopenTimeOf(occurred.is_string() ? occurred : payload.value("created_at", Json()));
        // Strictly later: with a close at 12:00:00, a row of 12:00:00 belongs to the close and one
        // of 12:00:01 blocks the reopen.
        if (at && *at > close) return true;
    }
    // json_extract raises an error on malformed JSON, hence the json_valid condition in front of
    // it.
    for (const Json& row :
         tx.query("SELECT payload_json FROM next_entity_cache WHERE entity_type = 'payments' AND operation <> 'delete' "
                  "AND json_valid(payload_json) AND json_extract(payload_json, '$.entity_id') = ?",
                  {rentalId})) {
        const Json payload = decodeEntityPayload(row);
        const std::string type = lowerTrimmedText(payload.value("entity_type", Json()));
        // The query matches on the id alone, so payments attached to another kind of entity are
        // dropped here; both spellings of the rental type count.
        if (type != "rental" && type != "rentals") continue;
        const std::optional<Instant> paid = reopenTimeOf(payload.value("paid_at", Json()));
        if (paid && *paid > close) return true;
    }
    return false;
}

// The inputs are taken by value and live in the coroutine frame, but `login` and `store` are plain
// pointers the caller must keep alive. The body has no co_await, so it does not suspend between
// the checks and the commit.
QCoro::Task<std::string> buildRentalReopenOperation(BusinessOperationStore* store, RentalReopenInputs inputs) {
    const RentalReopenInputs& in = inputs;
    requireRentalReopenPermission(in.login, in.mayReopen);
    RentalReopenCommand c;
    c.reason = trimText(in.reason);
    if (c.reason.empty()) throw StateError("Укажите причину возврата проката в работу.");
    const Instant now = store->clock().now().toUtc();
    const std::optional<EmployeeShiftRecord> shift =
        resolveShiftForActorCommand(in.login, now, in.point, in.shift, store->clock());
    // Without a shift the scope comes from a separate rule that also takes the administrator flag,
    // and shift_id is then written as null below.
    c.scope = shift ? checkRentalCommandScope(in.login, in.employee, in.point, *shift)
                    : reopenWithoutShiftScope(in.login, in.administrator, in.employee, in.point);
    c.rentalId = requireServerUuid(std::optional<std::string>(in.rentalId), "rental");
    c.expectedRevision = requirePositiveExpectedRevision(in.expectedRevision);
    const Json items = validateRentalItems(in.items);
    c.operationId = newBusinessOperationUuid();
    c.eventId = newBusinessOperationUuid();
    // One reading of the clock serves the shift lookup, the operation and the projected rows, so
    // their times agree.
    c.at = now.toIso8601();
    Json op = Json::object();
    op["id"] = c.operationId;
    op["kind"] = "rental_reopen";
    op["point_id"] = c.scope.point_id;
    op["shift_id"] = c.scope.shift_id ? Json(*c.scope.shift_id) : Json(nullptr);
    op["employee_id"] = c.scope.employee_id;
    op["occurred_at"] = c.at;
    op["rental_id"] = c.rentalId;
    op["expected_revision"] = c.expectedRevision;
    op["reason"] = c.reason;
    op["items"] = items;
    // Left empty because a reopen moves no money; the payments taken earlier stay as they are.
    op["cash_entries"] = Json::array();
    c.operation = std::move(op);

    const std::shared_ptr<SqliteDatabase> db = store->openPreparedDatabase();
    db->transaction([&] { projectRentalReopen(*store, *db, c); });
    co_return c.operationId;
}

}  // namespace nurv

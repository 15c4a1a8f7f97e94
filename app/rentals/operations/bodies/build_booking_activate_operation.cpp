/*
 * Turns the selected bikes of a booking into a rental: ids, times and scope are checked first,
 * then one transaction reads the booking, splits its money, prices the bikes and writes the
 * result. That transaction ends in one of three ways: the id of an earlier activation still on its
 * way, a stored contract intent with no rental written, or the rental rows together with a staged
 * operation. The helpers above the main function compare ids as lower-case UUID text and money as
 * whole kopecks. The order of the booking items ties the shares, the bike rows and the payload
 * items together, so it must not change midway.
 */
#include "rentals/operations/bodies/build_booking_activate_operation.h"

#include "cache/records/projections/inventory_category_labels.h"
#include "cache/store/mark_entity_cache_row_deleted.h"
#include "core/base/errors.h"
#include "core/base/text.h"
#include "core/crypto/identifiers.h"
#include "core/json/lenient_values.h"
#include "core/records/money_value.h"
#include "core/text/money_format.h"
#include "rentals/operations/bodies/rental_rows.h"
#include "rentals/operations/contracts/rental_contract_offer.h"
#include "rentals/operations/contracts/rental_operation_result.h"
#include "rentals/operations/inputs/normalise_sale_payment_method.h"
#include "rentals/operations/pricing/apply_category_pricing_to_operation.h"
#include "rentals/operations/pricing/category_tariff_code.h"
#include "rentals/operations/scope/rental_command_scope.h"
#include "rentals/operations/store/decode_entity_payload.h"
#include "rentals/operations/store/load_live_child_rows.h"
#include "rentals/operations/store/real_from_text.h"
#include "rentals/operations/store/record_cash_entries.h"
#include "rentals/operations/store/rental_operation_lookup_indexes.h"
#include "rentals/operations/store/require_live_entity_cache_row.h"
#include "rentals/operations/store/require_non_negative_money.h"
#include "rentals/operations/store/require_positive_expected_revision.h"
#include "rentals/operations/store/require_server_uuid.h"
#include "rentals/operations/store/upsert_projected_entity_row.h"
#include "session/records/role_words.h"

#include <algorithm>
#include <cmath>
#include <memory>
#include <regex>
#include <set>
#include <utility>

namespace nurv {

namespace {

// Exactly 24 hours passes, because the later test refuses only a shorter duration.
constexpr std::int64_t kPartnerMinimumMicros = 24LL * 60 * 60 * 1000000;
// The status sets here are searched with trimmed lower-case text, so a word added with a capital
// letter would never match.
const std::set<std::string> kLiveBookingStatuses = {"new", "reserved", "confirmed", "late", "payment_pending"};
// A reserved or booked bike still passes, since an activation hands out bikes that a booking
// holds.
const std::set<std::string> kLiveBikeStatuses = {"available", "free", "reserved", "booked"};
// A dead-lettered activation never reaches the server by itself: like a
// rejected one it waits for reconciliation instead of being replayed.
const std::set<std::string> kRejectedStatuses = {"rejected", "deadletter", "rejectedpendingreconcile",
                                                 "receiptidentitymismatch", "superseded"};
// A status found neither here nor among the rejected ones, an empty one included, counts as still
// on its way.
const std::set<std::string> kDeliveredStatuses = {"acked", "applied", "succeeded", "complete", "completed"};

bool isLowerUuid(const std::string& text) {
    // Static, so the pattern is compiled on the first call and reused for the ids that follow.
    static const std::regex pattern("^[0-9a-f]{8}-[0-9a-f]{4}-[0-9a-f]{4}-[0-9a-f]{4}-[0-9a-f]{12}$");
    return std::regex_match(text, pattern);
}

// Trims and lower-cases before the check, so ids that differ only in case become equal strings and
// can be used as set and map keys. The refusal text names the field for the caller.
std::string lowerUuidOrRefuse(const Json& value, const std::string& refusal) {
    const std::string text = lowerTrimmedText(value);
    if (!isLowerUuid(text)) throw StateError(refusal);
    return text;
}

Json optionalText(const std::optional<std::string>& value) { return value ? Json(*value) : Json(nullptr); }

// Money already in whole kopecks, written as the whole number 0 when spent.
Json remainderMoney(std::int64_t kopecks) {
    // A negative remainder also becomes 0. A positive one is written in roubles: 33350 kopecks
    // give 333.5.
    if (kopecks <= 0) return 0;
    return static_cast<double>(kopecks) / 100.0;
}

// Both ids are in checked lower-case form, which lets the bike id be looked up directly in the
// selection.
struct BookingPair {
    std::string bikeId;
    std::string bookingItemId;
};

// An intent is present only when a contract has to be signed first; the operation id then belongs
// to an activation that is not yet recorded.
struct ActivationOutcome {
    std::string operationId;
    std::optional<RentalContractIntent> intent;
};

// The booking's earlier activation that is still on its way to the server,
// or none; refuses while a rejected one waits for reconciliation, and
// refuses another selection while the first is on its way.
std::optional<std::string> findPendingActivation(SqliteDatabase& tx, const std::string& bookingId,
                                                 const std::set<std::string>& selected) {
    // On the index of the operations' booking ids (named: for the order the
    // planner takes the changed_at index and reads every business operation
    // of the file, most of an activation's time).
    const std::vector<Json> rows = tx.query(
        std::string("SELECT entity_id, payload_json FROM next_entity_cache INDEXED BY idx_next_operation_booking_id "
                    "WHERE entity_type = 'business_operations' AND operation <> 'delete' AND ") +
            kOperationBookingIdExpression +
            " = ? AND json_extract(payload_json, '$.kind') = 'booking_activate' ORDER BY changed_at DESC, cached_at "
            "DESC",
        {bookingId});
    // Rows come newest first and the first undelivered one decides: it either refuses or is
    // returned. Delivered ones are passed over, so a booking activated in parts can have several
    // of them behind it.
    for (const Json& row : rows) {
        const Json payload = decodeEntityPayload(row);
        if (jsonTextForm(payload.value("kind", Json())) != "booking_activate") continue;
        if (lowerTrimmedText(payload.value("booking_id", Json())) != bookingId) continue;
        // The row's own id wins; the id inside the payload is used only when the row's is blank.
        Json storedId = row.value("entity_id", Json());
        if (lowerTrimmedText(storedId).empty()) storedId = payload.value("id", Json());
        const std::string operationId =
            lowerUuidOrRefuse(storedId, "stored booking activation operation must have a valid server UUID.");
        lowerUuidOrRefuse(payload.value("rental_id", Json()),
                          "stored booking activation rental must have a valid server UUID.");
        // The newest outbox event tells how far the operation has come. Without any event the
        // status stored in the payload is used instead.
        const std::optional<Json> event = tx.queryOne(
            "SELECT status FROM next_outbox_events WHERE entity_type = 'business_operations' AND "
            "entity_id = ? ORDER BY local_sequence DESC LIMIT 1",
            {jsonTextForm(row.value("entity_id", Json()))});
        const std::string status =
            lowerTrimmedText(event ? event->value("status", Json()) : payload.value("status", Json()));
        if (kRejectedStatuses.contains(status)) {
            throw StateError("The rejected booking activation is waiting for authoritative reconciliation.");
        }
        if (kDeliveredStatuses.contains(status)) continue;
        // A payload without an items array leaves this set empty. It then differs from the
        // selection, which the caller has already checked is not empty, and the activation is
        // refused instead of replayed.
        std::set<std::string> storedBikes;
        if (payload.contains("items") && payload.at("items").is_array()) {
            for (const Json& item : payload.at("items")) {
                if (item.is_object()) storedBikes.insert(lowerTrimmedText(item.value("bike_id", Json())));
            }
        }
        // Only the same selection is a replay; another one would be reported
        // as done while nothing of it is recorded.
        if (storedBikes != selected) {
            throw StateError(
                "Предыдущая выдача этой брони ещё не подтверждена сервером. Дождись синхронизации и повтори выдачу "
                "остальных позиций.");
        }
        return operationId;
    }
    return std::nullopt;
}

// Loads the live items of the booking as pairs in a fixed order, with at least one pair and no
// bike twice. The caller relies on all three: the order decides which item gets an extra kopeck,
// and unique bikes let it compare plain counts to find a missing one.
std::vector<BookingPair> loadBookingPairs(SqliteDatabase& tx, const std::string& bookingId) {
    std::vector<BookingPair> pairs;
    for (const Json& row : loadLiveChildRows(tx, "booking_items", "booking_id", bookingId, ParentIdMatch::anyCase)) {
        const Json payload = decodeEntityPayload(row);
        if (lowerTrimmedText(payload.value("booking_id", Json())) != bookingId) continue;
        BookingPair pair;
        pair.bookingItemId =
            lowerUuidOrRefuse(row.value("entity_id", Json()), "booking item must have a valid server UUID.");
        pair.bikeId =
            lowerUuidOrRefuse(payload.value("bike_id", Json()), "booking bike must have a valid server UUID.");
        pairs.push_back(std::move(pair));
    }
    // Sorting by item id makes the split independent of the order in which the rows were read.
    std::sort(pairs.begin(), pairs.end(),
              [](const BookingPair& a, const BookingPair& b) { return a.bookingItemId < b.bookingItemId; });
    if (pairs.empty()) throw StateError("Booking does not have an active bike item.");
    std::set<std::string> bikes;
    for (const BookingPair& pair : pairs) {
        if (!bikes.insert(pair.bikeId).second) throw StateError("Один и тот же велосипед забронирован дважды.");
    }
    return pairs;
}

// The promotion's price of the item, read once to the kopeck.
Money promotionPrice(const Json& promotion, const std::string& itemId, const std::string& bikeId) {
    // The item id looked up here is the derived id of the future rental item, not the booking
    // item's id. Both ids are compared as exact text, so a promotion that writes them in another
    // case does not match.
    const Json items = promotion.is_object() ? promotion.value("items", Json()) : Json();
    const Json* found = nullptr;
    int matches = 0;
    if (items.is_array()) {
        for (const Json& entry : items) {
            if (entry.is_object() && jsonTextForm(entry.value("item_id", Json())) == itemId &&
                jsonTextForm(entry.value("bike_id", Json())) == bikeId) {
                found = &entry;
                ++matches;
            }
        }
    }
    // No match and a double match are both refused, since either would leave the price of the item
    // open.
    if (matches != 1) throw StateError("Promotion does not price booking item " + itemId + " exactly once.");
    const std::string text = jsonTextForm(found->value("price", Json()));
    const std::optional<double> number = realFromText(text);
    const std::optional<Money> price = number ? exactMoneyOf(*number) : std::nullopt;
    if (!price) throw FormatError("Invalid double: " + text);
    return *price;
}

}  // namespace

// The tests see trimmed lower-case text, and that form is what is returned for custom codes. For
// example " Day " gives "daily", while an empty word falls through to "hourly".
std::string normalizeBookingTariffType(const std::string& word) {
    const std::string text = toLowerText(trimText(word));
    if (text == "mixed" || isCustomCategoryTariffCode(text)) return text;
    if (text == "daily" || text == "day" || text == "сутки") return "daily";
    if (text == "night" || text == "ночь" || text == "ночной") return "night";
    return "hourly";
}

// Accepts the forms a flag may be stored in. The number 2 is true and the text "yes" is true, but
// the text "2" is false, as is every other text outside the four words.
bool toBoolLoose(const Json& value) {
    if (value.is_boolean()) return value.get<bool>();
    if (value.is_number()) return value.get<double>() != 0;
    const std::string text = lowerTrimmedText(value);
    return text == "1" || text == "true" || text == "yes" || text == "on";
}

// The three accepted codes are returned at once; other words go through the sale payment mapping
// first. A method that maps to something else is refused here, so the result is always cash, card
// or transfer.
std::string normalizeBookingPaymentMethod(const Json& value) {
    const std::string text = lowerTrimmedText(value);
    if (text == "cash" || text == "card" || text == "transfer") return text;
    const std::string code = normaliseSalePaymentMethod(text);
    if (code == "cash" || code == "card" || code == "transfer") return code;
    throw StateError("Выберите способ оплаты: наличные, карта или перевод.");
}

// Refuses only when the prepayment is positive and the booking carries an evidence object whose
// status is not exactly "verified". A booking without such an object passes, and a status in other
// capitals does not count as verified.
void requireVerifiedBookingPrepayment(const Json& bookingPayload, Money prepayment) {
    if (!prepayment.isPositive()) return;
    const Json evidence = bookingPayload.value("prepayment_evidence", Json());
    if (!evidence.is_object()) return;
    const Json status = evidence.value("status", Json());
    if (status.is_string() && status.get<std::string>() == "verified") return;
    throw StateError(
        "Предоплата брони требует проверки: способ и сумма оплаты не подтверждены историей платежей. Сначала "
        "синхронизируй и проверь предоплату; выдача не сохранена.");
}

// Splits without losing a kopeck: 1000 over 3 gives base 333 and rest 1, so the shares are 334,
// 333 and 333. The rest is handed out only while positive, so the sum is exact for amounts of zero
// or more. A count of zero gives no shares and avoids the division.
std::vector<std::int64_t> splitKopecks(Money amount, std::size_t count) {
    std::vector<std::int64_t> shares;
    if (count == 0) return shares;
    const std::int64_t total = amount.kopecks();
    const std::int64_t n = static_cast<std::int64_t>(count);
    const std::int64_t base = total / n;
    const std::int64_t rest = total - base * n;
    for (std::int64_t j = 0; j < n; ++j) shares.push_back(base + (j < rest ? 1 : 0));
    return shares;
}

// The inputs are taken by value so that they live in the coroutine's frame across the wait below.
// The store and the raw login and contract rule pointers are not owned and must stay valid until
// the task has finished.
QCoro::Task<BookingActivationResult> buildBookingActivateOperation(BusinessOperationStore* store,
                                                                   BookingActivateInputs inputs) {
    // The only suspension point: everything after it, the whole transaction included, runs without
    // giving up control. Local rows are therefore read after the refresh and not before it.
    co_await store->awaitPreOperationRefresh();
    const std::string bookingId = requireServerUuid(inputs.booking.local_booking_id, "booking");
    const std::string pointRef = requireServerUuid(inputs.point.external_id, "point");
    const std::string employeeRef = requireServerUuid(inputs.employee.local_ref, "employee");
    const std::string operationId =
        requireServerUuid(std::optional<std::string>(inputs.operationId), "booking activation operation");
    // Derived from the operation id, so repeating the call with the same operation id gives the
    // same rental id. Item ids are derived the same way further down, which lets a promotion or a
    // signed contract prepared earlier still refer to them.
    const std::string rentalId = deriveNameBasedUuid(operationId, "booking_activate:rental");
    const Instant start = inputs.occurredAt.toUtc();
    // One text serves as the time of all rows and events written below, so they agree to the last
    // digit.
    const std::string at = start.toIso8601();
    const std::optional<EmployeeShiftRecord> shift =
        resolveShiftForActorCommand(inputs.login, start, inputs.point, inputs.shift, store->clock());
    const Instant end = inputs.plannedEnd.toUtc();
    if (!(start < end)) throw StateError("Укажите срок проката больше нуля.");
    const std::int64_t durationMicros = end.microsSinceEpoch() - start.microsSinceEpoch();
    const std::string tariff = normalizeBookingTariffType(inputs.tariffWord);
    // The integer division drops started minutes before the hours are formed: 90 minutes and 45
    // seconds become 90 minutes and then 1.5 hours.
    const double paidHours = static_cast<double>(durationMicros / 60000000) / 60.0;

    // A bike selected twice collapses into one entry, so the counts compared below are counts of
    // distinct bikes.
    std::set<std::string> selected;
    for (const std::string& id : inputs.selectedBikeIds) {
        selected.insert(lowerUuidOrRefuse(Json(id), "selected booking bike must have a valid server UUID."));
    }
    std::map<std::string, std::int64_t> revisions;
    for (const auto& [key, revision] : inputs.expectedRevisions) {
        revisions[lowerUuidOrRefuse(Json(key), "selected booking bike must have a valid server UUID.")] =
            requirePositiveExpectedRevision(revision);
    }
    if (selected.empty()) throw StateError("Выберите хотя бы один забронированный велосипед.");
    const char* const kRevisionsRequired = "Every selected booking bike requires its synchronized revision.";
    // Equal sizes together with the lookup below mean that both hold the same bikes: none lacks a
    // revision and no revision belongs to an unselected bike. The later revisions.at calls depend
    // on this.
    if (revisions.size() != selected.size()) throw StateError(kRevisionsRequired);
    for (const std::string& bike : selected) {
        if (!revisions.contains(bike)) throw StateError(kRevisionsRequired);
    }
    RentalCommandScope scope;
    if (shift) {
        // With a shift the scope comes from the shared check. An administrator may work without
        // one: point and employee are then taken from the inputs and no shift id is set. Anyone
        // else is refused.
        scope = checkRentalCommandScope(inputs.login, inputs.employee, inputs.point, *shift);
    } else if (isAdministratorLogin(inputs.login)) {
        scope.point_id = pointRef;
        scope.employee_id = employeeRef;
        scope.employee = inputs.employee;
    } else {
        throw StateError("Откройте смену, чтобы выдать бронь.");
    }
    // The trimmed lower-case form goes to the cache writes and the staged operation as their
    // point, while the payloads keep the scope's own spelling.
    const std::string pointId = toLowerText(trimText(scope.point_id));

    const std::shared_ptr<SqliteDatabase> db = store->openPreparedDatabase();
    const std::string actorId = store->currentActorId();
    const ActivationOutcome outcome = db->transaction([&]() -> ActivationOutcome {
        SqliteDatabase& tx = *db;
        // Must come before the booking is examined. The first activation has already deleted its
        // booking items and may have set the status to "activated", so a repeated request would be
        // refused by the checks below. The id returned is that of the earlier operation, which can
        // differ from the one passed in.
        if (std::optional<std::string> replayed = findPendingActivation(tx, bookingId, selected)) {
            return ActivationOutcome{*replayed, std::nullopt};
        }
        const Json bookingRow = requireLiveEntityCacheRow(tx, "bookings", bookingId);
        const Json booking = decodeEntityPayload(bookingRow);
        const std::int64_t bookingRevision = maxRevision(bookingRow, booking);
        requireSamePoint(booking, scope.point_id, "booking " + bookingId);
        if (!kLiveBookingStatuses.contains(lowerTrimmedText(booking.value("status", Json())))) {
            throw StateError("Выдать можно только действующую бронь.");
        }
        const std::string clientId = requireServerUuid(booking.value("client_id", Json()), "booking client");
        requireLiveEntityCacheRow(tx, "clients", clientId);

        const std::vector<BookingPair> pairs = loadBookingPairs(tx, bookingId);
        // Holds positions in pairs, not ids. Shares of the booking are indexed by these positions,
        // while the shares, rows and payload items of the activation are indexed by the place
        // within this list.
        std::vector<std::size_t> activated;
        for (std::size_t i = 0; i < pairs.size(); ++i) {
            if (selected.contains(pairs[i].bikeId)) activated.push_back(i);
        }
        // Bikes are unique among the pairs, so fewer hits than selected bikes means that some
        // selected bike is not in the booking.
        if (activated.empty() || activated.size() < selected.size()) {
            throw StateError("Selected inventory does not match the live booking items.");
        }

        // The amount in the cached payload wins; the booking record passed in is used only when
        // the payload has none.
        const Json payloadTotal = booking.value("total_amount", Json());
        const Money bookingTotal = requireNonNegativeMoneyAmount(
            payloadTotal.is_null() ? moneyJsonReal(inputs.booking.total_price) : payloadTotal, "booking total");
        const Json payloadPrepayment = booking.value("prepayment_amount", Json());
        const Money bookingPrepayment = requireNonNegativeMoneyAmount(
            payloadPrepayment.is_null() ? moneyJsonReal(inputs.booking.prepayment_amount) : payloadPrepayment,
            "booking prepayment");
        // The comparison is skipped when the payload has no total and the record's total is not
        // positive, because the total is then unknown and any prepayment would look too large.
        if ((!payloadTotal.is_null() || inputs.booking.total_price.isPositive()) && bookingPrepayment > bookingTotal) {
            throw StateError("Предоплата брони не может быть больше суммы проката.");
        }
        requireVerifiedBookingPrepayment(booking, bookingPrepayment);
        // The split runs over all live items, not just the selected ones, so the unselected ones
        // keep their part. With 1000 kopecks over three items, activating the first and third
        // takes 334 + 333 = 667 and leaves 333.
        const std::vector<std::int64_t> totalShares = splitKopecks(bookingTotal, pairs.size());
        const std::vector<std::int64_t> prepaymentShares = splitKopecks(bookingPrepayment, pairs.size());
        std::int64_t activatedTotalShare = 0;
        std::int64_t activatedPrepaymentShare = 0;
        for (const std::size_t i : activated) {
            activatedTotalShare += totalShares[i];
            activatedPrepaymentShare += prepaymentShares[i];
        }
        // What the customer pays for this rental comes from the inputs and may differ from the
        // booking's share. The share is used only to reduce the booking; the prepayment share
        // counts towards this total.
        const Money activationTotal = requireNonNegativeRounded("booking activation total", inputs.total);
        const Money appliedPrepayment = Money::fromKopecks(activatedPrepaymentShare);
        if (appliedPrepayment > activationTotal) {
            throw StateError("Предоплата брони больше суммы выбранного проката.");
        }
        std::optional<std::string> priorMethod;
        // The method is read only when some prepayment is applied, so a booking without one is not
        // refused for a missing or unknown method.
        if (appliedPrepayment.isPositive()) {
            const Json method = booking.value("payment_method", Json());
            priorMethod = normalizeBookingPaymentMethod(method.is_null() ? Json(inputs.booking.payment_type) : method);
        }
        const Json cashEntries = buildRentalPositionLines(inputs.login, scope, inputs.cashEntries, "booking_activate",
                                                          start, operationId, rentalId);
        const RentalPaymentSummary payment =
            summarizeRentalPayments(cashEntries, priorMethod, appliedPrepayment, activationTotal);
        // The paid amount must equal the total exactly, so both a shortfall and an excess are
        // refused. With a total of 1500 and an applied prepayment of 500, a paid amount of 1400
        // does not pass.
        if (payment.paid_amount != activationTotal) {
            throw StateError("Чтобы выдать бронь, оплатите прокат полностью.");
        }
        const bool club = toBoolLoose(booking.value("club_card_applied", Json())) || inputs.booking.has_card;
        std::string comment = trimText(jsonTextForm(booking.value("comment", Json())));
        if (comment.empty()) comment = trimText(inputs.booking.comment);

        // A second split, over the activated bikes only: it prices the rental items when there is
        // no promotion. A total of 100001 kopecks for two bikes gives 50001 and 50000.
        const std::vector<std::int64_t> activationShares = splitKopecks(activationTotal, activated.size());
        Json items = Json::array();
        Json selectedItemIds = Json::array();
        std::vector<Json> bikeRows;
        std::vector<Json> bikePayloads;
        std::vector<std::string> categories;
        bool partnerBike = false;
        bool legacyPartner = false;
        Money promotionSum;
        for (std::size_t l = 0; l < activated.size(); ++l) {
            const BookingPair& pair = pairs[activated[l]];
            const std::string itemId = deriveNameBasedUuid(operationId, "booking_activate:item:" + pair.bookingItemId);
            Json bikeRow = requireLiveEntityCacheRow(tx, "bikes", pair.bikeId);
            const Json bike = decodeEntityPayload(bikeRow);
            requireSamePoint(bike, scope.point_id, "bike " + pair.bikeId);
            // Compares the revision the caller saw with the current one, so a bike changed since
            // the selection was made is not handed out on old data.
            requireExpectedBikeRevision("booking activation", pair.bikeId, Json(revisions.at(pair.bikeId)), bike,
                                        bikeRow);
            if (!kLiveBikeStatuses.contains(lowerTrimmedText(bike.value("status", Json())))) {
                throw StateError("Bike " + pair.bikeId + " is not available for booking activation.");
            }
            // Since the id is derived, an existing row means that this operation has already
            // produced the item.
            requireEntityAbsent(tx, "rental_items", itemId);
            const Money price = inputs.promotion ? promotionPrice(*inputs.promotion, itemId, pair.bikeId)
                                                 : Money::fromKopecks(activationShares[l]);
            promotionSum += price;
            const std::string category = trimText(jsonTextForm(bike.value("category", Json())));
            if (!category.empty()) categories.push_back(category);
            if (!trimText(jsonTextForm(bike.value("partner_id", Json()))).empty()) {
                partnerBike = true;
                // One partner bike whose category is not an inventory category id is enough to put
                // the 24-hour minimum on the whole rental.
                if (!isInventoryCategoryId(category)) legacyPartner = true;
            }
            items.push_back(Json::object({{"item_id", itemId},
                                          {"bike_id", pair.bikeId},
                                          {"bike_revision", revisions.at(pair.bikeId)},
                                          {"price", moneyJsonReal(price)}}));
            selectedItemIds.push_back(pair.bookingItemId);
            bikeRows.push_back(std::move(bikeRow));
            bikePayloads.push_back(bike);
        }
        // Promotion prices that do not add up to the total would leave a
        // rental that later corrections refuse.
        if (inputs.promotion && promotionSum != activationTotal) {
            throw StateError("Цены позиций по акции не сходятся с итогом выдачи. Выдача не сохранена.");
        }

        if (legacyPartner && durationMicros < kPartnerMinimumMicros) {
            throw StateError("Партнёрская техника сдаётся минимум на 24 часа.");
        }
        const ContractCategoryRule rules = contractRulesForCategories(inputs.contractRules, categories);
        const RentalContractIntent* signedIntent = inputs.signedIntent ? &*inputs.signedIntent : nullptr;
        // A prefix test: rfind with position 0 can match only at the start of the template
        // version. An intent without an offer, or with a document that is not an object, does not
        // count as a registry contract.
        const bool registryContract = signedIntent && signedIntent->offer &&
                                      signedIntent->offer->document.is_object() &&
                                      jsonTextForm(signedIntent->offer->document.value("template_version", Json()))
                                              .rfind("rental_document_registry.v1:", 0) == 0;
        // Three ways lead through a contract: the category rules ask for a signature, the signed
        // offer is a registry contract, or a partner bike comes with an offer of another kind. A
        // partner bike alone, with no rule and no signed intent, does not need one.
        const bool throughContract = rules.requires_signature || registryContract ||
                                     (partnerBike && signedIntent && signedIntent->offer && !registryContract);
        if (rules.requires_signature && signedIntent && !registryContract) {
            throw StateError("Для выбранной категории нужен договор по актуальным правилам. Подготовь новый QR.");
        }
        requireEntityAbsent(tx, "rentals", rentalId);

        Json payload = Json::object();
        payload["id"] = operationId;
        payload["kind"] = "booking_activate";
        // The readings and the promotion reservation are left out entirely when absent, unlike the
        // shift, method and comment, which are written as null.
        if (inputs.odometerReadings) payload["odometer_readings"] = *inputs.odometerReadings;
        if (inputs.promotion) payload["promo_reservation_id"] = inputs.promotion->value("reservation_id", Json());
        payload["contract_version"] = "booking_activate.v2";
        payload["point_id"] = scope.point_id;
        payload["shift_id"] = optionalText(scope.shift_id);
        payload["employee_id"] = scope.employee_id;
        payload["occurred_at"] = at;
        payload["booking_id"] = bookingId;
        payload["rental_id"] = rentalId;
        payload["client_id"] = clientId;
        if (throughContract || partnerBike) payload["start_time"] = at;
        payload["planned_end_time"] = end.toIso8601();
        payload["tariff_type"] = tariff;
        payload["paid_hours"] = paidHours;
        payload["payment_method"] = optionalText(payment.payment_method);
        payload["payment_status"] = payment.payment_status;
        payload["paid_amount"] = moneyJsonReal(payment.paid_amount);
        payload["club_card_applied"] = club;
        payload["total_amount"] = moneyJsonReal(activationTotal);
        payload["selected_booking_item_ids"] = selectedItemIds;
        payload["items"] = items;
        payload["cash_entries"] = cashEntries;
        payload["comment"] = comment.empty() ? Json(nullptr) : Json(comment);
        CategoryPricingOptions pricing;
        // Pricing gets the payload that was stored with the signed intent as its earlier state.
        if (signedIntent) pricing.previousPayload = signedIntent->payload;
        // Works on the payload in place, so it has to run before the intent is stored and before
        // the rental row copies its tariff, end time, total and items from the payload.
        applyCategoryPricingToOperation(tx, payload, pricing);
        requireUniqueCashOperationIds(tx, cashEntries);

        if (throughContract) {
            const bool partnerLogin =
                inputs.login != nullptr && lowerTrimmedText(Json(inputs.login->role)) == "partner";
            if (actorId.empty() || partnerLogin) throw StateError("Для договора нужен действующий сотрудник.");
            // Without a signature the finished payload is stored as an intent and the transaction
            // ends here: no rental is written, no bike is marked and the booking keeps its items.
            // A later call carries the signed intent past this point.
            if (!signedIntent) {
                Json projection = Json::object();
                if (inputs.promotion) projection["promotion"] = *inputs.promotion;
                projection["auto_show_qr"] = rules.auto_show_qr;
                // Blocking the handover takes effect only together with a required signature.
                projection["block_handover_until_signed"] =
                    rules.requires_signature && rules.block_handover_until_signed;
                projection["requires_passport_scan"] = rules.requires_passport_scan;
                return ActivationOutcome{
                    operationId, upsertRentalContractIntent(tx, actorId, newBusinessOperationUuid(), "booking_activate",
                                                            payload, projection, rentalId, start)};
            }
            // Changes the payload before it is staged below, so the operation is sent with its
            // contract.
            attachSignedContractToPayload(*store, tx, *signedIntent, payload);
        } else if (signedIntent) {
            // A signed intent that no longer leads through a contract is refused instead of being
            // dropped silently.
            throw StateError("Условия договора больше не применяются к выбранной технике.");
        }

        // The local picture of the rental, shown before the server has answered. It starts at
        // revision 1 and without a deposit.
        Json rental = Json::object();
        rental["id"] = rentalId;
        rental["point_id"] = scope.point_id;
        rental["client_id"] = clientId;
        rental["employee_id"] = scope.employee_id;
        if (signedIntent && signedIntent->offer) rental["rental_contract"] = signedRentalContract(*signedIntent->offer);
        rental["status"] = "active";
        rental["tariff_type"] = payload.at("tariff_type");
        rental["start_time"] = at;
        rental["planned_end_time"] = payload.at("planned_end_time");
        rental["actual_end_time"] = nullptr;
        rental["club_card_applied"] = club;
        rental["total_amount"] = payload.at("total_amount");
        rental["paid_amount"] = moneyJsonReal(payment.paid_amount);
        rental["paid_hours"] = paidHours;
        rental["payment_method"] = optionalText(payment.payment_method);
        rental["payment_status"] = payment.payment_status;
        rental["comment"] = payload.at("comment");
        rental["deposit_status"] = "none";
        rental["deposit_amount"] = 0.0;
        rental["deposit_method"] = nullptr;
        rental["deposit_received_at"] = nullptr;
        rental["deposit_resolved_at"] = nullptr;
        rental["source_booking_id"] = bookingId;
        if (inputs.promotion) rental["promotion"] = *inputs.promotion;
        rental["created_at"] = at;
        rental["updated_at"] = at;
        rental["revision"] = 1;
        upsertProjectedEntityRow(store->entityCache(), tx, rentalId, "rentals", at, rental, pointId, 1);
        for (std::size_t l = 0; l < activated.size(); ++l) {
            // Taken from the priced payload, while the bike row comes from the list filled in the
            // loop above. Pricing must therefore keep the number and order of the items, or a bike
            // would be marked from another bike's row.
            const Json& item = payload.at("items").at(l);
            writeActiveRentalItem(store->entityCache(), tx, item, rentalId, payment, at, pointId);
            markBikeRented(store->entityCache(), tx, bikeRows[l], bikePayloads[l], jsonTextForm(item.at("bike_id")), at,
                           pointId);
        }
        recordCashEntries(store->entityCache(), tx, cashEntries, pointId, at);
        // Deleting the activated items lets the next activation of this booking split the
        // remaining money over the remaining items only.
        for (const std::size_t i : activated) {
            const Json row = requireLiveEntityCacheRow(tx, "booking_items", pairs[i].bookingItemId);
            markEntityCacheRowDeleted(store->entityCache(), tx, at, pointId, row);
        }
        Json updatedBooking = booking;
        updatedBooking["id"] = bookingId;
        // "reserved" keeps a partly activated booking among the live statuses, so the rest can be
        // handed out later; "activated" is not one of them and ends it.
        updatedBooking["status"] = activated.size() < pairs.size() ? "reserved" : "activated";
        updatedBooking["activated_rental_id"] = rentalId;
        // Subtracts the exact shares, not the amount paid: 1000 kopecks less 667 leaves 333,
        // written as 3.33.
        updatedBooking["total_amount"] = remainderMoney(bookingTotal.kopecks() - activatedTotalShare);
        updatedBooking["prepayment_amount"] = remainderMoney(bookingPrepayment.kopecks() - activatedPrepaymentShare);
        updatedBooking["updated_at"] = at;
        updatedBooking["revision"] = bookingRevision + 1;
        upsertProjectedEntityRow(store->entityCache(), tx, bookingId, "bookings", at, updatedBooking, pointId,
                                 bookingRevision + 1);
        // Staged in the same transaction as the local rows, so the projection and the operation
        // meant for the server belong together.
        store->stageBusinessOperation(tx, newBusinessOperationUuid(), at, operationId, payload, pointId);
        if (signedIntent) {
            // Matches the actor as well as the intent id, so only the intent of the employee it
            // was made for moves to "queued".
            tx.execute(
                "UPDATE next_rental_contract_intents SET state = ?, updated_at = ? WHERE intent_id = ? AND "
                "actor_id = ?",
                {"queued", at, signedIntent->intent_id, signedIntent->actor_id});
        }
        return ActivationOutcome{operationId, std::nullopt};
    });
    // Thrown only after the transaction has returned, because an exception from inside it would
    // interrupt the work that stores the intent. Callers receive the contract step as this
    // exception and a recorded or replayed activation as the normal result.
    if (outcome.intent) throw RentalOperationResult(*outcome.intent);
    co_return BookingActivationResult{outcome.operationId};
}

}  // namespace nurv

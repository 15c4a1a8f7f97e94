/*
 * Creates, changes and deletes bookings in the entity cache, with the events that go out for them.
 * Creation first checks the request alone, then opens a transaction in which it checks the cached
 * rows again, prices the bikes, and writes the cash row, the booking, the items and the bike
 * statuses. The other operations reload the booking inside their transaction and write on top of
 * what they find there, with the revision raised by one. Bike status changes go through
 * setBikeStatus, and a release touches just the bikes that are still reserved. The time is taken
 * once per operation, so the rows of one operation share one stamp.
 */
#include "bookings/operations/booking_operation_store.h"

#include "bookings/rules/booking_words.h"
#include "cache/records/inventory_availability.h"
#include "cache/records/projections/inventory_category_labels.h"
#include "cache/records/projections/stored_inventory_category_catalog.h"
#include "cache/records/projections/tariff_definition.h"
#include "core/base/errors.h"
#include "core/base/text.h"
#include "core/json/lenient_values.h"
#include "core/records/money_value.h"
#include "core/text/money_format.h"
#include "rentals/changes/actions/rental_change_pieces.h"
#include "rentals/changes/actions/write_booking_entity_change.h"
#include "rentals/operations/pricing/pricing_snapshot.h"
#include "rentals/operations/rules/rental_money.h"
#include "rentals/operations/store/business_operation_store.h"
#include "rentals/operations/store/decode_entity_payload.h"
#include "rentals/operations/store/load_live_child_rows.h"
#include "rentals/operations/store/require_live_entity_cache_row.h"
#include "rentals/operations/store/stage_entity_cache_change.h"

#include <chrono>
#include <cmath>
#include <set>

namespace nurv {

namespace {

// A revision stored as a fraction-typed number is rounded (4.0 gives 4), and a missing or
// non-numeric one counts as 1, so the next write of such a row gets revision 2.
std::int64_t rowRevision(const Json& row) {
    const Json value = row.value("revision", Json());
    if (value.is_number_integer()) return value.get<std::int64_t>();
    if (value.is_number()) return static_cast<std::int64_t>(std::llround(value.get<double>()));
    return 1;
}

// Blank text is stored as JSON null, so that an empty comment or payment method reads as absent
// rather than as an empty string.
Json textOrNull(const std::string& text) {
    const std::string trimmed = trimText(text);
    return trimmed.empty() ? Json(nullptr) : Json(trimmed);
}

std::string utcText(const Instant& moment) { return moment.toUtc().toIso8601(); }

// A booking as the cache holds it at the time of loading. The revision is the stored one; callers
// add one when they write.
struct LiveBooking {
    std::string entityId;
    Json payload;
    std::int64_t revision = 1;
};

// Takes nothing but the id from the caller's record, which may be older than the cache. Payload
// and revision come from the row read in the caller's transaction, so fields changed since the
// record was loaded are kept.
LiveBooking loadLiveBookingEntity(SqliteDatabase& tx, const BookingRecord& booking) {
    LiveBooking live;
    live.entityId = requireBookingEntityId(booking);
    const std::optional<Json> row = findLiveEntityCacheRow(tx, "bookings", live.entityId);
    if (!row) throw StateError("Booking was not found in new API cache");
    live.payload = decodeEntityPayload(*row);
    live.revision = rowRevision(*row);
    return live;
}

// The cached payload goes with the change as it stands, while the outbox event carries the id
// alone. The caller passes the revision already raised; nothing is added here.
void stageDeletion(BusinessOperationStore& store, SqliteDatabase& tx, const std::string& entityType,
                   const std::string& entityId, const Json& cachedPayload, std::int64_t revision,
                   const std::string& now) {
    EntityCacheChange change;
    change.payload = cachedPayload;
    change.entityId = entityId;
    change.entityType = entityType;
    change.revision = revision;
    change.changedAt = now;
    change.operation = "delete";
    change.outboxPayload = Json{{"id", entityId}};
    stageEntityCacheChange(store, change, &tx);
}

// The booking's tariff_type: "mixed" for bikes of two or more categories,
// else the request's kind normalised.
std::string bookingTariffType(const BookingCreateRequest& request) {
    std::set<std::string> categories;
    for (const InventoryItemRecord& bike : request.bikes) {
        // Unrecognised categories are not counted and equal ones count once: two bikes of one
        // category beside a bike of an unknown category give one category, so the request's own
        // tariff kind is used.
        if (isInventoryCategoryReference(bike.category)) categories.insert(bike.category);
    }
    return categories.size() >= 2 ? std::string("mixed") : normalizeBookingTariffKind(request.tariffKind);
}

// The category may be given as a kind or as a category id. A bike that is neither gets no pricing
// snapshot and turns off the comparison of the total in createNextBooking.
bool isPricedBike(const InventoryItemRecord& bike) {
    return isInventoryCategoryKind(bike.category) || isInventoryCategoryId(bike.category);
}

// A missing or non-numeric amount counts as 0. It then adds nothing to the sum, so a positive
// total that expected a price for this bike is refused instead of being accepted unchecked.
std::int64_t snapshotGrossKopecks(const Json& snapshot) {
    const Json value = snapshot.value("gross_amount_kopecks", Json());
    if (value.is_number_integer()) return value.get<std::int64_t>();
    if (value.is_number()) return static_cast<std::int64_t>(std::llround(value.get<double>()));
    return 0;
}

// The checks of the request that need no database, in their order.
void checkCreateRequest(const BookingCreateRequest& request) {
    // The code after this check dereferences the point, its external id, the client id and the
    // bike ids without testing them again, so these refusals have to stay ahead of it.
    if (!request.point || trimText(request.point->external_id.value_or("")).empty())
        throw StateError("Booking point does not have a new API entity id");
    if (trimText(request.client.local_client_id.value_or("")).empty())
        throw StateError("Client does not have a new API entity id");
    if (request.bikes.empty()) throw StateError("Добавьте в бронь хотя бы один велосипед.");
    std::set<std::string> seen;
    for (const InventoryItemRecord& bike : request.bikes) {
        const std::string id = trimText(bike.local_ref.value_or(""));
        if (id.empty()) throw StateError("Bike does not have a new API entity id");
        // Ids are compared after trimming, so "a" and " a " are the same bike. A repeated bike
        // would get two items and two status changes in one booking.
        if (!seen.insert(id).second) throw StateError("Один и тот же велосипед нельзя добавить дважды.");
    }
    const std::int64_t prepayment = request.prepayment.kopecks();
    if (prepayment < 0) throw StateError("Предоплата брони не может быть отрицательной.");
    // A prepayment may not be recorded on the booking without the cash row that accounts for it.
    if (prepayment > 0 && !request.prepaymentCash)
        throw StateError("Предоплата брони не записана в кассу: бронь не создана.");
    // Reached without a cash row when the prepayment is zero. If a cash row is given, it is
    // checked below even for a zero prepayment.
    if (!request.prepaymentCash) return;
    const Json& cash = *request.prepaymentCash;
    const Json amount = cash.value("amount", Json());
    // The JSON number is turned into exact money before comparing, so the match is made on money
    // values and not on floating-point ones.
    const bool amountMatches = amount.is_number() && exactMoneyOf(amount.get<double>()) == request.prepayment;
    // The cash row must be an income of the same amount, with an id of its own, at the booking's
    // point. The id matters because the row is later written under it.
    if (jsonTextForm(cash.value("type", Json())) != "income" || !amountMatches ||
        trimText(jsonTextForm(cash.value("id", Json()))).empty() ||
        jsonTextForm(cash.value("point_id", Json())) != trimText(*request.point->external_id)) {
        throw StateError("Кассовая запись предоплаты не совпала с бронью: бронь не создана.");
    }
    const std::string method = jsonTextForm(cash.value("payment_method", Json()));
    // Codes are expected here, not labels; buildCashOperationPayload already stores the method as
    // a normalised code.
    if (method != "cash" && method != "card" && method != "transfer")
        throw StateError("Предоплату брони можно принять наличными, картой или переводом.");
}

// The status word of a cached bike payload, trimmed and lower-cased.
std::string cachedBikeStatus(const Json& payload) {
    return toLowerText(trimText(jsonTextForm(payload.value("status", Json()))));
}

// Inside the creating transaction: the client is still cached and every bike
// is still cached and free. The form's lists may be older than a pull or a
// rental issued since; a taken bike must not be reserved over it.
void checkBookedRowsAreFree(SqliteDatabase& tx, const BookingCreateRequest& request) {
    // The client is looked up first, so a deleted client is reported even when a bike is taken as
    // well.
    if (!findLiveEntityCacheRow(tx, "clients", trimText(*request.client.local_client_id)))
        throw StateError("Клиент не найден в базе или удалён: бронь не создана.");
    for (const InventoryItemRecord& bike : request.bikes) {
        const std::optional<Json> row = findLiveEntityCacheRow(tx, "bikes", trimText(*bike.local_ref));
        // An otherwise default record is given the cached status, so the answer rests on what the
        // cache holds now and not on the bike as the form passed it.
        InventoryItemRecord cached;
        if (row) cached.status = jsonTextForm(decodeEntityPayload(*row).value("status", Json()));
        // A bike missing from the cache is refused with the same message as one that is taken.
        if (!row || !isInventoryItemAvailable(cached)) {
            const std::string name = trimText(bike.name).empty() ? std::string("велосипед") : trimText(bike.name);
            throw StateError("«" + name + "» уже не свободен: бронь не создана.");
        }
    }
}

}  // namespace

std::string requireBookingEntityId(const BookingRecord& booking) {
    const std::string id = trimText(booking.local_booking_id.value_or(""));
    if (id.empty()) throw StateError("Booking does not have a new API entity id");
    return id;
}

BookingOperationStore::BookingOperationStore(BusinessOperationStore& store) : store_(store) {}

std::string BookingOperationStore::nowText() const { return utcText(store_.clock().now()); }

// The id must come in already trimmed, since it is compared with the trimmed text of the payload.
// The revision is read from the row and not from the payload, and deleteBooking raises it from
// there.
std::vector<BookingItemRow> BookingOperationStore::listBookingItems(SqliteDatabase& tx, const std::string& bookingId) {
    std::vector<BookingItemRow> items;
    for (const Json& row : loadLiveChildRows(tx, "booking_items", "booking_id", bookingId)) {
        BookingItemRow item;
        item.payload = decodeEntityPayload(row);
        if (trimText(jsonTextForm(item.payload.value("booking_id", Json()))) != bookingId) continue;
        item.entityId = jsonTextForm(row.value("entity_id", Json()));
        item.revision = rowRevision(row);
        items.push_back(std::move(item));
    }
    return items;
}

void BookingOperationStore::setBikeStatus(SqliteDatabase& tx, const std::string& bikeId, const std::string& status,
                                          const std::string& now, const char* onlyFrom) {
    const std::optional<Json> row = findLiveEntityCacheRow(tx, "bikes", bikeId);
    // A bike that is no longer cached is skipped without an error, so a cancellation or deletion
    // still goes through. Creation has already refused such a bike in the same transaction.
    if (!row) return;
    Json payload = decodeEntityPayload(*row);
    // The cached status is lower-cased before the comparison, so onlyFrom must be given in lower
    // case.
    if (onlyFrom != nullptr && cachedBikeStatus(payload) != onlyFrom) return;
    // One raised revision goes to the payload, the row and the event: a bike cached at 7 is
    // written as 8 in all three places.
    const std::int64_t revision = rowRevision(*row) + 1;
    payload["id"] = bikeId;
    payload["status"] = status;
    payload["updated_at"] = now;
    payload["revision"] = revision;
    // The event is built apart from the payload, so the bike's other cached fields, which may be
    // out of date, are not sent along with a status change.
    const Json event{{"id", bikeId}, {"status", status}, {"updated_at", now}, {"revision", revision}};
    writeBookingEntityChange(store_, now, bikeId, "bikes", payload, revision, /*coalesce=*/false, event, &tx);
}

void BookingOperationStore::releaseBookedBikes(SqliteDatabase& tx, const std::vector<BookingItemRow>& items,
                                               const std::string& now) {
    for (const BookingItemRow& item : items) {
        const std::string bike = trimText(jsonTextForm(item.payload.value("bike_id", Json())));
        // A bike that moved on since (to repair, out on a rental) keeps its
        // status: only the reservation is given back.
        if (!bike.empty()) setBikeStatus(tx, bike, "available", now, "reserved");
    }
}

// Ids and the booking payload are prepared before the transaction; the refusals inside it come
// before its first write. The request's own bikes, itemIds and the snapshots below run in
// parallel: position i means the same bike in each.
std::string BookingOperationStore::createNextBooking(const BookingCreateRequest& request) {
    checkCreateRequest(request);
    const std::string bookingId = newBusinessOperationUuid();
    // Item ids are made up front because the pricing snapshot of a bike is built with the id of
    // its item, before the item itself is written.
    std::vector<std::string> itemIds;
    for (std::size_t i = 0; i < request.bikes.size(); ++i) itemIds.push_back(newBusinessOperationUuid());
    const Instant now = store_.clock().now();
    const std::string nowIso = utcText(now);
    const Instant start = request.start;
    // The same end goes into the booking and into each pricing snapshot, so the price is worked
    // out for the period that is stored.
    const Instant end = start + std::chrono::minutes(bookingDurationMinutes(request.tariffKind, request.hours,
                                                                            request.halfHour, request.days));
    const std::string pointId = trimText(*request.point->external_id);

    Json booking = Json::object();
    booking["id"] = bookingId;
    booking["point_id"] = pointId;
    booking["client_id"] = trimText(*request.client.local_client_id);
    booking["status"] = "reserved";
    booking["start_time"] = utcText(start);
    booking["end_time"] = utcText(end);
    booking["prepayment_amount"] = moneyJsonReal(request.prepayment);
    booking["payment_status"] = bookingPaymentStatusFor(request.total, request.prepayment);
    booking["comment"] = textOrNull(request.comment);
    booking["created_at"] = nowIso;
    booking["updated_at"] = nowIso;
    booking["revision"] = 1;
    booking["total_amount"] = moneyJsonReal(request.total);
    booking["payment_method"] = textOrNull(request.prepaymentMethod);
    booking["tariff_type"] = bookingTariffType(request);
    // Negative hours are stored as 0, and a day count of zero or less as 1.
    booking["hours"] = std::max<std::int64_t>(request.hours, 0);
    booking["half_hours"] = request.halfHour;
    booking["days"] = request.days > 0 ? request.days : 1;
    booking["club_card_applied"] = request.client.has_card;
    booking["employee_id"] = request.employeeId;

    store_.entityCache().runEntityCacheTransaction([&](SqliteDatabase& tx) {
        // Runs first in the transaction that also reserves the bikes, so the check and the
        // reservation look at the same cache state.
        checkBookedRowsAreFree(tx, request);
        // An entry stays empty for a bike without a priced category, and its item is then written
        // without pricing_snapshot.
        std::vector<std::optional<Json>> snapshots(request.bikes.size());
        bool allPriced = true;
        std::int64_t pricedSum = 0;
        // Loaded at the first priced bike and reused for the rest. A booking made up of unpriced
        // bikes alone can therefore be created before any catalog has been stored.
        std::optional<InventoryCategoryCatalog> registry;
        for (std::size_t i = 0; i < request.bikes.size(); ++i) {
            const InventoryItemRecord& bike = request.bikes[i];
            if (!isPricedBike(bike)) {
                // One unpriced bike is enough to skip the comparison of the total, because the sum
                // would then cover just part of the booking.
                allPriced = false;
                continue;
            }
            if (!registry) {
                registry = loadStoredInventoryCategoryCatalog(tx);
                if (!registry) throw StateError("Сначала синхронизируй категории и тарифы.");
            }
            const std::string bikeId = trimText(*bike.local_ref);
            const std::string tariffId = resolveCategoryTariffId(bikeId, bike.category, *registry, request.tariffKind);
            Json snapshot = buildPricingSnapshot(bikeId, bike.category, request.client.has_card, itemIds[i], end,
                                                 *registry, start, tariffId);
            // The tariff is read back from the snapshot, so the permission to book is tested on
            // the very tariff that is stored with the item.
            const TariffDefinition tariff = parseTariffDefinition(snapshot.value("tariff", Json::object()));
            if (!tariff.booking_allowed) throw StateError("Тариф «" + tariff.title + "» недоступен для бронирования.");
            pricedSum += snapshotGrossKopecks(snapshot);
            snapshots[i] = std::move(snapshot);
        }
        // Catches a form that priced the bikes by older tariffs. With bikes at 50000 and 70000
        // kopecks the sum is 120000, and a request with a total of 110000 is refused before
        // anything is written.
        if (allPriced && request.total.kopecks() != pricedSum)
            throw StateError("Стоимость брони изменилась. Проверь тарифы выбранных категорий.");
        if (request.prepaymentCash) {
            Json cash = *request.prepaymentCash;
            // The cash row was built before the booking had an id, so the link to the booking is
            // added to a copy here.
            cash["entity_type"] = "booking_prepayment";
            cash["entity_id"] = bookingId;
            const std::string cashId = jsonTextForm(cash.value("id", Json()));
            // The cash row keeps the id it came with, which checkCreateRequest has found not to be
            // blank.
            writeBookingEntityChange(store_, nowIso, cashId, "cash_operations", cash, 1, true, std::nullopt, &tx);
        }
        writeBookingEntityChange(store_, nowIso, bookingId, "bookings", booking, 1, true, std::nullopt, &tx);
        for (std::size_t i = 0; i < request.bikes.size(); ++i) {
            const InventoryItemRecord& bike = request.bikes[i];
            Json item = Json::object();
            item["id"] = itemIds[i];
            item["booking_id"] = bookingId;
            item["bike_id"] = trimText(*bike.local_ref);
            if (snapshots[i]) item["pricing_snapshot"] = *snapshots[i];
            // This is the revision of the bike the request was made with, not the raised one that
            // setBikeStatus writes below. It is left out when the record carries none.
            if (bike.revision > 0) item["bike_revision"] = bike.revision;
            item["created_at"] = nowIso;
            item["updated_at"] = nowIso;
            item["revision"] = 1;
            writeBookingEntityChange(store_, nowIso, itemIds[i], "booking_items", item, 1, true, std::nullopt, &tx);
            // No onlyFrom is needed: checkBookedRowsAreFree has found the bike free in this same
            // transaction.
            setBikeStatus(tx, trimText(*bike.local_ref), "reserved", nowIso);
        }
    });
    // Reached after the transaction has returned; a refusal inside it leaves by exception, and the
    // caller gets no id.
    return bookingId;
}

void BookingOperationStore::updateBookingPayment(const BookingRecord& booking, const std::string& paymentType,
                                                 const std::string& paymentStatus) {
    const std::string now = nowText();
    store_.entityCache().runEntityCacheTransaction([&](SqliteDatabase& tx) {
        // Loaded inside the transaction, so the write builds on the latest payload. Just the
        // payment fields, the stamp and the revision are replaced, with the id set again from the
        // record.
        LiveBooking live = loadLiveBookingEntity(tx, booking);
        const std::int64_t revision = live.revision + 1;
        live.payload["id"] = live.entityId;
        live.payload["payment_method"] = textOrNull(paymentType);
        live.payload["payment_status"] = normalizeBookingPaymentStatus(paymentStatus);
        live.payload["updated_at"] = now;
        live.payload["revision"] = revision;
        writeBookingEntityChange(store_, now, live.entityId, "bookings", live.payload, revision, true, std::nullopt,
                                 &tx);
    });
}

void BookingOperationStore::changeBookingStatus(const BookingRecord& booking, const std::string& status) {
    const std::string now = nowText();
    // The normalised word is both stored and tested below, so another accepted spelling of a
    // cancellation releases the bikes too.
    const std::string word = normalizeBookingStatus(status);
    store_.entityCache().runEntityCacheTransaction([&](SqliteDatabase& tx) {
        LiveBooking live = loadLiveBookingEntity(tx, booking);
        const std::int64_t revision = live.revision + 1;
        live.payload["id"] = live.entityId;
        live.payload["status"] = word;
        live.payload["updated_at"] = now;
        live.payload["revision"] = revision;
        writeBookingEntityChange(store_, now, live.entityId, "bookings", live.payload, revision, true, std::nullopt,
                                 &tx);
        // Other statuses leave the bikes alone. The items stay as they are, since cancelling
        // changes the booking and its bikes but deletes nothing.
        if (word == "cancelled" || word == "no_show") releaseBookedBikes(tx, listBookingItems(tx, live.entityId), now);
    });
}

void BookingOperationStore::deleteBooking(const BookingRecord& booking) {
    const std::string now = nowText();
    store_.entityCache().runEntityCacheTransaction([&](SqliteDatabase& tx) {
        const LiveBooking live = loadLiveBookingEntity(tx, booking);
        // Listed before any deletion is staged, because the listing returns live rows and the same
        // list is needed again to release the bikes.
        const std::vector<BookingItemRow> items = listBookingItems(tx, live.entityId);
        stageDeletion(store_, tx, "bookings", live.entityId, live.payload, live.revision + 1, now);
        // Each item is deleted at its own revision plus one; an item at 3 goes to 4 whatever
        // revision the booking has.
        for (const BookingItemRow& item : items)
            stageDeletion(store_, tx, "booking_items", item.entityId, item.payload, item.revision + 1, now);
        releaseBookedBikes(tx, items, now);
    });
}

}  // namespace nurv

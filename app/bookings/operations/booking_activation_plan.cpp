/*
 * Turns a booking and the bikes picked from it into the ids, prices and prepayment share of a
 * rental, and keeps a promo plan as JSON text between attempts. planBookingActivation reads the
 * cached booking and its items and writes nothing; its ids come from the operation id, so the same
 * operation id over the same items gives the same plan. Storing, reading and clearing a remembered
 * plan meet at one app_meta key built from the booking. Reading is lenient about details, but
 * gives no plan without an operation id and a readable time.
 */
#include "bookings/operations/booking_activation_plan.h"

#include "core/base/errors.h"
#include "core/base/text.h"
#include "core/crypto/identifiers.h"
#include "core/json/lenient_values.h"
#include "core/records/money_value.h"
#include "core/text/money_format.h"
#include "rentals/operations/bodies/build_booking_activate_operation.h"
#include "rentals/operations/store/decode_entity_payload.h"
#include "rentals/operations/store/load_live_child_rows.h"
#include "rentals/operations/store/require_live_entity_cache_row.h"
#include "rentals/operations/store/require_server_uuid.h"

#include <algorithm>
#include <cmath>
#include <set>

namespace nurv {

namespace {

// Part of the stored key: after a change here, plans saved under the old prefix would no longer be
// found.
constexpr const char* kPlanPrefix = "rental_promotions.booking.";

// A missing key is read as JSON null before it is turned into text. The payload must be an object,
// since value() throws on other JSON types.
std::string textOf(const Json& payload, const char* key) { return trimText(jsonTextForm(payload.value(key, Json()))); }

}  // namespace

// Checks come first (the id, the live row, the prepayment, then the selection), and ids and
// amounts are worked out after them, so a refusal leaves no partial plan.
BookingActivationPlan planBookingActivation(BusinessOperationStore& store, const std::string& operationId,
                                            const BookingRecord& booking, const std::vector<std::string>& bikeIds,
                                            Money total) {
    const std::shared_ptr<SqliteDatabase> db = store.openPreparedDatabase();
    const std::string bookingId = requireServerUuid(booking.local_booking_id, "booking");
    const std::optional<Json> row = findLiveEntityCacheRow(*db, "bookings", bookingId);
    if (!row) throw StateError("Бронь не найдена в локальном хранилище.");
    // The prepayment on the record is checked against the cached payload before it is split below.
    requireVerifiedBookingPrepayment(decodeEntityPayload(*row), booking.prepayment_amount);

    struct Item {
        std::string entityId;
        std::string bikeId;
    };
    std::vector<Item> items;
    for (const Json& child : loadLiveChildRows(*db, "booking_items", "booking_id", bookingId)) {
        const Json payload = decodeEntityPayload(child);
        // A row whose payload names another booking is left out; counting it would change the
        // number of shares the prepayment is split into.
        if (textOf(payload, "booking_id") != bookingId) continue;
        items.push_back({jsonTextForm(child.value("entity_id", Json())), textOf(payload, "bike_id")});
    }
    // Shares and prices are handed out by position, so a fixed order by entity id gives an item
    // the same amount on each run, whatever order the rows were loaded in.
    std::sort(items.begin(), items.end(), [](const Item& a, const Item& b) { return a.entityId < b.entityId; });

    const std::set<std::string> wanted(bikeIds.begin(), bikeIds.end());
    // Holds positions in items rather than copies, because the prepayment shares below are looked
    // up by the same positions.
    std::vector<std::size_t> selected;
    for (std::size_t j = 0; j < items.size(); ++j) {
        if (wanted.contains(items[j].bikeId)) selected.push_back(j);
    }
    // The count is compared with the list as passed, not with the set: for bikes A and A one item
    // is found against two ids, and for A and an unknown X again one against two, so both are
    // refused.
    if (selected.empty() || selected.size() != bikeIds.size())
        throw StateError("Выбранный инвентарь не совпал с бронью.");

    BookingActivationPlan plan;
    plan.rentalId = deriveNameBasedUuid(operationId, "booking_activate:rental");
    // The prepayment is split over the whole booking, not just the picked bikes: with three items
    // and two picked, two of the three shares are taken and the third stays out of this issue.
    const std::vector<std::int64_t> shares = splitKopecks(booking.prepayment_amount, items.size());
    std::int64_t share = 0;
    for (const std::size_t j : selected) share += shares[j];
    plan.selectedPrepayment = Money::fromKopecks(share);
    // The total, unlike the prepayment, belongs to the picked bikes alone. So prices is indexed by
    // place in selected (k), while shares is indexed by place in items (j).
    const std::vector<std::int64_t> prices = splitKopecks(total, selected.size());
    for (std::size_t k = 0; k < selected.size(); ++k) {
        const Item& item = items[selected[k]];
        // The name includes the booking item's entity id, so a rental item's id does not depend on
        // which other bikes are picked with it.
        plan.items.push_back({deriveNameBasedUuid(operationId, "booking_activate:item:" + item.entityId), item.bikeId,
                              Money::fromKopecks(prices[k])});
    }
    return plan;
}

std::string rememberedPromoPlanKey(const BookingRecord& booking) {
    return kPlanPrefix + trimText(booking.local_booking_id.value_or(""));
}

std::string rememberedPromoPlanText(const RememberedPromoPlan& plan) {
    Json items = Json::array();
    for (const PromoReservationItem& item : plan.items) {
        // The price is stored as text with two decimals, which the reader passes to the exact
        // money parser, so it never passes through a floating-point number.
        items.push_back(
            {{"item_id", item.item_id}, {"bike_id", item.bike_id}, {"price", formatMoneyTwoDecimals(item.price)}});
    }
    const Json value = {{"operation_id", plan.operationId},
                        {"rental_id", plan.rentalId},
                        {"occurred_at", plan.occurredAt.toUtc().toIso8601()},
                        {"code", plan.code},
                        {"duration", plan.duration},
                        {"items", items}};
    return value.dump();
}

std::optional<RememberedPromoPlan> readRememberedPromoPlan(MainDatabase& database, const BookingRecord& booking) {
    const std::optional<std::string> text = readAppMetaValue(database, rememberedPromoPlanKey(booking));
    // Blank text is what clearing leaves behind, so it counts as no plan.
    if (!text || trimText(*text).empty()) return std::nullopt;
    // With exceptions turned off, broken text gives a discarded value, which fails the object test
    // below instead of throwing.
    const Json value = Json::parse(*text, nullptr, false);
    if (!value.is_object()) return std::nullopt;
    RememberedPromoPlan plan;
    plan.operationId = textOf(value, "operation_id");
    plan.rentalId = textOf(value, "rental_id");
    const std::optional<Instant> at = Instant::parseIso8601(textOf(value, "occurred_at"));
    // Without the operation id or the moment a retry could not repeat the first attempt, so the
    // plan is dropped whole. Other fields may be blank.
    if (plan.operationId.empty() || !at) return std::nullopt;
    plan.occurredAt = *at;
    plan.code = textOf(value, "code");
    const Json duration = value.value("duration", Json());
    // A duration that is not a number becomes 0 and does not cost the rest of the plan.
    plan.duration = duration.is_number() ? duration.get<int>() : 0;
    const Json items = value.value("items", Json::array());
    if (items.is_array()) {
        for (const Json& item : items) {
            // An unreadable price becomes a default Money, and the item stays in the list with its
            // ids.
            const std::optional<Money> price = parseExactMoney(Json(textOf(item, "price")));
            plan.items.push_back({textOf(item, "item_id"), textOf(item, "bike_id"), price.value_or(Money())});
        }
    }
    return plan;
}

void storeRememberedPromoPlan(MainDatabase& database, const BookingRecord& booking, const RememberedPromoPlan& plan) {
    writeAppMetaValue(database, rememberedPromoPlanKey(booking), rememberedPromoPlanText(plan));
}

void clearRememberedPromoPlan(MainDatabase& database, const BookingRecord& booking) {
    // The key is kept with an empty value, which the reader treats as no plan.
    writeAppMetaValue(database, rememberedPromoPlanKey(booking), "");
}

bool isPromoReservationCancelled(MainDatabase& database, const std::string& rentalId) {
    // The match is exact: a missing mark or another word means not cancelled.
    return readAppMetaValue(database, kPromoCancelMarkPrefix + rentalId).value_or("") == "confirmed";
}

}  // namespace nurv

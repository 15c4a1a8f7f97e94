/*
 * Builds a booking record from a cached booking, at most one of its items and the lookup maps for
 * clients, points and bikes. Price and tariff come either from the items' pricing snapshots or
 * from the booking's payload, and one test over all items makes that choice. Missing clients,
 * bikes and points leave their fields at the record's defaults. The status is normalised during
 * projection, and the open test and the two orderings then work on finished records.
 */
#include "cache/lists/booking_projection.h"

#include "cache/records/client_record.h"
#include "cache/records/projections/rental_billing.h"
#include "cache/records/values/payload_values.h"
#include "cache/records/values/row_value_rules.h"
#include "core/base/text.h"
#include "core/json/lenient_values.h"
#include "core/records/money_value.h"
#include "core/text/money_format.h"

namespace nurv {

namespace {

// All or nothing: a single item without a snapshot object sends the whole booking back to its
// payload's price, so a partial sum is never shown as the total. An empty list gives false, which
// is what lets the projection call items.front() whenever this is true.
bool pricedBySnapshots(std::span<const CachedEntityRecord> items) {
    if (items.empty()) return false;
    for (const CachedEntityRecord& item : items) {
        if (!payloadValue(item, "pricing_snapshot").is_object()) return false;
    }
    return true;
}

const Json& snapshotValue(const CachedEntityRecord& item, std::string_view key) {
    return rowValue(payloadValue(item, "pricing_snapshot"), key);
}

// A booking with neither time gets the empty key, which sorts first in the ascending order and
// last in the descending one.
std::string startKey(const BookingRecord& booking) {
    if (booking.start_time) return *booking.start_time;
    if (booking.created_at) return *booking.created_at;
    return {};
}

}  // namespace

BookingRecord projectCachedBooking(const CachedEntityRecord& booking, const CachedEntityRecord* item,
                                   const CachedPointsMap& points, const CachedClientsMap& clients,
                                   const CachedBikesMap& bikes, const InventoryCategoryLabelOf& categoryLabel,
                                   std::span<const CachedEntityRecord> items) {
    const bool priced = pricedBySnapshots(items);
    Money total;
    if (priced) {
        std::int64_t kopecks = 0;
        // The sum runs over all items, not just the projected one, so each record of a booking
        // carries the booking's total. Items of 30000 and 20000 kopecks give 50000 on both
        // records; adding up the records would count the booking twice.
        for (const CachedEntityRecord& each : items) {
            kopecks = addKopecks(kopecks, readRoundedWholeNumber(snapshotValue(each, "gross_amount_kopecks")));
        }
        total = Money::fromKopecks(kopecks);
    } else {
        // A total that cannot be parsed becomes the default Money instead of failing the
        // projection.
        total = parseExactMoney(rowValueOr(booking.payload, "total_amount", "total_price")).value_or(Money());
    }

    const ClientLookupRecord* client = findInMap(clients, trimmedPayloadText(booking, "client_id"));
    const RentalPoint* point = findInMap(points, trimmedPayloadText(booking, "point_id"));
    const InventoryItemRecord* bike =
        item != nullptr ? findInMap(bikes, trimmedPayloadText(*item, "bike_id")) : nullptr;

    BookingRecord b;
    b.start_time = payloadOptionalText(booking, "start_time");
    b.end_time = payloadOptionalText(booking, "end_time");
    const std::int64_t minutes = minutesBetweenTimes(b.start_time.value_or(""), b.end_time.value_or(""));
    // Kept apart from the displayed tariff because the day count below is derived from this word
    // even when the snapshots supply the tariff id.
    const std::string bookedTariff = coerceRowText(payloadValue(booking, "tariff_type"), "hourly");

    b.id = entityNumber(booking.entity_id);
    // The stored snapshot is this item's own, whereas the tariff and the club card flag below are
    // taken from the booking's first item.
    if (item != nullptr) {
        const Json& snapshot = payloadValue(*item, "pricing_snapshot");
        if (snapshot.is_object()) b.pricing_snapshot = snapshot;
    }
    b.client_id = optionalReferenceNumber(payloadValue(booking, "client_id"));
    if (client != nullptr) {
        b.client_name = client->display_name;
        b.client_phone = client->phone_normalized;
    }
    b.customer_name = b.client_name;
    b.customer_phone = b.client_phone;
    if (item != nullptr) b.inventory_id = optionalReferenceNumber(payloadValue(*item, "bike_id"));
    if (bike != nullptr) {
        b.inventory_name = bike->name;
        b.inventory_category = categoryLabel ? categoryLabel(*bike) : bike->category;
    }
    // The point's id and name come from the cached point only; an id in the payload that finds no
    // point is not copied.
    if (point != nullptr) {
        b.point_id = point->id;
        b.point_name = point->name;
    }
    b.employee_id = optionalReferenceNumber(payloadValue(booking, "employee_id"));
    b.tariff_type = priced ? coerceRowText(snapshotValue(items.front(), "tariff_id")) : bookedTariff;
    // Stored counts win. The counts derived from the booked minutes are only the fallback for
    // hours, half hours and days.
    b.hours = readRoundedWholeNumber(payloadValue(booking, "hours"), billedHoursOf(0, minutes));
    b.half_hours = readRoundedWholeNumber(payloadValue(booking, "half_hours"), billedHalfHourOf(0, minutes));
    b.days = readRoundedWholeNumber(payloadValue(booking, "days"), billedDaysOf(bookedTariff, minutes));
    b.has_card = readPayloadFlag(priced ? snapshotValue(items.front(), "club_card_applied")
                                        : payloadValue(booking, "club_card_applied"));
    b.total_price = total;
    b.prepayment_amount = lenientMoneyOf(payloadValue(booking, "prepayment_amount"));
    b.payment_type = coerceRowText(rowValueOr(booking.payload, "payment_method", "payment_type"));
    b.payment_status = coerceRowText(payloadValue(booking, "payment_status"), "unpaid");
    b.status = normaliseBookingStatus(payloadText(booking, "status"));
    b.free_cancel_until = payloadOptionalText(booking, "free_cancel_until");
    b.created_at = payloadOptionalText(booking, "created_at");
    b.updated_at = payloadOptionalText(booking, "updated_at");
    b.comment = payloadText(booking, "comment");
    // The id and this local id are those of the booking, not of the item, so records of several
    // items of one booking share them and cannot be told apart by them.
    b.local_booking_id = booking.entity_id;
    b.activated_group_id = payloadOptionalText(booking, "activated_rental_id");
    b.local_state.clear();
    return b;
}

std::string normaliseBookingStatus(std::string_view status) {
    std::string word = normalizedKey(status);
    if (word.empty() || word == "new") return "reserved";
    return word;
}

// Strictly less, so bookings with equal keys come before each other in neither direction, as the
// standard sorts require of a comparison.
bool bookingStartsEarlier(const BookingRecord& a, const BookingRecord& b) {
    return compareUtf16(startKey(a), startKey(b)) < 0;
}

bool bookingStartsLater(const BookingRecord& a, const BookingRecord& b) {
    return compareUtf16(startKey(a), startKey(b)) > 0;
}

// The status is normalised again because the record may hold any text. An empty status is not open
// here; it is the projection that turns it into "reserved". The word part also accepts longer
// forms such as "забронировано".
bool isOpenBookingStatus(const BookingRecord& booking) {
    const std::string status = normalizedKey(booking.status);
    return status == "reserved" || status == "confirmed" || status == "late" || status == "payment_pending" ||
           status.find("брон") != std::string::npos;
}

}  // namespace nurv

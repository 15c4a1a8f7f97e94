/*
 * Builds one rental record per rented item from a cached rental, its items and the lookup maps.
 * projectRentalFields fills what the rental alone decides; readRentalSide gathers the rental's
 * values that an item can override or share, and setRentalItemFields combines them with the item
 * and its bike. allocateRentalItemPrices comes first when a list is built, since
 * appendRentalItemRecords takes its prices by item position. The remaining functions fold
 * statuses, find an item's promotion discount, and order or filter finished records.
 */
#include "cache/records/projections/rental_projection.h"

#include "cache/records/client_record.h"
#include "cache/records/projections/client_projection.h"
#include "cache/records/projections/rental_billing.h"
#include "cache/records/values/payload_values.h"
#include "cache/records/values/row_value_rules.h"
#include "core/base/text.h"
#include "core/json/lenient_double.h"
#include "core/json/lenient_values.h"
#include "core/text/money_format.h"
#include "core/words/record_status_words.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <numeric>

namespace nurv {

namespace {

// A null, a text or a list counts as no object, so the optional record fields filled from here
// hold either an object or nothing.
std::optional<Json> objectCopy(const Json& value) {
    if (!value.is_object()) return std::nullopt;
    return value;
}

Money storedItemPrice(const CachedEntityRecord& item) { return lenientMoneyOf(payloadValue(item, "price")); }

}  // namespace

RentalRecord projectRentalRecord(const CachedEntityRecord& rental, const CachedEntityRecord* item,
                                 std::size_t itemCount, const CachedPointsMap& points, const CachedClientsMap& clients,
                                 Money price, const CachedBikesMap& bikes,
                                 const InventoryCategoryLabelOf& categoryLabel) {
    RentalRecord r;
    projectRentalRecordInto(r, rental, item, itemCount, points, clients, price, bikes, categoryLabel);
    return r;
}

namespace {

// What every item record of a rental takes from the rental itself, read
// once per rental.
struct RentalSide {
    const RentalPoint* namedPoint = nullptr;  // the rental's point, when its name is not blank
    Money total;
    const Json* promotion = nullptr;
    const Json* paymentMethod = nullptr;
    const Json* paymentStatus = nullptr;
    const Json* status = nullptr;
    const Json* closedAt = nullptr;  // the first present of the rental's closing times; null when none
    bool annulled = false;           // its annulment is in effect: every record of it is cancelled
};

// The result keeps addresses of values reached through the rental, so the rental must stay alive
// and unchanged for as long as the result is used.
RentalSide readRentalSide(const CachedEntityRecord& rental, const CachedPointsMap& points) {
    // The closing times come last, in the order they are tried.
    enum Key : std::size_t {
        kPointId,
        kTotal,
        kPromotion,
        kPaymentMethod,
        kPaymentStatus,
        kStatus,
        kAnnulment,
        kFirstClose
    };
    // The names are matched to the enum by position, so both lists must change together. The loop
    // below runs from kFirstClose to the end of the table, which means that a key added after it
    // is treated as a closing time.
    static const PayloadKeyTable keys{"point_id",       "total_amount", "promotion", "payment_method",
                                      "payment_status", "status",       "annulment", "actual_end_time",
                                      "closed_at",      "completed_at", "issued_at"};
    const PayloadFields fields(rental, keys);
    RentalSide side;
    // A point that is unknown or has a blank name leaves namedPoint null, and the item's record
    // then takes the point name of its bike.
    const RentalPoint* point = findInMap(points, fields.trimmedText(kPointId));
    if (point != nullptr && !isBlank(point->name)) side.namedPoint = point;
    side.total = lenientMoneyOf(fields[kTotal]);
    side.promotion = &fields[kPromotion];
    side.paymentMethod = &fields[kPaymentMethod];
    side.paymentStatus = &fields[kPaymentStatus];
    side.status = &fields[kStatus];
    side.annulled = isAnnulmentInEffect(fields[kAnnulment]);
    for (std::size_t key = kFirstClose; key < keys.size(); ++key) {
        const Json& value = fields[key];
        // The first value that is not null wins, even an empty text; later closing times are not
        // consulted.
        if (!value.is_null()) {
            side.closedAt = &value;
            break;
        }
    }
    return side;
}

// The item's value when it holds one, else the rental's.
const Json& itemThenRental(const Json& rentalValue, const Json& itemValue) {
    // Only null gives way to the rental: an empty text stored on the item still hides the rental's
    // value. The result refers to one of the arguments and is valid only as long as they are.
    return itemValue.is_null() ? rentalValue : itemValue;
}

// The fields that the item decides or can override. Each one is set, so
// that the record of a sibling item becomes this item's record.
void setRentalItemFields(RentalRecord& r, const RentalSide& side, const CachedEntityRecord* item, std::size_t itemCount,
                         Money price, const CachedBikesMap& bikes, const InventoryCategoryLabelOf& categoryLabel) {
    enum Key : std::size_t { kBikeId, kPricing, kPaymentMethod, kPaymentStatus, kStatus, kEnd };
    static const PayloadKeyTable keys{"bike_id",        "pricing_snapshot", "payment_method",
                                      "payment_status", "status",           "actual_end_time"};
    // Stands in when the rental has no item, so that the field reads below need no branch of their
    // own. Its empty payload lets itemThenRental fall back to the rental's values.
    static const CachedEntityRecord noItem;
    const PayloadFields fields(item != nullptr ? *item : noItem, keys);
    r.local_rental_item_id = item != nullptr ? std::optional<std::string>(item->entity_id) : std::nullopt;

    const std::string bikeId = item != nullptr ? fields.trimmedText(kBikeId) : std::string();
    const InventoryItemRecord* bike = nullptr;
    // Cleared first because r may be a copy of a sibling's record; an item without a bike would
    // otherwise keep the sibling's bike ids.
    r.inventory_id.reset();
    r.local_inventory_id.reset();
    if (!bikeId.empty()) {
        // Both ids are kept even when the bike is not in the map; only its name and category then
        // stay empty.
        r.inventory_id = referencedEntityNumber(bikeId);
        r.local_inventory_id = bikeId;
        bike = findInMap(bikes, bikeId);
    }
    r.inventory_name = bike != nullptr ? bike->name : std::string();
    // The label function is tested before use because calling an empty std::function throws.
    r.inventory_category = bike == nullptr ? std::string() : (categoryLabel ? categoryLabel(*bike) : bike->category);

    // The rental's own named point goes before the bike's. The last branch clears the name, again
    // because r may hold a sibling's.
    if (side.namedPoint != nullptr) {
        r.point_name = side.namedPoint->name;
    } else if (bike != nullptr) {
        r.point_name = bike->point_name;
    } else {
        r.point_name.clear();
    }

    // A lone item shows the rental's total whatever its stored price: a price of 500 and a total
    // of 450 give 450. With a total of 0 or less, or with several items, the given price is used.
    r.price = itemCount <= 1 && side.total.isPositive() ? side.total : price;
    r.promotion_discount =
        rentalItemDiscountAmount(*side.promotion, item != nullptr ? r.local_rental_item_id : std::nullopt);
    r.pricing_snapshot = item != nullptr ? objectCopy(fields[kPricing]) : std::nullopt;

    r.payment_type = coerceRowText(itemThenRental(*side.paymentMethod, fields[kPaymentMethod]));
    r.payment_status = coerceRowText(itemThenRental(*side.paymentStatus, fields[kPaymentStatus]), "unpaid");
    // An annulment in effect overrides the statuses of both the rental and the item.
    r.status = side.annulled ? std::string("cancelled")
                             : normaliseRentalStatus(coerceRowText(itemThenRental(*side.status, fields[kStatus])));

    // The item's own end goes before the rental's closing times, so items of one rental that were
    // returned at different times keep different closing times.
    const Json* closedAt = item != nullptr ? &fields[kEnd] : nullptr;
    if (closedAt == nullptr || closedAt->is_null()) closedAt = side.closedAt;
    r.closed_at = closedAt != nullptr ? std::optional<std::string>(coerceRowText(*closedAt)) : std::nullopt;
}

}  // namespace

namespace {

// The fields of a record that only the rental decides.
void projectRentalFields(RentalRecord& r, const CachedEntityRecord& rental, const CachedClientsMap& clients) {
    r.id = entityNumber(rental.entity_id);  // distinct per rental: no use for the cache of references
    r.group_id = rental.entity_id;

    enum Key : std::size_t {
        kClientId,
        kEmployeeId,
        kTariffType,
        kClubCard,
        kAnnulment,
        kContract,
        kStartTime,
        kPlannedEnd,
        kCreatedAt,
        kDepositReceived,
        kDepositResolved,
        kReopenedAt,
        kDepositStatus,
        kDepositAmount,
        kDepositMethod,
        kReopenCount,
        kRefunded,
        kBookingId,
        kSourceBookingId,
    };
    static const PayloadKeyTable keys{
        "client_id",           "employee_id",     "tariff_type",      "club_card_applied", "annulment",
        "rental_contract",     "start_time",      "planned_end_time", "created_at",        "deposit_received_at",
        "deposit_resolved_at", "reopened_at",     "deposit_status",   "deposit_amount",    "deposit_method",
        "reopen_count",        "refunded_amount", "booking_id",       "source_booking_id"};
    const PayloadFields fields(rental, keys);
    // An id that is not in the clients map still gives the record a client_id. Name and phone are
    // written only when the client is found and are not cleared otherwise, which is one reason r
    // must arrive as a default record.
    const std::string clientId = fields.trimmedText(kClientId);
    const ClientLookupRecord* client = clientId.empty() ? nullptr : findInMap(clients, clientId);
    if (!clientId.empty()) r.client_id = referencedClientNumber(client, clientId);
    if (client != nullptr) {
        r.client_name = client->display_name;
        r.client_phone = client->phone_normalized;
    }

    r.employee_id = optionalReferenceNumber(fields[kEmployeeId]);
    r.tariff_type = coerceRowText(fields[kTariffType], "hourly");
    // Hours are filled for a daily tariff as well: 2880 planned minutes without paid hours give 2
    // days, 48 hours and no half hour.
    const RentalBilledDuration billed = rentalBilledDuration(rental.payload);
    r.hours = billed.hours;
    r.half_hours = billed.half_hours;
    r.days = billed.days;
    r.has_card = readPayloadFlag(fields[kClubCard]);

    r.annulment = objectCopy(fields[kAnnulment]);
    r.rental_contract = objectCopy(fields[kContract]);

    r.start_time = fields.optionalText(kStartTime);
    r.end_time = fields.optionalText(kPlannedEnd);
    r.created_at = fields.optionalText(kCreatedAt);
    r.deposit_received_at = fields.optionalText(kDepositReceived);
    r.deposit_resolved_at = fields.optionalText(kDepositResolved);
    r.reopened_at = fields.optionalText(kReopenedAt);
    // The server names the booking "booking_id"; the desk's own issue wrote
    // it as "source_booking_id" until the server's row comes back.
    r.booking_id = fields.optionalText(kBookingId);
    // A blank booking_id counts as missing, so that a text of spaces does not hide
    // source_booking_id.
    if (!r.booking_id || trimText(*r.booking_id).empty()) r.booking_id = fields.optionalText(kSourceBookingId);

    r.deposit_status = coerceRowText(fields[kDepositStatus], "none");
    r.deposit_amount = lenientMoneyOf(fields[kDepositAmount]);
    r.refunded_amount = lenientMoneyOf(fields[kRefunded]);
    r.deposit_method = fields.text(kDepositMethod);
    r.reopen_count = readRoundedWholeNumber(fields[kReopenCount]);
    r.local_state.clear();
}

}  // namespace

void projectRentalRecordInto(RentalRecord& r, const CachedEntityRecord& rental, const CachedEntityRecord* item,
                             std::size_t itemCount, const CachedPointsMap& points, const CachedClientsMap& clients,
                             Money price, const CachedBikesMap& bikes, const InventoryCategoryLabelOf& categoryLabel) {
    projectRentalFields(r, rental, clients);
    setRentalItemFields(r, readRentalSide(rental, points), item, itemCount, price, bikes, categoryLabel);
}

// With two or more items `prices` must hold an entry for each of them, in the same order; the loop
// indexes it without a check. Only the first price may be absent, and it then counts as zero.
void appendRentalItemRecords(std::vector<RentalRecord>& out, const CachedEntityRecord& rental,
                             std::span<const CachedEntityRecord> items, std::span<const Money> prices,
                             const CachedPointsMap& points, const CachedClientsMap& clients,
                             const CachedBikesMap& bikes, const InventoryCategoryLabelOf& categoryLabel) {
    const RentalSide side = readRentalSide(rental, points);
    // The first record is remembered by index because each emplace_back may move the vector's
    // storage and leave `head` dangling. For the same reason `head` is not used once the loop has
    // begun.
    const std::size_t first = out.size();
    RentalRecord& head = out.emplace_back();
    projectRentalFields(head, rental, clients);
    setRentalItemFields(head, side, items.empty() ? nullptr : &items[0], items.size(),
                        prices.empty() ? Money() : prices[0], bikes, categoryLabel);
    for (std::size_t i = 1; i < items.size(); ++i) {
        // The first item's record holds the rental's fields already.
        RentalRecord& next = out.emplace_back(out[first]);
        setRentalItemFields(next, side, &items[i], items.size(), prices[i], bikes, categoryLabel);
    }
}

namespace {

// Room for n values: inline for the few items a rental usually has, on the
// heap beyond that.
template <typename T>
class ScratchValues {
public:
    // The size is fixed for the object's life. The heap buffer is resized before its address is
    // taken, since resizing moves the storage, and the elements start as zero either way.
    explicit ScratchValues(std::size_t n) {
        if (n > inline_.size()) heap_.resize(n);
        data_ = n > inline_.size() ? heap_.data() : inline_.data();
    }
    ScratchValues(const ScratchValues&) = delete;  // data_ may point into inline_
    ScratchValues& operator=(const ScratchValues&) = delete;
    T& operator[](std::size_t i) { return data_[i]; }

private:
    std::array<T, 16> inline_{};
    std::vector<T> heap_;
    T* data_;
};

}  // namespace

namespace {

// a / b rounded toward minus infinity (b > 0), so that a negative price's
// share keeps a remainder in [0, b) as a positive one's does.
__int128 floorDivide(__int128 a, __int128 b) {
    // Division in C++ cuts toward zero, so a negative quotient that is not exact is one too high:
    // -7 / 2 gives -3, and as -3 * 2 is above -7 the result becomes -4, with remainder 1.
    const __int128 q = a / b;
    return q * b > a ? q - 1 : q;
}

}  // namespace

std::vector<Money> allocateRentalItemPrices(const CachedEntityRecord& rental,
                                            std::span<const CachedEntityRecord> items) {
    std::vector<Money> prices;
    prices.reserve(items.size());
    for (const CachedEntityRecord& item : items) prices.push_back(storedItemPrice(item));
    // A single price is returned as stored, without a look at the total; setRentalItemFields puts
    // the rental's total on a lone item itself.
    if (prices.size() <= 1) return prices;

    const Money total = lenientMoneyOf(payloadValue(rental, "total_amount"));
    // Exact in 128 bits: each price is within the bound of 2^53 kopecks.
    __int128 sum = 0;
    for (const Money price : prices) sum += price.kopecks();
    // A difference of one kopeck either way is left alone, as rounding can cause it: three prices
    // of 333.33 against a total of 1000.00 give -1 and stay as they are.
    const __int128 off = sum - total.kopecks();
    if (!total.isPositive() || (off >= -1 && off <= 1)) return prices;

    const std::int64_t kopecks = total.kopecks();
    const std::size_t n = prices.size();
    ScratchValues<std::int64_t> bases(n);
    // Example in kopecks: prices 100 and 200 with a total of 100 give shares 10000 / 300 = 33,
    // remainder 100, and 20000 / 300 = 66, remainder 200. That allots 99, and the kopeck left goes
    // to the second item, making 33 and 67.
    if (sum > 0) {
        // The share of each is price × total / sum kopecks: its whole part
        // and its remainder over the sum.
        ScratchValues<__int128> remainders(n);
        std::int64_t allotted = 0;
        for (std::size_t i = 0; i < n; ++i) {
            const __int128 share = static_cast<__int128>(prices[i].kopecks()) * kopecks;
            const __int128 base = floorDivide(share, sum);
            bases[i] = static_cast<std::int64_t>(base);
            remainders[i] = share - base * sum;
            allotted += bases[i];
        }
        // The kopecks left go one each to the largest remainders, the earlier
        // item first among equal ones.
        ScratchValues<std::size_t> order(n);
        // The comparison is strict, so equal remainders do not change places and the earlier item
        // stays ahead.
        const auto larger = [&](std::size_t a, std::size_t b) { return remainders[a] > remainders[b]; };
        if (n <= 16) {
            // An insertion sort: stable, and no buffer for the few items.
            for (std::size_t i = 0; i < n; ++i) {
                // Item i moves forward past the entries with smaller remainders. With remainders
                // 100 and 200 the order starts as 0, then item 1 passes it, giving 1, 0.
                std::size_t at = i;
                for (; at > 0 && larger(i, order[at - 1]); --at) order[at] = order[at - 1];
                order[at] = i;
            }
        } else {
            // The indexes start in item order because the stable sort keeps equal remainders in
            // the order it finds them.
            std::iota(&order[0], &order[0] + n, std::size_t{0});
            std::stable_sort(&order[0], &order[0] + n, larger);
        }
        // In exact arithmetic the remainders add up to `left` times the sum, and each is below the
        // sum, so `left` is less than n and no item needs a second kopeck. This relies on
        // floorDivide keeping remainders from going negative.
        std::int64_t left = kopecks - allotted;
        for (std::size_t k = 0; left > 0 && k < n; ++k, --left) ++bases[order[k]];
    } else {
        // Reached when the prices add up to 0 or less, where proportions have no meaning and a sum
        // of 0 would be a division by zero. The total is positive here, so `rest` is not negative:
        // 100 kopecks over 3 items give 34, 33, 33.
        const auto count = static_cast<std::int64_t>(n);
        const std::int64_t each = kopecks / count;
        const std::int64_t rest = kopecks - each * count;
        for (std::size_t i = 0; i < n; ++i) bases[i] = each + (static_cast<std::int64_t>(i) < rest ? 1 : 0);
    }
    for (std::size_t i = 0; i < n; ++i) prices[i] = Money::fromKopecks(bases[i]);
    return prices;
}

Money rentalItemDiscountAmount(const Json& promotion, const std::optional<std::string>& itemId) {
    // A record without an item has no id to match and so gets no discount.
    if (!promotion.is_object() || !itemId) return Money();
    const Json& items = rowValue(promotion, "items");
    if (!items.is_array()) return Money();
    for (const Json& element : items) {
        if (!element.is_object()) continue;
        if (coerceRowText(rowValue(element, "item_id")) != *itemId) continue;
        // The first element with the item's id settles the result: if its amount is unreadable or
        // not finite the discount is 0, and later elements with the same id are not tried.
        const std::optional<double> discount = parseDecimalReal(coerceRowText(rowValue(element, "discount_amount")));
        return discount && std::isfinite(*discount) ? Money::fromRoubles(*discount) : Money();
    }
    return Money();
}

std::string normaliseRentalStatus(std::string_view status) {
    std::string word = normalizedKey(status);
    if (word == "completed" || word == "closed" || word == "finished") return "completed";
    if (word.empty() || word == "active" || word == "started" || word == "rented") return "active";
    // A word outside the two groups is kept in its normal form, so other statuses pass through and
    // callers must expect more than the two folded words.
    return word;
}

namespace {

// A view into the record: sorts compare each record many times.
std::string_view recencyKey(const RentalRecord& r) {
    // A time that is present wins even when its text is empty. The view points into the record and
    // must not outlive it.
    if (r.closed_at) return *r.closed_at;
    if (r.end_time) return *r.end_time;
    if (r.start_time) return *r.start_time;
    return {};
}

}  // namespace

int compareRentalRecordsByRecency(const RentalRecord& a, const RentalRecord& b) {
    // The arguments are swapped to put the newest first: if a closed at 12:00 and b at 09:00 the
    // same day, the earlier text is compared with the later one, the result is negative and a
    // leads. A record with none of the three times has an empty key and goes last. The times are
    // compared as text, so the order follows the clock only among texts of one format and time
    // offset.
    return compareUtf16(recencyKey(b), recencyKey(a));
}

bool rentalRecordAtPoint(const RentalRecord& record, std::string_view pointName) {
    // Only the record's name is trimmed, so a pointName with spaces around it matches nothing. An
    // empty pointName matches the records whose point name is blank.
    return toLowerText(trimText(record.point_name)) == toLowerText(pointName);
}

}  // namespace nurv

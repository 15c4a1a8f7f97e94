/*
 * Prices a longer rental without storing anything. The request function validates its input and
 * opens a read transaction; inside it the rental and its items are loaded, finished items are
 * summed at their recorded price, and open items go through the shared category pricing with the
 * new end. The quote then carries the parts, and the small functions below derive hours, total and
 * amount due from them, so no derived figure can drift from its lines.
 */
#include "rentals/changes/extension/rental_extension_quote.h"

#include "cache/store/entity_cache_schema.h"
#include "core/base/errors.h"
#include "core/base/text.h"
#include "core/json/lenient_values.h"
#include "core/records/money_value.h"
#include "core/text/money_format.h"
#include "rentals/changes/extension/rental_extension_rules.h"
#include "rentals/operations/pricing/apply_category_pricing_to_operation.h"
#include "rentals/operations/rules/rental_money.h"
#include "rentals/operations/store/decode_entity_payload.h"
#include "rentals/operations/store/promotion_lineage.h"
#include "rentals/operations/store/require_live_entity_cache_row.h"
#include "rentals/operations/store/require_non_negative_money.h"
#include "rentals/operations/store/require_server_uuid.h"

#include <chrono>
#include <memory>
#include <utility>

namespace nurv {

namespace {

const char* const kExtensionNoTariff =
    "У этого проката нет тарифа, зафиксированного при выдаче: продлите его через «Редактировать прокат».";

// None for a key that is missing, not text or not a date; the caller treats these alike.
std::optional<Instant> extensionUtcTime(const Json& payload, const char* key) {
    const Json* value = findMember(payload, key);
    if (value == nullptr || !value->is_string()) return std::nullopt;
    const std::optional<Instant> moment = Instant::parseIso8601(trimText(value->get<std::string>()));
    if (!moment) return std::nullopt;
    return moment->toUtc();
}

const Json* extensionObjectMember(const Json& object, const char* key) {
    const Json* found = findMember(object, key);
    return found != nullptr && found->is_object() ? found : nullptr;
}

// The item's current price as the pricing request carries it: a number, or
// text with a decimal point or comma, to the kopeck; 0 when unreadable.
Money extensionRequestPrice(const Json& item) {
    const Json* price = findMember(item, "price");
    if (price == nullptr) return Money();
    return parseExactMoney(*price).value_or(Money());
}

}  // namespace

// The cast drops seconds before dividing: 90 minutes and 40 seconds give 1.5 hours.
double rentalQuoteHours(const RentalExtensionQuote& quote) {
    const auto minutes = std::chrono::duration_cast<std::chrono::minutes>(quote.newPlannedEnd - quote.startTime);
    return static_cast<double>(minutes.count()) / 60.0;
}

Money rentalQuoteTotal(const RentalExtensionQuote& quote) {
    Money total = quote.returnedAmount;
    for (const RentalItemPriceLine& line : quote.lines) total += line.price;
    return total;
}

// With 300 ₽ returned, lines of 500 ₽ and 400 ₽ and a current total of 900 ₽ this is 300 ₽. It can
// be zero or negative when the new price does not exceed the recorded total;
// extensionConfirmEnabled then refuses.
Money remainingAmountDue(const RentalExtensionQuote& quote) { return rentalQuoteTotal(quote) - quote.currentTotal; }

// Relies on the caller for an open transaction and for a checked number of periods, which is not
// tested again here.
RentalExtensionQuote computeRentalExtensionQuote(SqliteDatabase& tx, int periods, const std::string& rentalId) {
    const Json rental = decodeEntityPayload(requireLiveEntityCacheRow(tx, "rentals", rentalId));
    if (lowerTrimmedText(rental.value("status", Json())) != "active")
        throw StateError("Продлить можно только действующий прокат.");
    // Either trace of a promotion, the stored object or a reservation id that is not null, ends
    // the quote before any pricing.
    const Json* promoReservation = findMember(rental, "promo_reservation_id");
    if (extensionObjectMember(rental, "promotion") != nullptr ||
        (promoReservation != nullptr && !promoReservation->is_null()))
        throw StateError("Прокат с промокодом продлевается через «Редактировать прокат».");
    const std::optional<Instant> start = extensionUtcTime(rental, "start_time");
    const std::optional<Instant> plannedEnd = extensionUtcTime(rental, "planned_end_time");
    if (!start || !plannedEnd) throw StateError("У проката не указаны начало и окончание.");

    RentalExtensionQuote quote;
    quote.startTime = *start;
    quote.currentPlannedEnd = *plannedEnd;
    quote.periods = periods;
    std::int64_t returnedKopecks = 0;
    // The open items as read, each with its id (the row's when the payload
    // has none).
    std::vector<std::pair<const Json*, std::string>> open;
    // Must stay alive and unchanged to the end of the function: the open list, the governing
    // snapshot, the tariff and the pricing options all point into it.
    const std::vector<LiveRentalItem> liveItems = loadLiveRentalItems(tx, rentalId);
    for (const LiveRentalItem& live : liveItems) {
        const Json& item = live.payload;
        if (isFinishedRentalStatus(item.value("status", Json()))) {
            returnedKopecks =
                addKopecks(returnedKopecks,
                           requireNonNegativeMoneyAmount(item.value("price", Json()), "returned line price").kopecks());
            continue;
        }
        const Json* id = findMember(item, "id");
        open.emplace_back(&item,
                          jsonTextForm(id == nullptr || id->is_null() ? live.row.value("entity_id", Json()) : *id));
    }
    quote.returnedAmount = Money::fromKopecks(returnedKopecks);
    if (open.empty()) throw StateError("В прокате нет выданного инвентаря.");

    const Json* governing = nullptr;
    // The loop runs on after the governing snapshot is found, because every open item must have
    // its tariff fixed at issue.
    for (const auto& [item, id] : open) {
        const Json* snapshot = extensionObjectMember(*item, "pricing_snapshot");
        if (snapshot == nullptr || extensionObjectMember(*snapshot, "tariff") == nullptr)
            throw StateError(kExtensionNoTariff);
        // The first open item that is not an addition to another one sets the step. If the items
        // are a helmet added to bike B and then B itself, B governs; when only additions are still
        // open, the first of them does.
        if (governing == nullptr && findMember(*snapshot, "additional_for_item_id") == nullptr) governing = snapshot;
    }
    if (governing == nullptr) governing = extensionObjectMember(*open.front().first, "pricing_snapshot");
    const Json& tariff = governing->at("tariff");
    quote.stepMinutes = extensionStepMinutes(tariff);
    // Counted from the planned end, not from the present moment: an end at 15:00 with a 60-minute
    // step and 2 periods moves to 17:00, even if the rental is already overdue.
    quote.newPlannedEnd = *plannedEnd + std::chrono::minutes(quote.stepMinutes * periods);

    Json items = Json::array();
    for (const auto& [item, id] : open) {
        items.push_back(Json::object({{"item_id", id},
                                      {"bike_id", jsonTextForm(item->value("bike_id", Json()))},
                                      {"price", moneyJsonReal(extensionRequestPrice(*item))}}));
    }
    Json request = Json::object({{"kind", "rental_update"},
                                 {"rental_id", rentalId},
                                 {"planned_end_time", quote.newPlannedEnd.toIso8601()},
                                 {"items", std::move(items)}});
    CategoryPricingOptions pricing;
    // The items carry their present prices alongside a later end, so the two are not expected to
    // agree and the price check is left out.
    pricing.skipPriceCheck = true;
    pricing.unsealedSnapshots = true;
    // Hands over the rows already read, so pricing works from the same items and rental as the
    // sums above.
    pricing.liveItems = &liveItems;
    pricing.rentalPayload = &rental;
    // Fills the request in place; the loop below reads the pricing snapshots it put on the items.
    applyCategoryPricingToOperation(tx, request, pricing);

    for (const Json& item : request.at("items")) {
        const Json* snapshot = extensionObjectMember(item, "pricing_snapshot");
        const Json* gross = snapshot == nullptr ? nullptr : findMember(*snapshot, "gross_amount_kopecks");
        // A missing or non-integer amount stops the quote instead of counting as 0, which would
        // understate the sum due. The value is in kopecks: 150000 is 1500 ₽.
        if (gross == nullptr || !gross->is_number_integer())
            throw StateError("Не удалось рассчитать продление по тарифу проката.");
        RentalItemPriceLine line;
        line.item_id = jsonTextForm(item.at("item_id"));
        line.bike_id = jsonTextForm(item.at("bike_id"));
        line.price = Money::fromKopecks(gross->get<std::int64_t>());
        quote.lines.push_back(std::move(line));
    }
    // The recorded total is taken as it stands, not summed from items, since remainingAmountDue
    // compares the new price with it.
    quote.currentTotal = requireNonNegativeMoneyAmount(rental.value("total_amount", Json()), "rental total");
    const Json* title = findMember(tariff, "title");
    quote.tariffTitle = title == nullptr || title->is_null() ? std::string() : trimText(jsonTextForm(*title));
    return quote;
}

RentalExtensionQuote requestRentalExtension(BusinessOperationStore& store, int periods, const std::string& rentalId) {
    // Both checks come before the database is opened, so bad input costs no access.
    requireExtensionPeriods(periods);
    const std::string id = requireServerUuid(std::optional<std::string>(rentalId), "rental");
    const std::shared_ptr<SqliteDatabase> db = store.database().open();
    // Kept outside the transaction below, which is meant for reading only, while preparing tables
    // may write.
    ensureEntityCacheAndOutboxTables(*db);
    // The quote only reads: a deferred transaction never takes the write lock.
    return db->transaction([&] { return computeRentalExtensionQuote(*db, periods, id); }, TransactionMode::deferred);
}

}  // namespace nurv

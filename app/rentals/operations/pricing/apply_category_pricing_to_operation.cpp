/*
 * Gives the items of a rental operation their pricing snapshots, changing the payload in place.
 * For each item the pricing carries over a snapshot that still applies, or chooses a tariff and
 * builds a new one from a category registry: one rebuilt from the old snapshot while the tariff
 * stays the same, else the stored one. PricingRun holds what the items share, namely the
 * registries and the tariff recorded for the operation. After the items, newly built prices are
 * compared with the submitted ones, and extras are checked against the main items of the whole
 * rental.
 */
#include "rentals/operations/pricing/apply_category_pricing_to_operation.h"

#include "cache/records/projections/inventory_category_catalog.h"
#include "cache/records/projections/inventory_category_labels.h"
#include "cache/records/projections/stored_inventory_category_catalog.h"
#include "core/base/errors.h"
#include "core/base/text.h"
#include "core/json/lenient_values.h"
#include "core/text/money.h"
#include "core/text/money_format.h"
#include "rentals/operations/pricing/category_tariff_code.h"
#include "rentals/operations/pricing/pricing_snapshot.h"
#include "rentals/operations/store/decode_entity_payload.h"
#include "rentals/operations/store/load_entity_payloads.h"
#include "rentals/operations/store/load_live_child_rows.h"
#include "rentals/operations/store/payload_member.h"
#include "rentals/operations/store/promotion_lineage.h"
#include "rentals/operations/store/real_from_text.h"
#include "rentals/operations/store/require_non_negative_money.h"
#include "rentals/operations/store/same_operation_time.h"

#include <algorithm>
#include <deque>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <utility>

namespace nurv {

namespace {

const char* const kNoRegistry = "Сначала синхронизируй категории и тарифы.";
const char* const kIncompatibleTariffs = "Выбранные позиции используют несовместимые тарифы одной категории.";

// Stands in for an absent bike, rental or snapshot, so that references can be bound to it without
// copying.
const Json kNull;

const Json& member(const Json& object, const char* key) { return payloadMember(object, key); }

std::string textOf(const Json& object, const char* key) { return payloadMemberText(object, key); }

bool isCategoryReference(const std::string& key) { return isInventoryCategoryKind(key) || isInventoryCategoryId(key); }

// Takes JSON integers alone: 2 is read, while 2.0 and "2" give none.
std::optional<std::int64_t> integerOf(const Json& object, const char* key) {
    const Json& value = member(object, key);
    if (!value.is_number_integer()) return std::nullopt;
    return value.get<std::int64_t>();
}

// Stored and submitted prices compared as numbers; two unreadable prices are
// equal.
bool samePrice(const Json& a, const Json& b) { return realFromValue(a) == realFromValue(b); }

// The registries built from snapshots alone by the last pricings on this
// thread, by the text of what was read of the snapshot: an extension quoted
// again and again reprices from the same snapshots.
constexpr std::size_t kKeptSnapshotRegistries = 8;

// One store per thread, so it needs no lock.
std::deque<std::pair<std::string, std::shared_ptr<const InventoryCategoryCatalog>>>& keptSnapshotRegistries() {
    thread_local std::deque<std::pair<std::string, std::shared_ptr<const InventoryCategoryCatalog>>> kept;
    return kept;
}

// Compares the whole key text, not a hash, so two different snapshots cannot be taken for each
// other.
std::shared_ptr<const InventoryCategoryCatalog> recentSnapshotRegistry(const std::string& keyText) {
    for (const auto& [text, registry] : keptSnapshotRegistries()) {
        if (text == keyText) return registry;
    }
    return nullptr;
}

// At eight entries the oldest one leaves, however recently it was used. A pricing that still works
// with it holds its own shared pointer, so the registry lives on there.
void keepSnapshotRegistry(const std::string& keyText, std::shared_ptr<const InventoryCategoryCatalog> registry) {
    auto& kept = keptSnapshotRegistries();
    if (kept.size() == kKeptSnapshotRegistries) kept.pop_front();
    kept.emplace_back(keyText, std::move(registry));
}

// The tariff id recorded for the operation's tariff_type and its category.
struct RecordedTariff {
    std::string tariffId;
    std::string categoryKey;
};

// State of one pricing. It refers to the caller's transaction and payload, which must outlive it,
// and it must not be reused for another operation, because the recorded tariff carries over from
// item to item.
struct PricingRun {
    SqliteDatabase& tx;
    Json& payload;
    std::string kind;
    bool severalCategories = false;
    std::optional<InventoryCategoryCatalog> registry;
    std::optional<RecordedTariff> recorded;

    const InventoryCategoryCatalog& storedRegistry(const char* missing = kNoRegistry) {
        // Loaded on first need, so an operation whose items all keep their snapshots works without
        // a stored registry. The text passed in matters just for the call that fails to load it.
        if (!registry) {
            registry = loadStoredInventoryCategoryCatalog(tx);
            if (!registry) throw StateError(missing);
        }
        return *registry;
    }

    // The tariff_type rule shared by resolved and carried snapshots.
    void recordTariff(const std::string& tariffId, const std::string& categoryKey) {
        // An operation that came without tariff_type is not given one, and its items are then not
        // compared with each other.
        if (!payload.contains("tariff_type")) return;
        // No single tariff id can describe several categories, so the field says "mixed" and the
        // comparison below is skipped.
        if (severalCategories) {
            payload["tariff_type"] = "mixed";
            return;
        }
        // Within one category the first item sets the tariff and the later ones must match it in
        // both tariff and category. An item on tariff A followed by one on tariff B is refused.
        if (recorded && (recorded->tariffId != tariffId || recorded->categoryKey != categoryKey)) {
            throw StateError(kIncompatibleTariffs);
        }
        payload["tariff_type"] = tariffId;
        recorded = RecordedTariff{tariffId, categoryKey};
    }

    // Registries already built from snapshots in this pricing, by what
    // registryFromBasis reads of the snapshot (and the bike when a price
    // variant names it): items priced alike share one.
    std::deque<std::pair<Json, std::shared_ptr<const InventoryCategoryCatalog>>> basisRegistries;

    // Looks first among the registries of this pricing, then among those kept by the thread, and
    // builds one when neither has it. The key must name everything registryFromBasis reads; a
    // field read there but absent here would let items with different snapshots share a registry.
    const InventoryCategoryCatalog& registryFromBasisOnce(const Json& basis, const std::string& bikeId) {
        Json key = Json::object();
        for (const char* read : {"parent_category_id", "category_id", "category_name", "included_quantity", "tariff",
                                 "price_variant_id", "price_variant_name", "registry_revision"}) {
            if (basis.contains(read)) key[read] = basis.at(read);
        }
        // The bike enters the registry through the bike_ids of a price variant and nowhere else,
        // so without a variant different bikes can share one.
        if (basis.contains("price_variant_id")) key["bike_id"] = bikeId;
        for (const auto& [built, registry] : basisRegistries) {
            if (built == key) return *registry;
        }
        // Without a main category the registry is built from the snapshot
        // alone, so one built by an earlier pricing from the same text serves.
        const bool fromSnapshotAlone = !member(basis, "parent_category_id").is_string();
        const std::string keyText = fromSnapshotAlone ? key.dump() : std::string();
        std::shared_ptr<const InventoryCategoryCatalog> registry =
            fromSnapshotAlone ? recentSnapshotRegistry(keyText) : nullptr;
        if (!registry) {
            registry = std::make_shared<const InventoryCategoryCatalog>(registryFromBasis(basis, bikeId));
            if (fromSnapshotAlone) keepSnapshotRegistry(keyText, registry);
        }
        // The reference stays valid while the run lives: the deque owns a shared pointer to the
        // registry, and adding further entries does not move what it points to.
        return *basisRegistries.emplace_back(std::move(key), std::move(registry)).second;
    }

    // A registry holding only the category (and its main category) of a
    // snapshot, so an unchanged tariff reprices with the stored tariff.
    InventoryCategoryCatalog registryFromBasis(const Json& basis, const std::string& bikeId) {
        // The main category comes first, taken from the stored registry because the snapshot holds
        // no more than its id. The item's own category follows, rebuilt from the snapshot.
        Json categories = Json::array();
        const Json& parent = member(basis, "parent_category_id");
        if (parent.is_string()) {
            const std::optional<InventoryCategory> stored = findCategoryRegistryEntry(
                storedRegistry("Не сохранён справочник допоборудования."), parent.get<std::string>());
            if (!stored) throw StateError("Не сохранён справочник допоборудования.");
            InventoryCategory enabled = *stored;
            // The main category is marked enabled whatever the stored registry says, as the
            // snapshot's category is below, so switching a category off does not change how a
            // rental already made is described here.
            enabled.enabled = true;
            categories.push_back(inventoryCategoryToJson(enabled));
        }
        Json category = Json::object(
            {{"id", member(basis, "category_id")}, {"name", member(basis, "category_name")}, {"enabled", true}});
        if (!parent.is_null()) category["parent_category_id"] = parent;
        if (basis.contains("included_quantity")) category["included_quantity"] = basis.at("included_quantity");
        // The snapshot's tariff is the only one listed, so no other tariff can be found in this
        // registry.
        category["tariffs"] = Json::array({member(basis, "tariff")});
        // A price variant repeats the same tariff and names this one bike, which is why such a
        // registry cannot serve another bike.
        if (basis.contains("price_variant_id")) {
            category["price_variants"] = Json::array({Json::object({{"id", basis.at("price_variant_id")},
                                                                    {"name", member(basis, "price_variant_name")},
                                                                    {"tariffs", Json::array({member(basis, "tariff")})},
                                                                    {"bike_ids", Json::array({bikeId})}})});
        }
        categories.push_back(category);
        return parseInventoryCategoryCatalog(Json::object(
            {{"schema_version", 1}, {"revision", member(basis, "registry_revision")}, {"categories", categories}}));
    }
};

// The snapshot comes before the bike, so an item keeps the category it was priced under even when
// the bike has since moved to another. If the snapshot's id is no category reference, the bike's
// category is used, trimmed and lower-cased.
std::string categoryKeyOf(const Json& snapshot, const Json& bike) {
    if (snapshot.is_object()) {
        const std::string fromSnapshot = trimText(textOf(snapshot, "category_id"));
        if (isCategoryReference(fromSnapshot)) return fromSnapshot;
    }
    return toLowerText(trimText(textOf(bike, "category")));
}

bool isReturnedStatus(const Json& status) {
    const std::string text = lowerTrimmedText(status);
    return text == "completed" || text == "closed" || text == "returned";
}

// The rental's live items, read once per pricing (or given by the caller).
class RentalItemsOnce {
public:
    RentalItemsOnce(SqliteDatabase& tx, std::string rentalId, const std::vector<LiveRentalItem>* given)
        : tx_(tx), rentalId_(std::move(rentalId)), given_(given) {}
    // Items given by the caller are used as they are and must outlive this object. Otherwise the
    // first call reads them and later calls return the same vector, so changes written in between
    // are not seen.
    const std::vector<LiveRentalItem>& get() {
        if (given_ != nullptr) return *given_;
        if (!loaded_) loaded_ = loadLiveRentalItems(tx_, rentalId_);
        return *loaded_;
    }

private:
    SqliteDatabase& tx_;
    std::string rentalId_;
    const std::vector<LiveRentalItem>* given_;
    std::optional<std::vector<LiveRentalItem>> loaded_;
};

// The stored rental_items payloads of the ids: those of the rental's given
// live items from them, the others read.
std::map<std::string, Json> storedItemPayloads(SqliteDatabase& tx, const std::vector<std::string>& itemIds,
                                               const std::vector<LiveRentalItem>* liveItems) {
    if (liveItems == nullptr) return loadEntityPayloadsByIds(tx, "rental_items", itemIds);
    std::map<std::string, Json> stored;
    std::vector<std::string> others;
    for (const std::string& id : itemIds) {
        // An id listed twice is looked up once among the live items.
        if (stored.contains(id)) continue;
        const auto live = std::ranges::find_if(
            *liveItems, [&](const LiveRentalItem& item) { return jsonTextForm(item.row.at("entity_id")) == id; });
        // An item outside the given live ones may still be stored, so its id is collected and read
        // below in one query call.
        if (live == liveItems->end()) {
            others.push_back(id);
        } else {
            stored.emplace(id, live->payload);
        }
    }
    if (!others.empty()) stored.merge(loadEntityPayloadsByIds(tx, "rental_items", others));
    return stored;
}

// Builds the rental as it will stand after the operation, in entries by item id, and then checks
// each extra against it. Checking the operation's items alone would not do, since an extra may
// belong to a main item handed out earlier.
void checkExtrasAcrossRental(const Json& payload, const Json& items, const std::map<std::string, Json>& storedItems,
                             const std::vector<LiveRentalItem>& liveItems, const std::string& kind) {
    std::map<std::string, Json> entries;
    for (const LiveRentalItem& live : liveItems) entries[textOf(live.payload, "id")] = live.payload;
    std::set<std::string> itemIds;
    for (const Json& item : items) {
        if (!item.is_object()) continue;
        const std::string id = textOf(item, "item_id");
        itemIds.insert(id);
        // A new item gets a null entry here, which becomes an object before the fields are laid
        // over it. For a stored item the submitted fields win and the rest, such as a status not
        // sent, stay as stored.
        Json& entry = entries[id];
        if (!entry.is_object()) entry = Json::object();
        for (const auto& field : item.items()) entry[field.key()] = field.value();
    }
    if (member(payload, "removed_items").is_array()) {
        for (const Json& removed : payload.at("removed_items")) {
            // Removed items leave the picture, so an extra that still points to one fails the main
            // item check below.
            if (removed.is_object()) entries.erase(textOf(removed, "item_id"));
        }
    }
    // For these two kinds the items listed are taken as the complete set still out. An unlisted
    // item is dropped unless it has been returned; a returned one stays, so that extras can still
    // refer to it.
    if (kind == "rental_update" || kind == "rental_admin_correction") {
        for (auto it = entries.begin(); it != entries.end();) {
            if (!itemIds.contains(it->first) && !isReturnedStatus(member(it->second, "status"))) {
                // erase returns the next position, so the loop must not advance the iterator a
                // second time.
                it = entries.erase(it);
            } else {
                ++it;
            }
        }
    }
    std::set<std::string> ordinals;
    for (const auto& [id, entry] : entries) {
        const Json& snapshot = member(entry, "pricing_snapshot");
        if (!snapshot.is_object() || !snapshot.contains("additional_for_item_id")) continue;
        // An ordinal may occur once per main item and category: two extras of one category, both
        // numbered 2 for the same main item, are refused, while number 2 for another main item is
        // accepted.
        if (snapshot.contains("equipment_ordinal")) {
            const std::string key = textOf(snapshot, "additional_for_item_id") + "\n" +
                                    textOf(snapshot, "category_id") + "\n" + textOf(snapshot, "equipment_ordinal");
            if (!ordinals.insert(key).second)
                throw StateError("Предмет комплекта с таким порядковым номером уже выбран.");
        }
        // Entries from the operation carry item_id, while entries known from the stored payload
        // alone carry id.
        std::string storedKey = textOf(entry, "item_id");
        if (storedKey.empty()) storedKey = textOf(entry, "id");
        if (const auto stored = storedItems.find(storedKey); stored != storedItems.end()) {
            const Json& storedSnapshot = member(stored->second, "pricing_snapshot");
            if (storedSnapshot.is_object()) {
                // Once an item is stored with a snapshot, its main item, its ordinal and the
                // included quantity are fixed. Changing one of them needs a return and a new
                // handout.
                for (const char* key : {"additional_for_item_id", "equipment_ordinal", "included_quantity"}) {
                    if (member(storedSnapshot, key) != member(snapshot, key)) {
                        throw StateError(
                            "Связь уже выданного допоборудования менять нельзя. Верни предмет и оформи новую выдачу.");
                    }
                }
            }
        }
        const auto main = entries.find(textOf(snapshot, "additional_for_item_id"));
        const Json* mainSnapshot = main == entries.end() ? nullptr : &member(main->second, "pricing_snapshot");
        // The main item must be in the rental, have a snapshot and not be an extra itself, so
        // links go one level deep.
        const bool mainValid =
            mainSnapshot != nullptr && mainSnapshot->is_object() && !mainSnapshot->contains("additional_for_item_id");
        // A cancelled main item is accepted only when the extra is finished as well.
        const bool extraStillOut = mainValid && isCancelledRentalStatus(member(main->second, "status")) &&
                                   !isFinishedRentalStatus(member(entry, "status"));
        // The category the extra names as its parent must also be the one the main item was priced
        // under.
        if (!mainValid || extraStillOut ||
            member(*mainSnapshot, "category_id") != member(snapshot, "parent_category_id")) {
            throw StateError("Допоборудование должно относиться к основному предмету этого проката и его категории.");
        }
    }
}

}  // namespace

// Compares the submitted price of each newly priced item with the gross amount of its snapshot,
// and throws at the first difference. Items that kept an earlier snapshot are not in the list and
// so are not compared.
void checkItemPricesAgainstSnapshots(const Json& payload, const std::optional<Json>& rental,
                                     const std::vector<const Json*>& newlyPriced) {
    if (newlyPriced.empty()) return;
    const std::string kind = textOf(payload, "kind");
    // In these kinds the price may differ from the tariff, so they are not compared.
    if (kind == "rental_close" || kind == "rental_admin_correction" || kind == "rental_item_correction") return;
    // A promotion, on the operation or on the rental below, makes the price differ from the gross
    // amount, which would fail the comparison.
    for (const char* key : {"promo_reservation_id", "promo_policy_ack", "promotion"}) {
        if (!member(payload, key).is_null()) return;
    }
    if (rental && member(*rental, "promotion").is_object()) return;
    for (const Json* item : newlyPriced) {
        const Json& snapshot = member(*item, "pricing_snapshot");
        const std::optional<std::int64_t> gross = integerOf(snapshot, "gross_amount_kopecks");
        const std::optional<double> stated = realFromValue(member(*item, "price"));
        // Without a gross amount or a readable price there is nothing to compare, and the item
        // passes.
        if (!gross || !stated) continue;
        const Money price = Money::fromRoubles(*stated);
        // Compared in whole kopecks: a price of 150.5 is 15050 and does not match a gross amount
        // of 15000.
        if (price.kopecks() == *gross) continue;
        throw StateError("Стоимость позиции (" + formatRublesExact(price) + ") не совпадает с тарифом категории (" +
                         formatRublesExact(Money::fromKopecks(*gross)) +
                         "). Прокат не сохранён: обнови тарифы и проверь "
                         "стоимость.");
    }
}

// Works on the payload in place, so after an exception it may already hold some of the new
// snapshots and must not be stored. The order of steps matters: stored state is read first, items
// are priced one by one, and the checks that need all of them come last.
void applyCategoryPricingToOperation(SqliteDatabase& tx, Json& payload, const CategoryPricingOptions& options) {
    const std::string kind = textOf(payload, "kind");
    // An item correction lists what stays in the rental under another key; the rest of the
    // function treats both lists alike.
    const char* const itemsKey = kind == "rental_item_correction" ? "remaining_items" : "items";
    if (!member(payload, itemsKey).is_array() || payload.at(itemsKey).empty()) return;
    Json& items = payload[itemsKey];

    std::vector<std::string> bikeIds;
    std::vector<std::string> itemIds;
    for (const Json& item : items) {
        if (!item.is_object()) continue;
        if (item.contains("bike_id")) bikeIds.push_back(textOf(item, "bike_id"));
        if (item.contains("item_id")) itemIds.push_back(textOf(item, "item_id"));
    }
    const std::map<std::string, Json> bikes = loadEntityPayloadsByIds(tx, "bikes", bikeIds);
    const std::map<std::string, Json> storedItems = storedItemPayloads(tx, itemIds, options.liveItems);
    // Category pricing applies when a bike has a category reference or a stored item already has a
    // snapshot. When neither is so, the payload goes back as it came.
    bool touched = false;
    for (const auto& [id, bike] : bikes) {
        if (isCategoryReference(toLowerText(trimText(textOf(bike, "category"))))) touched = true;
    }
    for (const auto& [id, stored] : storedItems) {
        if (!member(stored, "pricing_snapshot").is_null()) touched = true;
    }
    if (!touched) return;

    // The operation as saved earlier under the same id, if there is one. Repeating it then finds
    // the snapshots it was given the first time.
    const std::optional<Json> previous = options.previousPayload
                                             ? options.previousPayload
                                             : loadEntityPayload(tx, "business_operations", textOf(payload, "id"));
    const std::string rentalId = textOf(payload, "rental_id");
    RentalItemsOnce liveItems(tx, rentalId, options.liveItems);
    // An operation without rental_id has no rental. Otherwise the caller's copy is preferred to
    // reading the row again.
    const std::optional<Json> rental = member(payload, "rental_id").is_null() ? std::nullopt
                                       : options.rentalPayload != nullptr ? std::optional<Json>(*options.rentalPayload)
                                                                          : loadEntityPayload(tx, "rentals", rentalId);
    const Json& rentalPayload = rental ? *rental : kNull;

    std::map<std::string, Json> bookingSnapshots;
    std::set<std::string> bookingBikesWithoutSnapshot;
    const bool bookingActivation = kind == "booking_activate";
    // The price agreed in a booking is the basis for its rental. Snapshots are kept by bike,
    // because the rental's items are new and share no item id with the booking. Bikes booked
    // without a snapshot are remembered apart, so the loop below leaves them without one.
    if (bookingActivation && !member(payload, "booking_id").is_null()) {
        for (const Json& row : loadLiveChildRows(tx, "booking_items", "booking_id", textOf(payload, "booking_id"))) {
            const Json bookingItem = decodeEntityPayload(row);
            const std::string bikeId = textOf(bookingItem, "bike_id");
            if (bikeId.empty()) continue;
            const Json& snapshot = member(bookingItem, "pricing_snapshot");
            if (snapshot.is_object()) {
                bookingSnapshots[bikeId] = snapshot;
            } else {
                bookingBikesWithoutSnapshot.insert(bikeId);
            }
        }
    }

    PricingRun run{tx, payload, kind, false, std::nullopt, std::nullopt, {}};
    // Counts the categories of the bikes as they are now. A single bike category is treated as one
    // tariff for the operation, two or more as a mixed one.
    std::set<std::string> categories;
    for (const Json& item : items) {
        if (!item.is_object()) continue;
        const auto bike = bikes.find(textOf(item, "bike_id"));
        if (bike == bikes.end()) continue;
        const std::string key = toLowerText(trimText(textOf(bike->second, "category")));
        if (isCategoryReference(key)) categories.insert(key);
    }
    run.severalCategories = categories.size() > 1;

    // Must be read before tariff_type is overwritten with "mixed" or a tariff id below, since it
    // holds what the caller asked for. A null falls back to the rental's own tariff_type; an empty
    // text does not.
    std::string tariffKind = textOf(payload, "tariff_type");
    if (member(payload, "tariff_type").is_null()) tariffKind = textOf(rentalPayload, "tariff_type");
    tariffKind = trimText(tariffKind);

    // The highest ordinal in use per main item and category. Starting from the stored items, a new
    // extra continues the count: with 1 and 2 handed out, the next gets 3.
    std::map<std::string, std::int64_t> ordinals;
    if (!rentalId.empty()) {
        for (const LiveRentalItem& stored : liveItems.get()) {
            const Json& snapshot = member(stored.payload, "pricing_snapshot");
            const std::optional<std::int64_t> ordinal = integerOf(snapshot, "equipment_ordinal");
            if (!ordinal) continue;
            std::int64_t& counter =
                ordinals[textOf(snapshot, "additional_for_item_id") + ":" + textOf(snapshot, "category_id")];
            counter = std::max(counter, *ordinal);
        }
    }
    if (run.severalCategories && payload.contains("tariff_type")) payload["tariff_type"] = "mixed";

    // Points into the items array. The loop changes fields of the items but neither adds nor
    // removes items, so the pointers stay valid until the price check.
    std::vector<const Json*> newlyPriced;
    const Json& previousItems = previous ? member(*previous, itemsKey) : kNull;
    for (Json& item : items) {
        if (!item.is_object()) continue;
        // Copied and not bound by reference, because the erases below destroy the members. The two
        // hints serve the pricing alone and must not be stored with the item.
        const Json mainBikeHint = member(item, "_equipment_parent_bike_id");
        const Json ordinalHint = member(item, "_equipment_ordinal");
        item.erase("_equipment_parent_bike_id");
        item.erase("_equipment_ordinal");
        const std::string bikeId = textOf(item, "bike_id");
        const std::string itemId = textOf(item, "item_id");
        const auto storedFound = storedItems.find(itemId);
        const Json* stored = storedFound == storedItems.end() ? nullptr : &storedFound->second;
        const auto bikeFound = bikes.find(bikeId);
        const Json& bike = bikeFound == bikes.end() ? kNull : bikeFound->second;
        const auto bookingFound = bookingSnapshots.find(bikeId);
        const Json* bookingSnapshot =
            bookingActivation && bookingFound != bookingSnapshots.end() ? &bookingFound->second : nullptr;
        const std::string categoryKey = categoryKeyOf(stored            ? member(*stored, "pricing_snapshot")
                                                      : bookingSnapshot ? *bookingSnapshot
                                                                        : kNull,
                                                      bike);

        // An item handed out without a snapshot stays without one, even when its bike now has a
        // category.
        if (stored && member(*stored, "pricing_snapshot").is_null()) continue;
        if (bookingActivation && bookingBikesWithoutSnapshot.contains(bikeId)) continue;
        // A new item whose bike has no category reference is not priced here; its price stays as
        // submitted.
        if (!isCategoryReference(categoryKey) && !stored) continue;

        if (previousItems.is_array()) {
            for (const Json& earlier : previousItems) {
                // The bike must match as well as the item: after a bike swap under the same item
                // id, the earlier snapshot describes another bike.
                if (earlier.is_object() && textOf(earlier, "item_id") == itemId &&
                    textOf(earlier, "bike_id") == bikeId && member(earlier, "pricing_snapshot").is_object()) {
                    item["pricing_snapshot"] = earlier.at("pricing_snapshot");
                    break;
                }
            }
        }
        // A snapshot already on the item, from the earlier save or from the caller, is kept
        // unchanged. Its tariff is still recorded, so that it is compared with those of the other
        // items, but its price is not checked.
        if (member(item, "pricing_snapshot").is_object()) {
            const Json& carried = item.at("pricing_snapshot");
            const std::string tariffId = trimText(textOf(carried, "tariff_id"));
            std::string category = trimText(textOf(carried, "category_id"));
            // A snapshot without a category id is recorded under the category found for the item.
            if (category.empty()) category = categoryKey;
            if (!tariffId.empty()) run.recordTariff(tariffId, category);
            continue;
        }

        // The snapshot to start from: the stored item's, else the booking's, else null for an item
        // priced for the first time.
        const Json basis = stored && member(*stored, "pricing_snapshot").is_object() ? stored->at("pricing_snapshot")
                           : bookingSnapshot                                         ? *bookingSnapshot
                                                                                     : Json();
        const bool basisObject = basis.is_object();
        if (kind == "rental_reopen" && basisObject) {
            // Reopening restores the old state, so the snapshot returns as it was and a different
            // price is refused.
            if (!samePrice(stored ? member(*stored, "price") : kNull, member(item, "price"))) {
                throw StateError("Повторное открытие не может менять стоимость проката.");
            }
            item["pricing_snapshot"] = basis;
            continue;
        }
        // An item already finished keeps its snapshot, whatever new times or tariff the operation
        // brings for the others.
        if (basisObject && stored && isFinishedRentalStatus(member(*stored, "status"))) {
            item["pricing_snapshot"] = basis;
            continue;
        }

        // The first start found counts: the operation's, then the rental's, and for a booking
        // being activated the moment of activation.
        Json startValue = member(payload, "start_time");
        if (startValue.is_null()) startValue = member(rentalPayload, "start_time");
        if (startValue.is_null() && bookingActivation) startValue = member(payload, "occurred_at");
        Json endValue;
        // A close that changes the price is priced up to the moment of closing. With a stored
        // price of 500 and a submitted 500 the planned end is used, which lets the unchanged
        // snapshot be kept below; with 700 the closing time is used.
        if (kind == "rental_close" && stored && !samePrice(member(*stored, "price"), member(item, "price"))) {
            endValue = member(payload, "occurred_at");
        } else {
            endValue = member(payload, "planned_end_time");
            if (endValue.is_null()) endValue = member(rentalPayload, "planned_end_time");
        }
        const std::optional<Instant> start = parseOperationTime(startValue);
        const std::optional<Instant> end = parseOperationTime(endValue);
        // Both ends are dereferenced below, so a missing or unreadable time has to stop here.
        if (!start || !end) throw StateError("Для тарифа категории нужны начало и окончание проката.");

        Json clubValue = member(payload, "club_card_applied");
        if (clubValue.is_null()) clubValue = member(rentalPayload, "club_card_applied");
        // A value that is not a boolean counts as no club card.
        const bool club = clubValue.is_boolean() && clubValue.get<bool>();

        const std::string previousTariff = basisObject ? trimText(textOf(basis, "tariff_id")) : std::string();
        std::string tariffId;
        // The earlier tariff stays unless the operation asks for a different one. It counts as the
        // same when several categories leave no common tariff to ask for, when no tariff is named,
        // when its id is named, or when the named kind translates to that id for this category.
        if (!previousTariff.empty() && (run.severalCategories || tariffKind.empty() || tariffKind == previousTariff ||
                                        categoryTariffCode(categoryKey, tariffKind) == previousTariff)) {
            tariffId = previousTariff;
        } else {
            // A first pricing or a real change of tariff is resolved against the stored registry,
            // which must be loaded by now or the call throws.
            tariffId = resolveCategoryTariffId(bikeId, categoryKey, run.storedRegistry(), tariffKind);
        }
        run.recordTariff(tariffId, categoryKey);

        // When times, club card, tariff and price all equal those of the basis, the snapshot is
        // reused as it stands. It does not join the newly priced items, so an old price is not
        // held against the tariff again.
        const Json& basisClub = member(basis, "club_card_applied");
        if (basisObject && sameOperationTime(parseOperationTime(member(basis, "start_time")), start) &&
            sameOperationTime(parseOperationTime(member(basis, "planned_end_time")), end) && basisClub.is_boolean() &&
            basisClub.get<bool>() == club && textOf(basis, "tariff_id") == tariffId &&
            samePrice(stored ? member(*stored, "price") : kNull, member(item, "price"))) {
            item["pricing_snapshot"] = basis;
            continue;
        }

        // An unchanged tariff is priced with the terms in the snapshot, so a later change of the
        // stored tariff does not reach this rental. A different tariff takes the stored terms.
        const InventoryCategoryCatalog& used = basisObject && textOf(basis, "tariff_id") == tariffId
                                                   ? run.registryFromBasisOnce(basis, bikeId)
                                                   : run.storedRegistry();
        const std::optional<InventoryCategory> category = findCategoryRegistryEntry(used, categoryKey);

        std::optional<std::string> mainItemId;
        // An extra already linked keeps its main item; the search below is for new extras.
        if (basisObject && basis.contains("additional_for_item_id")) {
            mainItemId = textOf(basis, "additional_for_item_id");
        } else if (category && category->parent_category_id) {
            // Takes the first item of the operation whose bike belongs to the parent category.
            // With a hint, only the hinted bike qualifies. If none is found, the link stays empty.
            for (const Json& other : items) {
                if (!other.is_object()) continue;
                const auto otherBike = bikes.find(textOf(other, "bike_id"));
                if (otherBike == bikes.end() ||
                    textOf(otherBike->second, "category") != *category->parent_category_id) {
                    continue;
                }
                if (!mainBikeHint.is_null() && textOf(other, "bike_id") != jsonTextForm(mainBikeHint)) continue;
                mainItemId = textOf(other, "item_id");
                break;
            }
        }
        std::optional<std::int64_t> ordinal;
        if (category && category->included_quantity) {
            std::int64_t& counter = ordinals[mainItemId.value_or("") + ":" + categoryKey];
            // An ordinal from the basis comes first, then the hint, then the next free number.
            if (const std::optional<std::int64_t> fromBasis = integerOf(basis, "equipment_ordinal")) {
                ordinal = fromBasis;
            } else if (ordinalHint.is_number_integer()) {
                ordinal = ordinalHint.get<std::int64_t>();
            } else {
                ordinal = counter + 1;
            }
            // Ordinals taken from the basis or a hint raise the counter too: after a hint of 5,
            // the next extra without one gets 6. A lower hint does not bring the counter down.
            counter = std::max(counter, *ordinal);
        }
        PricingSnapshotOptions snapshotOptions;
        snapshotOptions.mainItemId = mainItemId;
        snapshotOptions.equipmentOrdinal = ordinal;
        // Snapshots are sealed unless the caller asks otherwise.
        snapshotOptions.sealed = !options.unsealedSnapshots;
        item["pricing_snapshot"] =
            buildPricingSnapshot(bikeId, categoryKey, club, itemId, *end, used, *start, tariffId, snapshotOptions);
        // Items that reached this point got a new snapshot, and these alone go to the price check.
        newlyPriced.push_back(&item);
    }

    if (!options.skipPriceCheck) checkItemPricesAgainstSnapshots(payload, rental, newlyPriced);

    // The check across the rental needs the live items, so they are not read for it when no item
    // is an extra.
    bool anyExtra = false;
    for (const Json& item : items) {
        const Json& snapshot = member(item, "pricing_snapshot");
        if (snapshot.is_object() && snapshot.contains("additional_for_item_id")) anyExtra = true;
    }
    if (!anyExtra) return;
    // Runs after the loop because an extra may stand before its main item in the list, and both
    // need their snapshots by then.
    checkExtrasAcrossRental(payload, items, storedItems, liveItems.get(), kind);
}

}  // namespace nurv

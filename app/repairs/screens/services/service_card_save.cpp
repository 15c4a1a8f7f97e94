/*
 * Moves a service between its record and the typed card fields, checks the fields, and saves them
 * by one of two routes. saveServiceOnNext writes a whole entity with a raised revision through the
 * card repository; saveServiceLegacy queues a table operation and updates the services cache in
 * one transaction. On both routes a selected service means a change and none means a new one. The
 * refusal checks belong before a save, because the saves themselves do not check the name or the
 * category and answer an unreadable price with an exception.
 */
#include "repairs/screens/services/service_card_save.h"

#include "cache/legacy/snapshot/legacy_cache_rows.h"
#include "core/base/errors.h"
#include "core/base/text.h"
#include "core/crypto/identifiers.h"
#include "core/records/money_value.h"
#include "core/text/typed_decimal.h"
#include "rentals/operations/rules/rental_money.h"
#include "repairs/operations/catalog/service_labour_minutes.h"
#include "session/records/role_words.h"
#include "sync/legacy/legacy_operation_queue.h"
#include "sync/legacy/queued_table_operations.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <set>

namespace nurv {

namespace {

constexpr const char* kServiceNotFound =
    "Не удалось найти выбранную запись услуги в локальном кэше. Обновите список и откройте карточку заново.";

std::int64_t serviceEpochMillis(const Clock& clock) { return clock.now().microsSinceEpoch() / 1000; }

std::string collapseServiceBlanks(const std::string& text) { return joinTexts(splitAtWhiteSpace(text), " "); }

struct ServiceCardValues {
    std::string name;
    std::string category;
    std::string description;
    Money price;
    std::int64_t laborMinutes = 0;
};

// Both saves take their values from here, so they trim the texts and settle the labour minutes in
// the same way. It runs before either of them writes the service, so a price that cannot be read
// throws with nothing of the card written.
ServiceCardValues serviceCardValuesOf(const ServiceCardFields& fields) {
    ServiceCardValues v;
    v.name = trimText(fields.name);
    v.category = trimText(fields.category);
    v.description = trimText(fields.description);
    // serviceCardRefusal has read the price.
    const std::optional<Money> price = readTypedAmount(fields.price);
    if (!price) throw StateError(amountInDigitsText("Введите цену услуги"));
    v.price = *price;
    v.laborMinutes = laborMinutesFromInput(v.name, v.description, v.category, fields.laborMinutes);
    return v;
}

}  // namespace

ServiceCardFields serviceCardFieldsOf(const ServiceRecord& service) {
    ServiceCardFields fields;
    // The copy of the record travels with the fields and later tells the save which service is
    // being changed.
    fields.selected = service;
    fields.name = service.name;
    fields.category = trimText(service.category);
    fields.description = service.description;
    // To the kopeck in the field form ("1 499,50"): an unchanged save keeps it.
    fields.price = formatFieldAmount(service.price);
    fields.laborMinutes = std::to_string(serviceLaborMinutes(service));
    return fields;
}

// Typed minutes count only if the whole trimmed text is a positive number: "45" gives 45, while an
// empty text, "0", "-5", "45 мин" or a number too large for 64 bits falls back to the estimate
// from the texts. An estimate below zero becomes 0.
std::int64_t laborMinutesFromInput(const std::string& name, const std::string& description, const std::string& category,
                                   const std::string& minutesText) {
    const std::string text = trimText(minutesText);
    std::int64_t typed = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), typed);
    if (!text.empty() && error == std::errc() && end == text.data() + text.size() && typed > 0) return typed;
    return std::max<std::int64_t>(0, estimateServiceLaborMinutes(name + " " + description + " " + category));
}

// The random tail keeps two references made in the same millisecond apart.
std::string newLocalServiceId(const Clock& clock) {
    return "vantle_service_" + std::to_string(serviceEpochMillis(clock)) + "_" + randomHexString(8);
}

// A list that comes from the catalogue is returned untouched. Otherwise the workspace names go
// first and the categories found on services follow, with blanks collapsed and empty names
// dropped.
std::vector<std::string> serviceCategoryNames(const std::vector<ServiceRecord>& services,
                                              const std::vector<std::string>& workspaceList, bool fromCatalog) {
    if (fromCatalog) return workspaceList;
    std::vector<std::string> names;
    std::set<std::string> taken;
    const auto add = [&](const std::string& raw) {
        std::string name = collapseServiceBlanks(raw);
        if (name.empty()) return;
        // Names are compared in a folded form but stored as written, so of two spellings that
        // differ only in letter case the first one wins; the workspace list is added first and
        // therefore decides.
        if (!taken.insert(foldYo(toLowerText(name))).second) return;
        names.push_back(std::move(name));
    };
    for (const std::string& name : workspaceList) add(name);
    for (const ServiceRecord& service : services) add(service.category);
    return names;
}

// One catalogue-backed list is enough, but the super admin role is required in either case. The
// null test has to come first, since the role is read from the login.
bool catalogEngineEditingAvailable(const LoginRecord* login, bool serviceCategoriesFromCatalog,
                                   bool partCategoriesFromCatalog) {
    return login != nullptr && isSuperAdminRoleWord(login->role) &&
           (serviceCategoriesFromCatalog || partCategoriesFromCatalog);
}

std::optional<std::string> serviceCardPriceRefusal(const std::string& price) {
    if (std::optional<std::string> refusal = typedMoneyRefusal(price)) return refusal;
    // The value is dereferenced without a check because the refusal above has already returned for
    // a text that cannot be read. Zero passes this test.
    if (*readTypedMoney(price) < 0) return std::string("Цена не может быть отрицательной.");
    return std::nullopt;
}

// Answers the first problem in the order name, category, price. A missing category is refused only
// when there are names to choose from; with an empty list the service can be saved without one.
std::optional<std::string> serviceCardRefusal(const ServiceCardFields& fields,
                                              const std::vector<std::string>& categoryNames) {
    if (trimText(fields.name).empty()) return "Введите название услуги";
    if (trimText(fields.category).empty() && !categoryNames.empty()) return "Выберите категорию услуги";
    return serviceCardPriceRefusal(fields.price);
}

std::string saveServiceOnNext(BusinessOperationStore& store, const ServiceCardFields& fields) {
    EntityCacheStore& cache = store.entityCache();
    const std::optional<ServiceRecord>& service = fields.selected;
    std::optional<std::string> entityId;
    if (service) {
        entityId = resolveCatalogEntityId(cache, "services", service->local_ref, service->id);
        // A selected service that cannot be resolved stops the save; going on with a new id would
        // create a second service instead of changing this one.
        if (!entityId) throw StateError(kServiceNotFound);
    } else {
        entityId = generateUuidV4();
    }
    std::optional<CachedEntityRecord> cached = cache.findCachedEntityById("services", *entityId);
    // A cached deletion counts as no record, so its old payload is not carried into the new one.
    if (cached && cached->operation == "delete") cached.reset();
    const ServiceCardValues v = serviceCardValuesOf(fields);
    const Instant at = store.clock().now();
    const std::string now = at.toUtc().toIso8601();
    // Starting from the cached payload keeps the keys this card does not edit; the assignments
    // below replace only their own.
    Json payload = cached && cached->payload.is_object() ? cached->payload : Json::object();
    payload["id"] = *entityId;
    payload["name"] = v.name;
    payload["description"] = v.description;
    payload["category"] = v.category;
    payload["price"] = moneyJsonReal(v.price);
    payload["labor_minutes"] = v.laborMinutes;
    const Json createdAt = cached ? cached->payload.value("created_at", Json()) : Json();
    // The creation time survives an edit if it is a non-empty string; otherwise the time of this
    // save takes its place.
    payload["created_at"] = createdAt.is_string() && !createdAt.get<std::string>().empty() ? createdAt : Json(now);
    payload["updated_at"] = now;
    // A cached revision 4 becomes 5, and a service without a cached record starts at 1. The same
    // number goes into the payload and into the write call, so the two agree.
    const std::int64_t revision = cached ? cached->revision + 1 : 1;
    payload["revision"] = revision;
    CatalogCardRepository cards(store);
    writeCatalogEntity(cards, at, *entityId, "services", payload, revision);
    return *entityId;
}

// The values are read before the transaction opens. Inside it the queued operation and the cache
// row are written together, so the list does not show a change that has no operation to deliver
// it.
void saveServiceLegacy(MainDatabase& database, const Clock& clock, const std::string& deviceId,
                       const ServiceCardFields& fields) {
    const ServiceCardValues v = serviceCardValuesOf(fields);
    const std::string cachedAt = clock.now().toUtc().toIso8601();
    // Holds just the edited values; the patch, the merge and the create payloads are all built
    // from it.
    Json changed = Json::object({{"name", v.name},
                                 {"price", moneyJsonReal(v.price)},
                                 {"category", v.category},
                                 {"description", v.description},
                                 {"labor_minutes", v.laborMinutes}});
    const std::shared_ptr<SqliteDatabase> db = database.open();
    db->transaction([&] {
        if (!fields.selected) {
            ServiceRecord created;
            // The negative id marks a service made on this device: a later edit tests for an id
            // above 0 to tell whether it has been delivered.
            created.id = -serviceEpochMillis(clock);
            created.name = v.name;
            created.price = v.price;
            created.category = v.category;
            created.description = v.description;
            created.labor_minutes = v.laborMinutes;
            created.created_at = cachedAt;
            created.local_ref = newLocalServiceId(clock);
            created.local_state = "pending_create";
            Json payload = changed;
            payload["local_ref"] = *created.local_ref;
            payload["created_at"] = cachedAt;
            insertLegacyOutboxOperation(*db, clock, deviceId, "table.create", payload, std::nullopt, "services");
            insertLegacyCacheRow(*db, LegacyCacheTable::services, legacyServiceCacheRow(created), cachedAt);
            return;
        }
        const ServiceRecord& service = *fields.selected;
        std::string reference = trimText(service.local_ref.value_or(std::string()));
        // An existing reference must be kept, because the pending create is looked up by it. A new
        // one is made only for a blank reference and then goes into both the operation and the
        // cache row.
        if (reference.empty()) reference = newLocalServiceId(clock);
        changed["local_ref"] = reference;
        const bool sent = service.id > 0;
        if (sent) {
            queueTablePatch(*db, clock, deviceId, changed, service.id, "services");
        } else {
            // A service made here and not yet delivered: its pending create
            // takes the new values (found by its local reference).
            const bool merged = mergeIntoPendingTableCreate(*db, clock, "services", reference, changed);
            // When no pending create took the values, a full create is queued in its place, with
            // the service's own creation time if it has one; otherwise the edit would reach the
            // cache only.
            if (!merged) {
                Json payload = changed;
                payload["created_at"] = service.created_at ? Json(*service.created_at) : Json(cachedAt);
                insertLegacyOutboxOperation(*db, clock, deviceId, "table.create", payload, std::nullopt, "services");
            }
        }
        // Runs after either branch and finds the row by its unchanged id, negative ones included.
        // The local state names the kind of operation still waiting: a patch for a delivered
        // service, a create for one made here. The values must stay in the order of the
        // placeholders.
        db->execute(
            "UPDATE services_cache SET name = ?, price = ?, category = ?, description = ?, labor_minutes = ?, "
            "local_ref = ?, local_state = ?, cached_at = ? WHERE id = ?",
            {v.name, v.price.roubles(), v.category, v.description, v.laborMinutes, reference,
             std::string(sent ? "pending_patch" : "pending_create"), cachedAt, service.id});
    });
}

}  // namespace nurv

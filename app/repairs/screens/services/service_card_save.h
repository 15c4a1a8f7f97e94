#pragma once
// The service card of the catalogue: its editor fields, the rules of its
// record (labour minutes from the typed text, the local id of a service made
// offline, the legacy cache row, the category names, UUID texts), finding
// the cached entity of a record, and the save: on the next backend a
// `services` entity with its outbox event in one transaction, on the legacy
// backend a pending `services_cache` row with its legacy operation.

#include "cache/records/service_record.h"
#include "cache/store/entity_cache_store.h"
#include "core/base/clock.h"
#include "core/base/json.h"
#include "core/database/main_database.h"
#include "rentals/operations/store/business_operation_store.h"
#include "repairs/operations/catalog/catalog_card_repository.h"
#include "session/records/login_record.h"

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace nurv {

// The card's five text fields and the service being edited (none: new).
struct ServiceCardFields {
    std::optional<ServiceRecord> selected;
    std::string name;
    std::string category;
    std::string description;
    std::string price = "0";
    std::string laborMinutes = "0";

    bool operator==(const ServiceCardFields&) const = default;
};

// The fields of a service chosen for editing: the price to the kopeck in the
// field form (formatFieldAmount: "1 499,50", "1 500"; whole roubles would let
// an unchanged save rewrite it), the labour time stored or estimated.
ServiceCardFields serviceCardFieldsOf(const ServiceRecord& service);

// The typed minutes when above 0, else the estimate from the words; never
// below 0.
std::int64_t laborMinutesFromInput(const std::string& name, const std::string& description, const std::string& category,
                                   const std::string& minutesText);
// "vantle_service_<epoch ms>_<8 lower-case hex digits>".
std::string newLocalServiceId(const Clock& clock);

// The delivered catalogue's list unchanged; else the workspace's list, then
// the services' categories, blanks collapsed, empty and repeated names (case
// and "ё" ignored) left out.
std::vector<std::string> serviceCategoryNames(const std::vector<ServiceRecord>& services,
                                              const std::vector<std::string>& workspaceList, bool fromCatalog);

// Whether the category catalogues may be edited: a super-administrator
// signed in while the service or the part categories come from a delivered
// catalogue; never without a login.
bool catalogEngineEditingAvailable(const LoginRecord* login, bool serviceCategoriesFromCatalog,
                                   bool partCategoriesFromCatalog);

// The typed price (typedMoneyRefusal, not negative): the refusal, or none.
std::optional<std::string> serviceCardPriceRefusal(const std::string& price);
// The checks before a save: the notice to show, or none.
std::optional<std::string> serviceCardRefusal(const ServiceCardFields& fields,
                                              const std::vector<std::string>& categoryNames);

// Saves the card on the next backend (`writeCatalogEntity`); answers the
// entity id. StateError
// "Не удалось найти выбранную запись услуги в локальном кэше. Обновите
// список и откройте карточку заново." when an edited service has no entity.
std::string saveServiceOnNext(BusinessOperationStore& store, const ServiceCardFields& fields);

// Saves the card on the legacy backend: a new service is a `table.create`
// of "services" and a row with a negative id; an edited one a patch (a
// positive id) or a change of its pending create (otherwise), and its row
// marked pending. One transaction.
void saveServiceLegacy(MainDatabase& database, const Clock& clock, const std::string& deviceId,
                       const ServiceCardFields& fields);

}  // namespace nurv

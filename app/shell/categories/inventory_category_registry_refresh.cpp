/*
 * Fetches the category catalog and the contract rules in one answer and hands them to the registry
 * storage, which decides what is kept and made current. The store is held only weakly across the
 * requests, so it is locked again once an answer is in. The account and the save generation noted
 * before the first request are compared again before a fetched catalog is stored.
 */
#include "shell/categories/inventory_category_registry_refresh.h"

#include "cache/records/projections/inventory_category_catalog.h"
#include "cache/records/projections/stored_inventory_category_registry.h"
#include "core/base/errors.h"
#include "core/database/main_database.h"
#include "shell/categories/inventory_category_registry_storage.h"
#include "shell/categories/inventory_category_request.h"

namespace nurv {

namespace {

bool isLegacyEquipmentVersionRejection(const std::exception_ptr& failure) {
    try {
        std::rethrow_exception(failure);
    } catch (const ApiHttpError& error) {
        return error.status() == 422 && refusesEquipmentVersionAboveOne(error.body());
    } catch (...) {
    }
    return false;
}

}  // namespace

QCoro::Task<void> refreshInventoryCategoryRegistry(std::weak_ptr<StoredInventoryCategoryRegistry> store,
                                                   InventoryCategoryServer server) {
    std::int64_t generation = 0;
    {
        // The strong pointer ends with this block, so a waiting request does not keep the store
        // alive.
        const std::shared_ptr<StoredInventoryCategoryRegistry> held = store.lock();
        if (!held || held->saving()) co_return;
        generation = held->generation();
    }
    const std::string account = server.accountKey();
    if (account.empty()) co_return;

    std::string registryKey = kInventoryCategoryRegistryKeyV2;
    std::optional<Json> answer;
    std::exception_ptr failure;
    try {
        answer = co_await server.request("GET", std::nullopt);
    } catch (...) {
        failure = std::current_exception();
    }
    // The fallback stands outside the handler because co_await is not allowed inside a catch
    // block.
    if (failure) {
        if (!isLegacyEquipmentVersionRejection(failure)) std::rethrow_exception(failure);
        const std::shared_ptr<StoredInventoryCategoryRegistry> held = store.lock();
        if (!held) co_return;
        held->setLegacyServer(true);
        if (readAppMetaValue(held->database(), kInventoryCategoryRegistryKeyV2)) {
            loadStoredInventoryCategoryRegistry(*held);
            co_return;
        }
        registryKey = kInventoryCategoryRegistryKeyV1Compat;
        answer = co_await server.compatibilityRequest("GET", std::nullopt);
    }

    const std::shared_ptr<StoredInventoryCategoryRegistry> held = store.lock();
    if (!held) co_return;
    if (!failure) held->setLegacyServer(false);
    // If generation 4 was noted at the start and 5 is found now, the answer may predate that
    // change and would put old content back.
    if (server.accountKey() != account || held->generation() != generation) co_return;
    const InventoryCategoryCatalog catalog = catalogOfCategoriesAnswer(*answer);
    const std::optional<CategoryContractRules> rules = readRentalDocumentRuntime(*answer);
    storeInventoryCategoryRegistry(*held, catalog, rules, registryKey);
}

}  // namespace nurv

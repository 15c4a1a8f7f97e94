#pragma once
// Category registries built in code for the pricing tests, and a registry
// store registered as the application's current one while a test runs.

#include "cache/records/projections/inventory_category_registry.h"
#include "cache/records/projections/tariff_definition.h"

#include <optional>
#include <string>
#include <vector>

namespace nurv::testing {

inline TariffDefinition categoryTariff(const std::string& id, std::int64_t base, std::int64_t regular,
                                       std::int64_t club, std::int64_t step = 0, std::int64_t stepRegular = 0,
                                       std::int64_t stepClub = 0) {
    TariffDefinition t;
    t.id = id;
    t.title = "Тариф " + id;
    t.base_duration_minutes = base;
    t.regular_price_kopecks = regular;
    t.club_price_kopecks = club;
    t.extension_duration_minutes = step;
    t.extension_regular_price_kopecks = stepRegular;
    t.extension_club_price_kopecks = stepClub;
    t.billing_mode = step > 0 ? NurvRentalTariffBillingMode::startedPeriods : NurvRentalTariffBillingMode::fixedPeriod;
    validateTariffDefinition(t);
    return t;
}

class ScopedCategoryRegistry : public InventoryCategoryRegistryStore {
public:
    explicit ScopedCategoryRegistry(std::optional<InventoryCategoryCatalog> catalog) : catalog_(std::move(catalog)) {
        registerCurrentInventoryCategoryStore(*this);
    }
    ~ScopedCategoryRegistry() override { unregisterCurrentInventoryCategoryStore(*this); }
    std::optional<InventoryCategoryCatalog> currentCatalog() const override { return catalog_; }

private:
    std::optional<InventoryCategoryCatalog> catalog_;
};

inline const char* const kHelmetCategory = "ic_0123456789abcdef0123456789abcdef";
inline const char* const kVariantBike = "bbbbbbbb-0000-4000-8000-000000000009";

// Adults by the hour (60 min 600 ₽, every started 30 min 150 ₽; club 500 and
// 100) and by the day (1440 min fixed, 2000 ₽); a special hourly price for
// one bike; helmets as extras of adults, one included.
inline InventoryCategoryCatalog sampleRegistry() {
    InventoryCategory adult;
    adult.id = "adult";
    adult.name = "Прокат взрослый";
    adult.tariffs = {categoryTariff("ct_adult_hourly", 60, 60000, 50000, 30, 15000, 10000),
                     categoryTariff("ct_adult_daily", 1440, 200000, 150000)};
    CategoryPriceVariant variant;
    variant.id = "pv_0123456789ab";
    variant.name = "Электро";
    variant.tariffs = {categoryTariff("ct_adult_hourly", 60, 90000, 80000, 30, 20000, 20000)};
    variant.bike_ids = {kVariantBike};
    adult.price_variants = {variant};
    InventoryCategory helmet;
    helmet.id = kHelmetCategory;
    helmet.name = "Шлемы";
    helmet.parent_category_id = "adult";
    helmet.included_quantity = 1;
    helmet.tariffs = {categoryTariff("ct_helmet_hourly", 60, 10000, 10000, 60, 5000, 5000)};
    InventoryCategoryCatalog catalog;
    catalog.revision = 7;
    catalog.categories = {adult, helmet};
    return catalog;
}

}  // namespace nurv::testing

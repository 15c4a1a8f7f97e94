#pragma once
// The built-in tariff catalogue that stands in while an organisation has
// published none, and that the catalogue settings reset to.

#include "cache/records/projections/inventory_category_catalog.h"

namespace nurv {

// A new catalogue of the nine presets: hourly, daily and night tariffs of
// ordinary bikes, the child bike and child seat hourly tariffs and four SUP
// tariffs; all enabled, bookable and shown on the site.
TariffCatalogue defaultRentalTariffCatalog();

}  // namespace nurv

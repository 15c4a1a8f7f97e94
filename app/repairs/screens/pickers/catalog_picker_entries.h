#pragma once
// The services and parts as picker tiles, their search over the catalog
// search index, and the small texts the tiles and the editor's line blocks
// share (category label, labour time).

#include "cache/goods/part_categories.h"
#include "cache/records/part_stock_record.h"
#include "cache/records/service_record.h"
#include "repairs/operations/catalog/service_labour_minutes.h"
#include "repairs/screens/pickers/catalog_picker_model.h"

#include <cstdint>
#include <string>
#include <vector>

namespace nurv {

// "1 ч 30 мин", "2 ч", "0 мин".
std::string formatLabourDuration(std::int64_t minutes);

std::vector<CatalogPickerEntry> servicePickerEntries(const std::vector<ServiceRecord>& services);
std::vector<CatalogPickerEntry> partPickerEntries(const std::vector<PartStockRecord>& parts);
// The category names offered by the filter, sorted, without duplicates.
std::vector<std::string> catalogPickerCategories(const std::vector<CatalogPickerEntry>& entries);
// The catalog search over the list, built once per opening; parts through
// the goods search index.
CatalogPickerSearch serviceCatalogSearch(const std::vector<ServiceRecord>& services);
CatalogPickerSearch partCatalogSearch(const std::vector<PartStockRecord>& parts);

}  // namespace nurv

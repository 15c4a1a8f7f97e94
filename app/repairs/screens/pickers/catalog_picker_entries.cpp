/*
 * Turns service and part records into picker tiles and builds the search functions that go with
 * them. The builders keep the order of the records, and a search answers positions in the list it
 * was built from, so the tiles and the search of one picker must come from the same records in the
 * same order. The filter's category names are read from the finished tiles, so a name offered
 * there equals the label of at least one tile.
 */
#include "repairs/screens/pickers/catalog_picker_entries.h"

#include "cache/goods/goods_search.h"
#include "core/base/text.h"
#include "core/search/list_search_index.h"
#include "core/text/money_format.h"
#include "shell/lists/catalog_list_search_fields.h"

#include <memory>
#include <set>

namespace nurv {

namespace {

// Beside the name and article that every goods index holds.
std::vector<std::optional<std::string>> catalogPickerPartExtraTexts(const PartStockRecord& part) {
    return {partDisplayCategory(part), part.description, part.point_name};
}

}  // namespace

// Whole hours and the remainder are written separately and a zero part is left out: 125 gives "2 ч
// 5 мин", 120 gives "2 ч", 45 gives "45 мин". Zero and negative input both give "0 мин".
std::string formatLabourDuration(std::int64_t minutes) {
    if (minutes <= 0) return "0 мин";
    const std::int64_t hours = minutes / 60;
    const std::int64_t rest = minutes % 60;
    if (hours == 0) return std::to_string(rest) + " мин";
    if (rest == 0) return std::to_string(hours) + " ч";
    return std::to_string(hours) + " ч " + std::to_string(rest) + " мин";
}

std::vector<CatalogPickerEntry> servicePickerEntries(const std::vector<ServiceRecord>& services) {
    std::vector<CatalogPickerEntry> entries;
    for (const ServiceRecord& service : services) {
        CatalogPickerEntry e;
        e.id = service.id;
        e.name = service.name;
        e.categoryLabel = categoryLabelOrNone(service);
        e.subtitle = e.categoryLabel + " · " + formatRublesExact(service.price) + " · " +
                     formatLabourDuration(serviceLaborMinutes(service));
        e.learningKey = serviceEntryId(service);
        // The stored category goes in here, not the label shown on the tile, so the query is
        // compared with what the record itself says.
        e.ownTexts = {service.name, service.category, service.description};
        entries.push_back(std::move(e));
    }
    return entries;
}

std::vector<CatalogPickerEntry> partPickerEntries(const std::vector<PartStockRecord>& parts) {
    std::vector<CatalogPickerEntry> entries;
    for (const PartStockRecord& part : parts) {
        CatalogPickerEntry e;
        e.id = part.id;
        e.name = part.name;
        e.categoryLabel = partDisplayCategory(part);
        std::vector<std::string> bits{e.categoryLabel};
        // A blank point name is skipped so that the joined subtitle has no empty piece between two
        // separators.
        if (!trimText(part.point_name).empty()) bits.push_back(trimText(part.point_name));
        bits.push_back(formatRublesExact(part.selling_price));
        bits.push_back("остаток " + std::to_string(part.quantity));
        e.subtitle = joinTexts(bits, " · ");
        e.stock = part.quantity;
        e.learningKey = partKey(part);
        e.ownTexts = {part.name, part.sku, e.categoryLabel, part.description};
        entries.push_back(std::move(e));
    }
    return entries;
}

std::vector<std::string> catalogPickerCategories(const std::vector<CatalogPickerEntry>& entries) {
    std::set<std::string> names;
    for (const CatalogPickerEntry& e : entries) names.insert(e.categoryLabel);
    return {names.begin(), names.end()};
}

CatalogPickerSearch serviceCatalogSearch(const std::vector<ServiceRecord>& services) {
    // The returned function holds the index through a shared pointer: copying the function does
    // not build the index again, and the index lives as long as the last copy.
    auto index = std::make_shared<const ListSearchIndex<ServiceRecord>>(services, servicePickerSearchFields, "service",
                                                                        serviceEntryId);
    return [index](const std::string& query) {
        return searchListEntries(index->entries(), index->vocabulary(), index->kind(), query);
    };
}

CatalogPickerSearch partCatalogSearch(const std::vector<PartStockRecord>& parts) {
    auto index = std::make_shared<const GoodsSearchIndex>(buildGoodsSearchIndex(parts, catalogPickerPartExtraTexts));
    return [index](const std::string& query) { return searchGoodsPositions(*index, query); };
}

}  // namespace nurv

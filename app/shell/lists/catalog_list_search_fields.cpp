/*
 * Derives the label, the id and the search texts of a service from its record alone, with no state
 * kept. Both field lists draw on the same label and price helpers and differ only in order.
 */
#include "shell/lists/catalog_list_search_fields.h"

#include "core/base/text.h"
#include "core/search/catalog_text.h"
#include "core/text/money.h"

#include <cstdint>
#include <optional>

namespace nurv {
namespace {

// Whole roubles, halves away from zero; empty for a price that is no amount.
std::string priceWithoutDecimals(const std::optional<Money>& price) {
    if (!price) return {};
    const std::int64_t kopecks = price->kopecks();
    // Division truncates toward zero, hence the half added with the sign: 12350 kopecks become
    // 12400 and give 124, 12349 give 123, and -12350 give -124.
    return std::to_string((kopecks < 0 ? kopecks - 50 : kopecks + 50) / 100);
}

}  // namespace

std::string categoryLabelOrNone(const ServiceRecord& service) {
    const std::string category = trimText(service.category);
    return category.empty() ? "Без категории" : category;
}

std::string serviceEntryId(const ServiceRecord& service) {
    // A missing reference and a blank one count alike. Services without one share an id when their
    // names have the same normal form.
    const std::string reference = trimText(service.local_ref.value_or(""));
    return reference.empty() ? "service-name:" + normalizeCatalogText(service.name) : reference;
}

std::vector<std::optional<std::string>> serviceCatalogSearchFields(const ServiceRecord& service) {
    // The label stands beside the raw category so that a service without one can be found by the
    // words shown for it.
    return {service.name, service.category, categoryLabelOrNone(service), service.description,
            priceWithoutDecimals(service.price)};
}

std::vector<std::optional<std::string>> servicePickerSearchFields(const ServiceRecord& service) {
    return {service.name, service.description, service.category, categoryLabelOrNone(service),
            priceWithoutDecimals(service.price)};
}

}  // namespace nurv

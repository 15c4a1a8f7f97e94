#include "shell/lists/catalog_list_search_fields.h"

#include "core/base/text.h"
#include "core/search/catalog_text.h"

#include <cmath>

namespace nurv {
namespace {

std::string priceWithoutDecimals(double price) {
    return std::isfinite(price) ? std::to_string(static_cast<long long>(std::llround(price))) : std::string();
}

}  // namespace

std::string categoryLabelOrNone(const ServiceRecord& service) {
    const std::string category = trimText(service.category);
    return category.empty() ? "Без категории" : category;
}

std::string serviceEntryId(const ServiceRecord& service) {
    const std::string reference = trimText(service.local_ref.value_or(""));
    return reference.empty() ? "service-name:" + normalizeCatalogText(service.name) : reference;
}

std::vector<std::optional<std::string>> serviceCatalogSearchFields(const ServiceRecord& service) {
    return {service.name, service.category, categoryLabelOrNone(service), service.description,
            priceWithoutDecimals(service.price)};
}

std::vector<std::optional<std::string>> servicePickerSearchFields(const ServiceRecord& service) {
    return {service.name, service.description, service.category, categoryLabelOrNone(service),
            priceWithoutDecimals(service.price)};
}

}  // namespace nurv

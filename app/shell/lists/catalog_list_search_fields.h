#pragma once
// The searchable values of the service lists: the service's category label
// and entry id.

#include "cache/records/service_record.h"

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace nurv {

// The category trimmed, or "Без категории".
std::string categoryLabelOrNone(const ServiceRecord& service);
// The server reference trimmed, else "service-name:" and the name's normal form.
std::string serviceEntryId(const ServiceRecord& service);

// Name, category, category label, description, price without decimals.
std::vector<std::optional<std::string>> serviceCatalogSearchFields(const ServiceRecord& service);
// Name, description, category, category label, price without decimals.
std::vector<std::optional<std::string>> servicePickerSearchFields(const ServiceRecord& service);

}  // namespace nurv

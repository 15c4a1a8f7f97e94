#pragma once
// The register (kassa) binding of a point in the register catalogue.

#include "navigation/catalog/catalog_document.h"

#include <map>
#include <optional>
#include <string>

namespace nurv {

// "pt_" and the point's external id without dashes, lower-cased: the entry
// id that point-named catalogue entries carry.
std::string catalogPointEntryId(const std::string& externalId);

// True when a "pt_" record of a point profile names one of the points
// (external id to current name) under another title.
bool pointProfileHasRenames(const CatalogDocument& document, const std::map<std::string, std::string>& pointNames);

struct RegisterBinding {
    bool hasRegister = false;
    std::optional<std::string> deviceSerial;
};

// Without a register catalogue every point counts as having its register.
// Otherwise the point's entry gives the device serial when it is enabled,
// carries a device object and an integer tax_system; else no register.
RegisterBinding registerBindingForPoint(const std::optional<CatalogDocument>& registerCatalog,
                                        const std::string& pointExternalId);

}  // namespace nurv

/*
 * Links points to catalogue entries through an id derived from the point's external id; both
 * lookups depend on that one derivation.
 */
#include "navigation/catalog/register_binding.h"

#include "core/base/text.h"

namespace nurv {

// For example, "AB-12-Cd" becomes "pt_ab12cd".
std::string catalogPointEntryId(const std::string& externalId) {
    std::string id;
    for (char c : externalId) {
        if (c != '-') id += c;
    }
    return "pt_" + toLowerText(id);
}

bool pointProfileHasRenames(const CatalogDocument& document, const std::map<std::string, std::string>& pointNames) {
    for (const auto& [pointId, name] : pointNames) {
        if (pointId.empty()) continue;
        const std::string id = catalogPointEntryId(pointId);
        for (const CatalogEntry& entry : document.entries) {
            // The comparison is exact, including letter case; a point without an entry does not
            // count as renamed.
            if (entry.id == id && entry.title != name) return true;
        }
    }
    return false;
}

// A missing catalogue and an empty one differ: the first grants a register, the second none. The
// first entry with the id decides, even when it is disabled.
RegisterBinding registerBindingForPoint(const std::optional<CatalogDocument>& registerCatalog,
                                        const std::string& pointExternalId) {
    if (!registerCatalog) return {true, std::nullopt};
    const std::string id = catalogPointEntryId(pointExternalId);
    for (const CatalogEntry& entry : registerCatalog->entries) {
        if (entry.id != id) continue;
        if (!entry.enabled || !entry.properties.is_object()) return {};
        const auto device = entry.properties.find("device");
        const auto tax = entry.properties.find("tax_system");
        if (device == entry.properties.end() || !device->is_object()) return {};
        if (tax == entry.properties.end() || !tax->is_number_integer()) return {};
        RegisterBinding binding{true, std::nullopt};
        const auto serial = device->find("serial");
        // The serial is optional: without a text serial the point still has a register, only no
        // device serial.
        if (serial != device->end() && serial->is_string()) binding.deviceSerial = serial->get<std::string>();
        return binding;
    }
    return {};
}

}  // namespace nurv

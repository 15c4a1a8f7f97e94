/*
 * Brings the two cash types to one spelling before comparing, so both membership tests accept the
 * path form and the underscore form alike. Case counts after trimming: " clients " is a source
 * type, "Clients" is not.
 */
#include "core/words/entity_types.h"

#include "core/base/text.h"

#include <algorithm>
#include <array>

namespace nurv {

std::string canonicalEntityType(std::string_view type) {
    std::string trimmed = trimText(type);
    if (trimmed == "cash/operations") return "cash_operations";
    if (trimmed == "cash/shifts") return "cash_shifts";
    return trimmed;
}

bool isCashEntityType(std::string_view type) {
    const std::string canonical = canonicalEntityType(type);
    return canonical == "cash_operations" || canonical == "cash_shifts";
}

bool isAnalyticsSourceEntityType(std::string_view type) {
    static constexpr std::array<std::string_view, 13> kSources = {
        "clients", "rentals", "rental_items",  "repairs",   "repair_services", "repair_parts", "cash_operations",
        "parts",   "bikes",   "rental_points", "employees", "services",        "cash_shifts"};
    // The list holds only underscore forms, so "cash/shifts" would be missed without this step.
    const std::string canonical = canonicalEntityType(type);
    return std::find(kSources.begin(), kSources.end(), canonical) != kSources.end();
}

}  // namespace nurv

#pragma once
// Catalogue entries and menu documents for the navigation tests.

#include "navigation/catalog/catalog_document.h"

#include <optional>
#include <string>
#include <utility>

namespace nurv::testing {

inline CatalogEntry catalogEntry(std::string id, std::string title, Json properties = Json::object(),
                                 bool enabled = true, std::optional<std::string> parent = std::nullopt) {
    CatalogEntry item;
    item.id = std::move(id);
    item.title = std::move(title);
    item.enabled = enabled;
    item.parentId = std::move(parent);
    item.properties = std::move(properties);
    return item;
}

// A menu entry that opens a screen, or a group without one.
inline CatalogEntry menuEntry(std::string id, std::string title, std::optional<std::string> screen, bool enabled = true,
                              std::optional<std::string> parent = std::nullopt) {
    Json properties = Json::object();
    if (screen) properties["screen"] = *screen;
    return catalogEntry(std::move(id), std::move(title), std::move(properties), enabled, std::move(parent));
}

}  // namespace nurv::testing

#pragma once
// Reference catalogue documents ("nurv.catalog.v1") of the organisation:
// menu, payment methods, statuses, registers, categories and point names.
// Read strictly: a document that fails is refused whole with one of the
// Russian texts of its failure.

#include "core/base/json.h"

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace nurv {

inline constexpr const char* kCatalogFormat = "nurv.catalog.v1";

struct CatalogEntry {
    std::string id;
    std::string title;  // as delivered, untrimmed
    bool enabled = true;
    std::optional<std::string> parentId;
    bool system = false;
    Json properties = Json::object();
    std::optional<std::string> mergedInto;
};

struct CatalogDocument {
    std::string organizationId;
    std::string kind;
    std::int64_t revision = 0;
    std::vector<CatalogEntry> entries;  // 1..200, ids unique
};

// "format", "organization_id", "kind", "revision", "records".
Json catalogDocumentToJson(const CatalogDocument& document);
// "id", "title", "enabled", "parent_id" (null when absent), "system",
// "properties", and "merged_into" only when set.
Json catalogEntryToJson(const CatalogEntry& entry);

// FormatError "Некорректный справочник: документ." (not an object),
// "Некорректный документ справочника." (document fields),
// "В справочнике повторяются записи." (repeated ids), or an entry's error.
CatalogDocument readCatalogDocument(const Json& value);
// FormatError "Некорректный справочник: запись." (not an object) or
// "Некорректная запись справочника.".
CatalogEntry readCatalogEntry(const Json& value);

// The property screen of an entry when it is a non-empty text.
std::optional<std::string> menuEntryScreen(const CatalogEntry& entry);
// A text property, or none.
std::optional<std::string> catalogTextProperty(const CatalogEntry& entry, const char* name);

std::vector<CatalogEntry> enabledCatalogEntries(const CatalogDocument& document);
// Titles of the enabled entries in order; none when there is none.
std::optional<std::vector<std::string>> enabledCatalogTitles(const CatalogDocument& document);

}  // namespace nurv

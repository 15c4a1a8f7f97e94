/*
 * Catalogue documents are converted between JSON and typed entries, with strict checks on the way
 * in and none on the way out. readCatalogDocument checks the envelope first, then passes each
 * record to readCatalogEntry and refuses repeated ids. Any breach throws a FormatError, so a
 * caller gets a whole document or nothing. The remaining functions are lookups that answer none
 * instead of throwing when a property or an enabled entry is absent.
 */
#include "navigation/catalog/catalog_document.h"

#include "core/base/errors.h"
#include "core/base/text.h"

#include <algorithm>
#include <array>
#include <set>
#include <string_view>

namespace nurv {
namespace {

const char* const kDocumentNotObject = "Некорректный справочник: документ.";
const char* const kEntryNotObject = "Некорректный справочник: запись.";
const char* const kBadEntry = "Некорректная запись справочника.";
const char* const kBadDocument = "Некорректный документ справочника.";
const char* const kRepeatedEntries = "В справочнике повторяются записи.";

// A key has 1 to 64 characters and starts with a lower-case Latin letter: "bike_2" passes,
// "2bike", "Bike" and "_bike" do not. Entry ids, merge targets and the document kind all go
// through this test.
bool matchesKey(const std::string& key) {
    if (key.empty() || key.size() > 64 || key[0] < 'a' || key[0] > 'z') return false;
    return std::all_of(key.begin(), key.end(),
                       [](char c) { return (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '_'; });
}

}  // namespace

Json catalogEntryToJson(const CatalogEntry& entry) {
    Json item = Json::object();
    item["id"] = entry.id;
    item["title"] = entry.title;
    item["enabled"] = entry.enabled;
    // parent_id is written even when there is none, as null, whereas merged_into is left out. The
    // reader takes a missing and a null value alike for both, so the difference is lost on
    // reading.
    item["parent_id"] = entry.parentId ? Json(*entry.parentId) : Json(nullptr);
    item["system"] = entry.system;
    item["properties"] = entry.properties;
    if (entry.mergedInto) item["merged_into"] = *entry.mergedInto;
    return item;
}

Json catalogDocumentToJson(const CatalogDocument& document) {
    Json records = Json::array();
    for (const CatalogEntry& entry : document.entries) records.push_back(catalogEntryToJson(entry));
    Json value = Json::object();
    value["format"] = kCatalogFormat;
    value["organization_id"] = document.organizationId;
    value["kind"] = document.kind;
    value["revision"] = document.revision;
    value["records"] = std::move(records);
    return value;
}

CatalogEntry readCatalogEntry(const Json& value) {
    if (!value.is_object()) throw FormatError(kEntryNotObject);
    static constexpr std::array<std::string_view, 7> kKeys = {"id",     "title",      "enabled",    "parent_id",
                                                              "system", "properties", "merged_into"};
    // An unknown member makes the whole entry invalid, so a new field must be added to kKeys
    // before documents carrying it can be read.
    for (const auto& [key, item] : value.items()) {
        if (std::find(kKeys.begin(), kKeys.end(), key) == kKeys.end()) throw FormatError(kBadEntry);
    }
    // fail always throws, so the lines after each check may rely on the value being present and of
    // the right type.
    auto fail = [] { throw FormatError(kBadEntry); };
    CatalogEntry entry;
    // The order inside the condition matters: value is const, and the JSON library does not allow
    // indexing a const object by a missing key. contains must come first, then the type test, then
    // get.
    if (!value.contains("id") || !value["id"].is_string() || !matchesKey(value["id"].get<std::string>())) fail();
    entry.id = value["id"].get<std::string>();
    if (!value.contains("title") || !value["title"].is_string()) fail();
    entry.title = value["title"].get<std::string>();
    // The limit is 80 UTF-16 units, so a character outside the basic plane, such as most emoji,
    // uses two. The title is stored as received, without trimming.
    if (isBlank(entry.title) || utf16Length(entry.title) > 80) fail();
    if (!value.contains("enabled") || !value["enabled"].is_boolean()) fail();
    entry.enabled = value["enabled"].get<bool>();
    if (!value.contains("system") || !value["system"].is_boolean()) fail();
    entry.system = value["system"].get<bool>();
    if (!value.contains("properties") || !value["properties"].is_object()) fail();
    entry.properties = value["properties"];
    if (value.contains("parent_id") && !value["parent_id"].is_null()) {
        if (!value["parent_id"].is_string()) fail();
        entry.parentId = value["parent_id"].get<std::string>();
    }
    if (value.contains("merged_into") && !value["merged_into"].is_null()) {
        if (!value["merged_into"].is_string() || !matchesKey(value["merged_into"].get<std::string>())) fail();
        entry.mergedInto = value["merged_into"].get<std::string>();
    }
    return entry;
}

CatalogDocument readCatalogDocument(const Json& value) {
    if (!value.is_object()) throw FormatError(kDocumentNotObject);
    auto fail = [] { throw FormatError(kBadDocument); };
    // Exactly five members, together with the presence of all five names below, leaves no room for
    // an unknown one, since object keys are unique.
    if (value.size() != 5) fail();
    for (const char* key : {"format", "organization_id", "kind", "revision", "records"}) {
        if (!value.contains(key)) fail();
    }
    if (!value["format"].is_string() || value["format"].get<std::string>() != kCatalogFormat) fail();
    if (!value["organization_id"].is_string() || value["organization_id"].get<std::string>().empty()) fail();
    if (!value["kind"].is_string() || !matchesKey(value["kind"].get<std::string>())) fail();
    // Revision 0 is accepted. A number written as 3.0 is a float to the JSON library and is
    // refused.
    if (!value["revision"].is_number_integer() || value["revision"].get<long long>() < 0) fail();
    const Json& records = value["records"];
    // A document holds 1 to 200 records; an empty list is an error, not an empty catalogue.
    if (!records.is_array() || records.empty() || records.size() > 200) fail();
    CatalogDocument document;
    document.organizationId = value["organization_id"].get<std::string>();
    document.kind = value["kind"].get<std::string>();
    document.revision = value["revision"].get<std::int64_t>();
    std::set<std::string> ids;
    for (const Json& record : records) {
        CatalogEntry entry = readCatalogEntry(record);
        // insert reports false in second when the id is already in the set, so the second of two
        // equal ids ends the reading with its own message. The check comes before the move, while
        // entry.id is still intact.
        if (!ids.insert(entry.id).second) throw FormatError(kRepeatedEntries);
        document.entries.push_back(std::move(entry));
    }
    return document;
}

std::optional<std::string> catalogTextProperty(const CatalogEntry& entry, const char* name) {
    // The presence test also protects the indexing below, because entry is const. A property of
    // another type, such as a number, is treated as absent and not converted.
    if (!entry.properties.is_object() || !entry.properties.contains(name)) return std::nullopt;
    const Json& value = entry.properties[name];
    if (!value.is_string()) return std::nullopt;
    return value.get<std::string>();
}

std::optional<std::string> menuEntryScreen(const CatalogEntry& entry) {
    // An empty screen name is folded into none, so callers have a single case to test.
    auto screen = catalogTextProperty(entry, "screen");
    if (!screen || screen->empty()) return std::nullopt;
    return screen;
}

std::vector<CatalogEntry> enabledCatalogEntries(const CatalogDocument& document) {
    std::vector<CatalogEntry> entries;
    for (const CatalogEntry& entry : document.entries) {
        if (entry.enabled) entries.push_back(entry);
    }
    return entries;
}

// The result is never an empty list: with every entry disabled it is none, which lets a caller
// fall back with one test. Titles keep document order, and equal titles are not merged.
std::optional<std::vector<std::string>> enabledCatalogTitles(const CatalogDocument& document) {
    std::vector<std::string> titles;
    for (const CatalogEntry& entry : document.entries) {
        if (entry.enabled) titles.push_back(entry.title);
    }
    if (titles.empty()) return std::nullopt;
    return titles;
}

}  // namespace nurv

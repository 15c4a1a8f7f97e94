/*
 * Reads the bike rows of the entity cache and derives two lists from their JSON payloads: category
 * choices with a display name, and the units of one category. Both passes read the category
 * through the same trimming helper, so a code offered by the first list compares equal in the
 * second. The SQL gives no order, so both lists are sorted in memory after the read.
 */
#include "rentals/tariffs/fleet_category_options.h"

#include "core/base/json.h"
#include "core/base/text.h"
#include "core/sqlite/sqlite_database.h"

#include <algorithm>
#include <map>
#include <unordered_map>

namespace nurv {

namespace {

// A missing member and a null both come back as empty text. A value that is not a string is taken
// in its JSON form, so the number 12 and the string "12" give the same text.
std::string trimmedText(const Json& payload, const char* key) {
    const Json* value = findMember(payload, key);
    if (value == nullptr || value->is_null()) return {};
    return trimText(value->is_string() ? value->get<std::string>() : value->dump());
}

std::optional<std::int64_t> inventoryNumberOf(const Json& payload) {
    const Json* value = findMember(payload, "inventory_number");
    if (value == nullptr) return std::nullopt;
    if (value->is_number_integer()) return value->get<std::int64_t>();
    if (!value->is_string()) return std::nullopt;
    const std::string text = trimText(value->get<std::string>());
    // Digits alone rule out signs and separators, and 18 of them stay below the 64-bit limit, so
    // std::stoll cannot throw here. The text "042" gives 42; "-5", "A7" and a 19-digit text give
    // no number.
    if (text.empty() || text.find_first_not_of("0123456789") != std::string::npos || text.size() > 18)
        return std::nullopt;
    return std::stoll(text);
}

bool lowerThenExactLess(const std::string& a, const std::string& b) {
    const std::string la = toLowerText(a);
    const std::string lb = toLowerText(b);
    return la != lb ? la < lb : a < b;
}

}  // namespace

std::vector<IdTitleOption> loadFleetCategoryOptions(SqliteDatabase& db) {
    std::map<std::string, std::map<std::string, int>> counts;  // code → name → uses
    try {
        db.forEachStatementRow(
            "SELECT payload_json FROM next_entity_cache WHERE entity_type = 'bikes' AND operation <> 'delete'", {},
            [&counts](const SqliteStatement& row) {
                const std::optional<Json> payload = tryParseJson(row.columnText(0));
                if (!payload || !payload->is_object()) return;
                const std::string code = trimmedText(*payload, "category");
                if (code.empty()) return;
                std::string name = trimmedText(*payload, "category_name");
                if (name.empty()) name = trimmedText(*payload, "price_group");
                if (name.empty()) name = code;
                ++counts[code][name];
            });
    } catch (const std::exception&) {
        return {};
    }
    std::vector<IdTitleOption> options;
    for (const auto& [code, names] : counts) {
        // The inner map holds at least one name, so best can be dereferenced. On equal counts the
        // arguments are swapped to make the alphabetically first name the largest: with "City" 3
        // and "Road" 3, "Road" ranks below "City" and "City" is chosen.
        const auto best = std::max_element(names.begin(), names.end(), [](const auto& a, const auto& b) {
            if (a.second != b.second) return a.second < b.second;
            return lowerThenExactLess(b.first, a.first);
        });
        options.push_back({code, best->first});
    }
    std::sort(options.begin(), options.end(), [](const IdTitleOption& a, const IdTitleOption& b) {
        const std::string la = toLowerText(a.title);
        const std::string lb = toLowerText(b.title);
        return la != lb ? la < lb : a.id < b.id;
    });
    return options;
}

std::vector<ActiveCategoryBike> listActiveBikesInCategory(SqliteDatabase& db, const std::string& categoryId) {
    // Each unit's newest readable row, found while the rows are read in the
    // table's order: a sort of the rows by revision in SQL would copy every
    // payload into a sorter.
    struct Decided {
        std::int64_t revision = 0;
        std::optional<ActiveCategoryBike> bike;  // none when that row leaves the unit out
    };
    std::vector<Decided> decided;
    std::unordered_map<std::string, std::size_t> byId;
    try {
        db.forEachStatementRow(
            "SELECT entity_id, revision, payload_json FROM next_entity_cache WHERE entity_type = 'bikes' AND "
            "operation <> 'delete'",
            {}, [&](const SqliteStatement& row) {
                std::string id = toLowerText(row.columnText(0));
                if (id.empty()) return;
                const std::int64_t revision = row.columnInt64(1);
                const auto found = byId.find(id);
                // Of equal revisions the first read decides.
                if (found != byId.end() && decided[found->second].revision >= revision) return;
                // Parsing waits until the revision check has passed. A payload that cannot be read
                // returns before anything is stored, so an older readable row stays in force.
                const std::optional<Json> payload = tryParseJson(row.columnText(2));
                if (!payload || !payload->is_object()) return;
                // The entry is stored even without a bike: if revision 5 is active and revision 7
                // is sold, the later row must win and hide the unit, whichever is read first.
                Decided entry{revision, std::nullopt};
                const Json* deleted = findMember(*payload, "deleted_at");
                const std::string status = trimmedText(*payload, "status");
                if (trimmedText(*payload, "category") == categoryId && (deleted == nullptr || deleted->is_null()) &&
                    status != "sold" && status != "written_off")
                    entry.bike =
                        ActiveCategoryBike{id, payload->value("name", std::string()), inventoryNumberOf(*payload)};
                if (found != byId.end()) {
                    decided[found->second] = std::move(entry);
                } else {
                    byId.emplace(std::move(id), decided.size());
                    decided.push_back(std::move(entry));
                }
            });
    } catch (const std::exception&) {
        // A failed read keeps the units decided before it.
    }
    // Newest first, then by inventory number (units without one last).
    std::stable_sort(decided.begin(), decided.end(),
                     [](const Decided& a, const Decided& b) { return a.revision > b.revision; });
    std::vector<ActiveCategoryBike> bikes;
    for (Decided& entry : decided)
        if (entry.bike) bikes.push_back(std::move(*entry.bike));
    // This sort must be stable and come second: units with equal numbers, or with none, compare as
    // equal and keep the revision order of the first sort. Numbers 7, none, 3 become 3, 7, none.
    std::stable_sort(bikes.begin(), bikes.end(), [](const ActiveCategoryBike& a, const ActiveCategoryBike& b) {
        if (a.inventoryNumber.has_value() != b.inventoryNumber.has_value()) return a.inventoryNumber.has_value();
        return a.inventoryNumber && *a.inventoryNumber < *b.inventoryNumber;
    });
    return bikes;
}

}  // namespace nurv

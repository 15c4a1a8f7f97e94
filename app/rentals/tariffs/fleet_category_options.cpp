#include "rentals/tariffs/fleet_category_options.h"

#include "core/base/json.h"
#include "core/base/text.h"
#include "core/sqlite/sqlite_database.h"

#include <algorithm>
#include <map>
#include <set>

namespace nurv {

namespace {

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
    std::set<std::string> decided;
    std::vector<ActiveCategoryBike> bikes;
    try {
        db.forEachStatementRow(
            "SELECT entity_id, payload_json FROM next_entity_cache WHERE entity_type = 'bikes' AND operation <> "
            "'delete' ORDER BY revision DESC",
            {}, [&](const SqliteStatement& row) {
                const std::string id = toLowerText(row.columnText(0));
                if (id.empty() || decided.count(id) > 0) return;
                const std::optional<Json> payload = tryParseJson(row.columnText(1));
                if (!payload || !payload->is_object()) return;
                decided.insert(id);
                const Json* deleted = findMember(*payload, "deleted_at");
                const std::string status = trimmedText(*payload, "status");
                if (trimmedText(*payload, "category") != categoryId || (deleted != nullptr && !deleted->is_null()) ||
                    status == "sold" || status == "written_off")
                    return;
                bikes.push_back({id, payload->value("name", std::string()), inventoryNumberOf(*payload)});
            });
    } catch (const std::exception&) {
        return bikes;
    }
    std::stable_sort(bikes.begin(), bikes.end(), [](const ActiveCategoryBike& a, const ActiveCategoryBike& b) {
        if (a.inventoryNumber.has_value() != b.inventoryNumber.has_value()) return a.inventoryNumber.has_value();
        return a.inventoryNumber && *a.inventoryNumber < *b.inventoryNumber;
    });
    return bikes;
}

}  // namespace nurv

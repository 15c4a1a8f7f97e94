#include "sync/bootstrap/legacy_points_import.h"

#include "core/base/clock.h"
#include "core/base/errors.h"
#include "core/base/text.h"
#include "core/database/main_database.h"
#include "core/json/lenient_values.h"
#include "core/net/legacy_api_client.h"

#include <string>
#include <vector>

namespace nurv {

namespace {

constexpr std::int64_t kLegacyPointsLimit = 1000;

const Json& requirePointItems(const Json& answer) {
    const Json* tables = findMember(answer, "tables");
    const Json* points = tables != nullptr ? findMember(*tables, "points") : nullptr;
    if (points == nullptr || !points->is_object()) throw StateError(kLegacyPointsMissingText);
    const Json* items = findMember(*points, "items");
    if (items == nullptr || !items->is_array()) throw StateError(kLegacyPointsListMissingText);
    return *items;
}

}  // namespace

QCoro::Task<int> importLegacyPoints(LegacyApiClient* api, MainDatabase* database, Clock* clock) {
    std::vector<std::string> tables{"points"};
    const Json answer = co_await api->fetchLegacyOfflineSnapshot(kLegacyPointsLimit, std::move(tables));
    const Json& items = requirePointItems(answer);
    const std::shared_ptr<SqliteDatabase> db = database->open();
    const std::string cachedAt = clock->now().toUtc().toIso8601();
    db->transaction([&] {
        for (const Json& item : items) {
            if (!item.is_object()) continue;
            const Json* idValue = findMember(item, "id");
            const std::int64_t id = toIntLenient(idValue != nullptr ? *idValue : Json(), 0);
            const std::string name = memberText(item, "name").value_or("");
            if (id < 1 || trimText(name).empty()) continue;
            db->execute("INSERT OR REPLACE INTO points (id, name, cached_at) VALUES (?, ?, ?)", {id, name, cachedAt});
        }
    });
    co_return static_cast<int>(items.size());
}

}  // namespace nurv

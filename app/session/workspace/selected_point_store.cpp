#include "session/workspace/selected_point_store.h"

#include "cache/records/table_rows/rental_point_row.h"
#include "core/base/text.h"
#include "core/json/value_coercion.h"

namespace nurv {

void saveSelectedPoint(MainDatabase& database, const RentalPoint& point) {
    const auto db = database.open();
    const std::string externalId = trimText(point.external_id.value_or(std::string()));
    db->transaction([&] {
        const char* upsert = "INSERT OR REPLACE INTO app_meta (key, value) VALUES (?, ?)";
        db->execute(upsert, {std::string(kSelectedPointIdKey), std::to_string(point.id)});
        db->execute(upsert, {std::string(kSelectedPointNameKey), point.name});
        if (!externalId.empty())
            db->execute(upsert, {std::string(kSelectedPointExternalIdKey), externalId});
        else
            db->execute("DELETE FROM app_meta WHERE key = ?", {std::string(kSelectedPointExternalIdKey)});
    });
}

void clearSelectedPoint(MainDatabase& database) {
    database.open()->execute("DELETE FROM app_meta WHERE key IN (?, ?, ?)",
                             {std::string(kSelectedPointIdKey), std::string(kSelectedPointNameKey),
                              std::string(kSelectedPointExternalIdKey)});
}

std::optional<RentalPoint> loadSelectedPoint(MainDatabase& database) {
    const std::optional<std::string> stored = readAppMetaValue(database, kSelectedPointIdKey);
    if (!stored) return std::nullopt;
    const std::optional<std::int64_t> id = parseDecimalInteger(*stored);
    if (!id) return std::nullopt;
    const std::optional<Json> row =
        database.open()->queryOne("SELECT id, name FROM points WHERE id = ? LIMIT 1", {*id});
    if (!row) return std::nullopt;
    return readRentalPointRow(*row);
}

}  // namespace nurv

#include "cache/lists/cached_cash_reads.h"

#include "cache/records/values/payload_values.h"
#include "core/base/text.h"

#include <set>
#include <unordered_map>
#include <unordered_set>

namespace nurv {

namespace {

constexpr std::size_t kIdBatchSize = 400;

std::string placeholders(std::size_t count) {
    std::string text;
    for (std::size_t i = 0; i < count; ++i) text += i == 0 ? "?" : ", ?";
    return text;
}

}  // namespace

std::vector<CachedEntityRecord> queryCachedCashOperations(
    EntityCacheStore& store, const std::optional<std::map<std::string, RentalPoint>>& points,
    const CashOperationFilter& filter) {
    EntityCacheQuery query;
    query.businessDateFrom = filter.dateFrom;
    query.businessDateTo = filter.dateTo;
    query.cashShiftId = filter.cashShiftId;
    const std::string externalId = filter.point ? trimText(filter.point->external_id.value_or("")) : std::string();
    if (!externalId.empty()) {
        query.pointIds.push_back(externalId);
        if (points) {
            for (const auto& [key, point] : *points) {
                const std::string id = trimText(key);
                if (!id.empty() && trimText(point.external_id.value_or("")) == externalId) query.pointIds.push_back(id);
            }
        }
    }
    return store.queryEntityCacheRows("cash_operations", query);
}

std::vector<CachedEntityRecord> loadCachedEntitiesByIds(EntityCacheStore& store, std::string_view entityType,
                                                        const std::vector<std::string>& ids) {
    std::vector<std::string> wanted;
    std::unordered_set<std::string> seen;
    for (const std::string& id : ids) {
        std::string trimmed = trimText(id);
        if (!trimmed.empty() && seen.insert(trimmed).second) wanted.push_back(std::move(trimmed));
    }
    if (wanted.empty()) return {};

    const std::shared_ptr<SqliteDatabase> db = store.openPrepared();
    const std::vector<std::string> types = entityTypeWithAliases(entityType);
    std::unordered_map<std::string, CachedEntityRecord> found;
    for (std::size_t start = 0; start < wanted.size(); start += kIdBatchSize) {
        const std::size_t count = std::min(kIdBatchSize, wanted.size() - start);
        SqlParams params(types.begin(), types.end());
        params.insert(params.end(), wanted.begin() + static_cast<std::ptrdiff_t>(start),
                      wanted.begin() + static_cast<std::ptrdiff_t>(start + count));
        db->forEachRow("SELECT * FROM next_entity_cache WHERE " + entityTypeInClause(types.size()) +
                           " AND operation <> 'delete' AND entity_id IN (" + placeholders(count) +
                           ") ORDER BY changed_at DESC, revision DESC, cached_at DESC, entity_type DESC",
                       params, [&](const Json& row) {
                           CachedEntityRecord record = decodeEntityCacheRow(row);
                           const std::string id = record.entity_id;
                           found.try_emplace(id, std::move(record));
                       });
    }
    std::vector<CachedEntityRecord> records;
    for (const std::string& id : wanted) {
        const auto record = found.find(id);
        if (record != found.end()) records.push_back(record->second);
    }
    return records;
}

UserNameLookup buildUserNameLookup(EntityCacheStore& store, const std::vector<CachedEntityRecord>& operations) {
    std::vector<std::string> userIds;
    std::set<std::string> rowIds;
    for (const CachedEntityRecord& operation : operations) {
        std::string user = trimText(payloadText(operation, "modified_by_user_id"));
        if (!user.empty()) userIds.push_back(std::move(user));
        std::string own = trimText(operation.entity_id);
        if (!own.empty()) rowIds.insert(std::move(own));
        std::string named = trimText(payloadText(operation, "entity_id"));
        if (!named.empty()) rowIds.insert(std::move(named));
    }

    UserNameLookup lookup;
    if (!rowIds.empty()) {
        store.runEntityCacheTransaction([&](SqliteDatabase& db) {
            db.forEachRow(
                "SELECT payload_json FROM next_entity_cache WHERE entity_type = 'business_operations' AND "
                "operation <> 'delete' AND payload_json LIKE '%correction%'",
                {}, [&](const Json& row) {
                    const Json& text = row.contains("payload_json") ? row.at("payload_json") : Json();
                    std::optional<CashCorrectionNote> note =
                        parseCashCorrectionNote(text.is_string() ? text.get<std::string>() : std::string());
                    if (!note) return;
                    for (const std::string& target : note->targets) {
                        if (rowIds.count(target) == 0) continue;
                        const auto held = lookup.corrections.find(target);
                        if (held == lookup.corrections.end()) {
                            lookup.corrections.emplace(target, *note);
                        } else if (compareUtf16(note->occurred_at, held->second.occurred_at) > 0) {
                            held->second = *note;
                        }
                    }
                    if (!note->actor_user_id.empty()) userIds.push_back(note->actor_user_id);
                });
        });
    }

    if (!userIds.empty()) {
        for (const CachedEntityRecord& user : loadCachedEntitiesByIds(store, "users", userIds)) {
            std::string name = trimText(payloadText(user, "full_name"));
            if (name.empty()) name = trimText(payloadText(user, "login"));
            if (name.empty()) continue;
            lookup.names[trimText(user.entity_id)] = std::move(name);
        }
    }
    return lookup;
}

}  // namespace nurv

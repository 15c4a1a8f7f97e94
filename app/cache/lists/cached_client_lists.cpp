#include "cache/lists/cached_client_lists.h"

#include "cache/lists/client_list_rules.h"
#include "cache/records/projections/client_projection.h"
#include "cache/records/values/payload_values.h"
#include "core/base/text.h"

#include <algorithm>

namespace nurv {

namespace {

// The rows stay in the pass's shared list, so a held client points at its
// row instead of copying the payload.
struct HeldClient {
    ClientRecord record;
    const CachedEntityRecord* row;
    std::string sortName;
};

}  // namespace

std::vector<ClientRecord> listCachedClients(EntityCacheStore& store, const Clock& clock, std::size_t limit,
                                            EntityQueryMemo* memo) {
    const CachedRows clientRows = readCachedEntities(store, "clients", memo);
    const std::vector<CachedEntityRecord>& rows = *clientRows;
    const std::map<std::string, double> debts = sumOpenClientDebts(store, clock, std::nullopt, memo);

    std::map<std::string, std::size_t> slotOfKey;
    std::vector<HeldClient> held;
    for (const CachedEntityRecord& row : rows) {
        const auto debt = debts.find(row.entity_id);
        ClientRecord record = projectClientRecord(row, debt == debts.end() ? 0.0 : debt->second);
        std::string name = clientDisplayName(record);
        if (isBlank(name) && isBlank(record.phone)) continue;
        const std::string key = clientIdentityKey(record);
        const auto slot = slotOfKey.find(key);
        if (slot == slotOfKey.end()) {
            slotOfKey.emplace(key, held.size());
            held.push_back({std::move(record), &row, std::move(name)});
            continue;
        }
        HeldClient& chosen = held[slot->second];
        if (!preferClientCandidate(chosen.record, *chosen.row, record, row)) continue;
        chosen = {std::move(record), &row, std::move(name)};
    }

    // Order indices rather than the records, which are large to move.
    std::vector<std::size_t> order(held.size());
    for (std::size_t i = 0; i < order.size(); ++i) order[i] = i;
    std::stable_sort(order.begin(), order.end(), [&held](std::size_t a, std::size_t b) {
        return compareUtf16(held[a].sortName, held[b].sortName) < 0;
    });
    std::vector<ClientRecord> clients;
    clients.reserve(std::min(held.size(), limit));
    for (const std::size_t index : order) {
        if (clients.size() == limit) break;
        clients.push_back(std::move(held[index].record));
    }
    return clients;
}

std::vector<ClientDebtRecord> listCachedClientDebts(EntityCacheStore& store, const Clock& clock,
                                                    const std::optional<std::string>& clientId, bool onlyOpen,
                                                    EntityQueryMemo* memo) {
    const std::string filter = trimText(clientId.value_or(""));
    const CachedRows debtRows =
        filter.empty() ? readCachedEntities(store, "client_debts", memo)
                       : std::make_shared<const std::vector<CachedEntityRecord>>(readClientDebtRows(store, filter));
    const std::vector<CachedEntityRecord>& rows = *debtRows;
    const Instant now = clock.now();
    std::vector<ClientDebtRecord> debts;
    for (const CachedEntityRecord& row : rows) {
        if (!isLiveRow(row)) continue;
        ClientDebtRecord debt = projectClientDebtRecord(row, now);
        if (matchesClientDebtFilter(debt, filter, onlyOpen)) debts.push_back(std::move(debt));
    }
    std::stable_sort(debts.begin(), debts.end(), compareClientDebtsNewestFirst);
    return debts;
}

std::map<std::string, double> sumOpenClientDebts(EntityCacheStore& store, const Clock& clock,
                                                 const std::optional<std::string>& clientId, EntityQueryMemo* memo) {
    std::map<std::string, double> totals;
    for (const ClientDebtRecord& debt : listCachedClientDebts(store, clock, clientId, true, memo)) {
        totals[debt.client_id] += debt.outstanding_amount;
    }
    return totals;
}

std::vector<CachedEntityRecord> readClientDebtRows(EntityCacheStore& store, const std::string& clientId) {
    const std::string id = trimText(clientId);
    if (id.empty()) return {};
    const std::shared_ptr<SqliteDatabase> db = store.openPrepared();
    std::vector<CachedEntityRecord> rows;
    db->forEachRow(
        "SELECT * FROM next_entity_cache WHERE entity_type = ? AND operation <> 'delete' AND "
        "CASE WHEN json_valid(payload_json) THEN (json_type(payload_json, '$.client_id') IS NOT 'text' OR "
        "json_extract(payload_json, '$.client_id') = ?) ELSE 0 END "
        "ORDER BY changed_at DESC, revision DESC, cached_at DESC",
        {std::string("client_debts"), id}, [&](const Json& row) { rows.push_back(decodeEntityCacheRow(row)); });
    return rows;
}

}  // namespace nurv

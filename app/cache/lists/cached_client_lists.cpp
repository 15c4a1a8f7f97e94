#include "cache/lists/cached_client_lists.h"

#include "cache/lists/client_list_rules.h"
#include "cache/lists/sorted_by_order.h"
#include "cache/records/projections/client_projection.h"
#include "cache/records/values/payload_values.h"
#include "core/base/text.h"

#include <algorithm>
#include <unordered_map>

namespace nurv {

std::vector<ClientRecord> listCachedClients(EntityCacheStore& store, const Clock& clock, std::size_t limit,
                                            EntityQueryMemo* memo) {
    const std::map<std::string, double> debts = sumOpenClientDebts(store, clock, std::nullopt, memo);

    // The chosen client of each identity key, what the choice needs of its
    // row and its sort name, in parallel vectors so the large records are
    // moved as little as possible; without a memo no row is kept.
    std::vector<ClientRecord> records;
    std::vector<ClientRowFacts> chosenRows;
    std::vector<std::string> sortNames;
    std::unordered_map<std::string, std::size_t> slotOfKey;
    // Room for every row up front: growing a list of 50 000 large records
    // moves each several times into fresh memory.
    const std::size_t rowCount = countCachedEntities(store, "clients", memo, std::nullopt);
    records.reserve(rowCount);
    chosenRows.reserve(rowCount);
    sortNames.reserve(rowCount);
    slotOfKey.reserve(rowCount);
    forEachCachedEntity(store, "clients", memo, std::nullopt, [&](const CachedEntityRecord& row) {
        const auto debt = debts.find(row.entity_id);
        // Built at the end of the list, where a new person stays; taken off
        // again when it is left out or replaces an earlier candidate.
        ClientRecord& record = records.emplace_back();
        projectClientRecordInto(record, row, debt == debts.end() ? 0.0 : debt->second);
        std::string name = clientDisplayName(record);
        if (isBlank(name) && isBlank(record.phone)) {
            records.pop_back();
            return;
        }
        const std::size_t last = records.size() - 1;
        const auto placed = slotOfKey.try_emplace(clientIdentityKey(record), last);
        if (placed.second) {
            chosenRows.push_back(clientRowFacts(row));
            sortNames.push_back(std::move(name));
            return;
        }
        const std::size_t index = placed.first->second;
        const ClientRowFacts facts = clientRowFacts(row);
        if (preferClientCandidate(records[index], chosenRows[index], record, facts)) {
            records[index] = std::move(record);
            chosenRows[index] = facts;
            sortNames[index] = std::move(name);
        }
        records.pop_back();
    });

    std::vector<std::size_t> order(records.size());
    for (std::size_t i = 0; i < order.size(); ++i) order[i] = i;
    std::stable_sort(order.begin(), order.end(), [&sortNames](std::size_t a, std::size_t b) {
        return compareUtf16(sortNames[a], sortNames[b]) < 0;
    });
    moveIntoOrder(records, order);
    if (records.size() > limit) records.resize(limit);
    // The room reserved for every row is not kept with the list.
    records.shrink_to_fit();
    return records;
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

#include "cache/lists/cached_client_lists.h"

#include "cache/lists/client_list_rules.h"
#include "cache/lists/entity_cache_list_reader.h"
#include "cache/lists/paged_entity_stream.h"
#include "cache/lists/sorted_in_slices.h"
#include "cache/records/projections/cached_clients_map.h"
#include "cache/records/projections/client_projection.h"
#include "cache/records/values/payload_values.h"
#include "core/base/text.h"

#include <algorithm>
#include <chrono>
#include <numeric>
#include <unordered_map>
#include <utility>

namespace nurv {

namespace {

// The list built row by row: the chosen client of each identity key, what
// the choice needs of its row and its sort name, in parallel vectors so the
// large records are moved as little as possible; no row is kept.
class ClientListBuilder {
public:
    ClientListBuilder(std::map<std::string, Money> debts, std::size_t rowCount) : debts_(std::move(debts)) {
        // Room for every row up front: growing a list of 50 000 large
        // records moves each several times into fresh memory.
        records_.reserve(rowCount);
        chosenRows_.reserve(rowCount);
        sortNames_.reserve(rowCount);
        slotOfKey_.reserve(rowCount);
    }

    void add(const CachedEntityRecord& row) {
        const auto debt = debts_.find(row.entity_id);
        // Built at the end of the list, where a new person stays; taken off
        // again when it is left out or replaces an earlier candidate.
        ClientRecord& record = records_.emplace_back();
        projectClientRecordInto(record, row, debt == debts_.end() ? Money() : debt->second);
        std::string name = clientDisplayName(record);
        if (isBlank(name) && isBlank(record.phone)) {
            records_.pop_back();
            return;
        }
        const std::size_t last = records_.size() - 1;
        const auto placed = slotOfKey_.try_emplace(clientIdentityKey(record), last);
        if (placed.second) {
            chosenRows_.push_back(clientRowFacts(row));
            sortNames_.push_back(std::move(name));
            return;
        }
        const std::size_t index = placed.first->second;
        const ClientRowFacts facts = clientRowFacts(row);
        if (preferClientCandidate(records_[index], chosenRows_[index], record, facts)) {
            records_[index] = std::move(record);
            chosenRows_[index] = facts;
            sortNames_[index] = std::move(name);
        }
        records_.pop_back();
    }

    // The list's order over its slots: by display name, people of one name
    // in the order they came (a stable sort by `nameBefore`).
    std::vector<std::size_t> arrivalOrder() const {
        std::vector<std::size_t> order(records_.size());
        std::iota(order.begin(), order.end(), std::size_t{0});
        return order;
    }
    bool nameBefore(std::size_t a, std::size_t b) const { return compareUtf16(sortNames_[a], sortNames_[b]) < 0; }

    // Lets go of what the records of the slots order[from..to) hold: the
    // people not shown go before the shown ones are moved, so that the list
    // is never held twice over.
    void clearRecords(const std::vector<std::size_t>& order, std::size_t from, std::size_t to) {
        for (std::size_t at = from; at < to; ++at) records_[order[at]] = ClientRecord();
    }

    // Moves the records of the slots order[from..to) to the end of `list`.
    void takeInto(std::vector<ClientRecord>& list, const std::vector<std::size_t>& order, std::size_t from,
                  std::size_t to) {
        for (std::size_t at = from; at < to; ++at) list.push_back(std::move(records_[order[at]]));
    }

    // Lets go of at most `count` of the records left (the people not shown,
    // the moved-from), from the end, and of the names and keys with the
    // last of them; true while some are left.
    bool dropRecords(std::size_t count) {
        records_.erase(records_.end() - static_cast<std::ptrdiff_t>(std::min(count, records_.size())), records_.end());
        if (!records_.empty()) return true;
        chosenRows_ = {};
        sortNames_ = {};
        slotOfKey_ = {};
        return false;
    }

    // Sorted by display name, at most `limit`.
    std::vector<ClientRecord> finish(std::size_t limit) {
        std::vector<std::size_t> order = arrivalOrder();
        std::stable_sort(order.begin(), order.end(), [this](std::size_t a, std::size_t b) { return nameBefore(a, b); });
        // Only the shown records are moved, into a list of their own size.
        const std::size_t shown = std::min(limit, order.size());
        clearRecords(order, shown, order.size());
        std::vector<ClientRecord> list;
        list.reserve(shown);
        takeInto(list, order, 0, shown);
        return list;
    }

private:
    std::map<std::string, Money> debts_;
    std::vector<ClientRecord> records_;
    std::vector<ClientRowFacts> chosenRows_;
    std::vector<std::string> sortNames_;
    std::unordered_map<std::string, std::size_t> slotOfKey_;
};

}  // namespace

std::vector<ClientRecord> listCachedClients(EntityCacheStore& store, const Clock& clock, std::size_t limit,
                                            EntityQueryMemo* memo) {
    ClientListBuilder list(sumOpenClientDebts(store, clock, std::nullopt, memo),
                           countCachedEntities(store, "clients", memo, std::nullopt));
    forEachCachedEntity(store, "clients", memo, std::nullopt,
                        [&list](const CachedEntityRecord& row) { list.add(row); });
    return list.finish(limit);
}

std::vector<ClientRecord> listCachedClientsHoldingLookup(EntityCacheStore& store, const Clock& clock, std::size_t limit,
                                                         EntityQueryMemo& memo) {
    if (memo.heldRows("clients", std::nullopt, CachedColumns::all))
        return listCachedClients(store, clock, limit, &memo);
    const std::size_t rows = store.countEntityCacheRows("clients");
    ClientListBuilder list(sumOpenClientDebts(store, clock, std::nullopt, &memo), rows);
    CachedClientsMapBuilder lookup(rows);
    memo.streamRows("clients", std::nullopt, CachedColumns::all, [&](CachedEntityRecord&& row) {
        list.add(row);
        lookup.add(row);
    });
    memo.holdDerivedValue<CachedClientsMap>(kClientsLookupValue, lookup.finish());
    return list.finish(limit);
}

QCoro::Task<std::optional<std::vector<ClientRecord>>> listCachedClientsInSlices(EntityCacheStore& store,
                                                                                const Clock& clock, std::size_t limit,
                                                                                EntityQueryMemo& memo,
                                                                                EventLoopTurns& turns,
                                                                                ClientListSlices slices) {
    std::map<std::string, Money> debts = sumOpenClientDebts(store, clock, std::nullopt, &memo);
    const bool afterDebts = co_await turns.next();
    if (!afterDebts) co_return std::nullopt;
    const std::optional<CachedRows> read = co_await memoizedEntityQueryInPages(memo, "clients", std::nullopt, turns);
    if (!read) co_return std::nullopt;
    const CachedRows rows = *read;
    const bool afterRead = co_await turns.next();
    if (!afterRead) co_return std::nullopt;
    ClientListBuilder list(std::move(debts), rows->size());
    const std::size_t step = std::max<std::size_t>(slices.rowsPerCheck, 1);
    auto sliceStart = std::chrono::steady_clock::now();
    for (std::size_t at = 0; at < rows->size(); ++at) {
        list.add((*rows)[at]);
        const bool checkpoint = (at + 1) % step == 0 && at + 1 < rows->size();
        if (!checkpoint || std::chrono::steady_clock::now() - sliceStart < slices.budget) continue;
        const bool afterSlice = co_await turns.next();
        if (!afterSlice) co_return std::nullopt;
        sliceStart = std::chrono::steady_clock::now();
    }
    // The list's order and the moves into it, in slices of their own.
    const bool beforeOrder = co_await turns.next();
    if (!beforeOrder) co_return std::nullopt;
    std::vector<std::size_t> order = list.arrivalOrder();
    const auto byName = [&list](std::size_t a, std::size_t b) { return list.nameBefore(a, b); };
    const bool sorted = co_await stableSortInSlices(order, byName, turns, slices.itemsPerSlice);
    if (!sorted) co_return std::nullopt;
    const std::size_t shown = std::min(limit, order.size());
    const std::size_t perSlice = std::max<std::size_t>(slices.itemsPerSlice, 1);
    for (std::size_t from = shown; from < order.size(); from += perSlice) {
        const bool beforeClear = co_await turns.next();
        if (!beforeClear) co_return std::nullopt;
        list.clearRecords(order, from, std::min(order.size(), from + perSlice));
    }
    std::vector<ClientRecord> clients;
    clients.reserve(shown);
    for (std::size_t from = 0; from < shown; from += perSlice) {
        const bool beforeMoves = co_await turns.next();
        if (!beforeMoves) co_return std::nullopt;
        list.takeInto(clients, order, from, std::min(shown, from + perSlice));
    }
    // What the list was built from goes in slices too.
    for (bool more = true; more; more = list.dropRecords(perSlice)) {
        const bool beforeDrop = co_await turns.next();
        if (!beforeDrop) co_return std::nullopt;
    }
    co_return clients;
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

std::map<std::string, Money> sumOpenClientDebts(EntityCacheStore& store, const Clock& clock,
                                                const std::optional<std::string>& clientId, EntityQueryMemo* memo) {
    std::map<std::string, Money> totals;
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

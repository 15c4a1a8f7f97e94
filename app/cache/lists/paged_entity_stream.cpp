#include "cache/lists/paged_entity_stream.h"

#include "cache/lists/sorted_in_slices.h"
#include "core/words/entity_types.h"

#include <algorithm>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <utility>
#include <vector>

namespace nurv {

namespace {

// The rows the pass holds of the type, point and columns, handed over in
// pages with a turn between them: false when the turns stopped. None when
// the pass holds none; the read that follows from the store is counted.
QCoro::Task<std::optional<bool>> handOverHeldRows(EntityQueryMemo& memo, const std::string& entityType,
                                                  const std::optional<std::string>& pointId, CachedColumns columns,
                                                  std::size_t page, EventLoopTurns& turns,
                                                  const std::function<void(CachedEntityRecord&&)>& onRow) {
    const CachedRows held = memo.heldRows(entityType, pointId, columns);
    if (!held) {
        memo.countStoreRead();
        co_return std::nullopt;
    }
    for (std::size_t at = 0; at < held->size(); ++at) {
        if (at > 0 && at % page == 0) {
            const bool turned = co_await turns.next();
            if (!turned) co_return false;
        }
        onRow(CachedEntityRecord((*held)[at]));
    }
    co_return true;
}

// The rowids of the read in one go, in its order: read in rowid pages with
// their order keys and sorted in slices, a turn between any two. A cash
// type (two names, its own indexes and order) and keys the order cannot
// compare are read in one go. None when the turns stopped.
QCoro::Task<std::optional<std::vector<std::int64_t>>> rowIdsInReadOrder(EntityCacheStore& store,
                                                                        const std::string& entityType,
                                                                        const EntityCacheQuery& query,
                                                                        EventLoopTurns& turns, EntityPages pages) {
    if (isCashEntityType(entityType) || entityTypeWithAliases(entityType).size() > 1)
        co_return store.entityCacheRowIds(entityType, query);
    const std::size_t page = std::max<std::size_t>(pages.keysPerPage, 1);
    const std::int64_t end = store.lastEntityCacheRowid(entityType);
    std::vector<EntityReadOrderKey> keys;
    bool comparable = true;
    for (std::int64_t after = 0;;) {
        const EntityReadOrderKeyPage read =
            store.readEntityReadOrderKeysAfter(entityType, query, after, end, page, keys);
        comparable = comparable && read.comparable;
        if (!read.lastRowid || *read.lastRowid >= end) break;
        after = *read.lastRowid;
        const bool turned = co_await turns.next();
        if (!turned) co_return std::nullopt;
    }
    if (!comparable) co_return store.entityCacheRowIds(entityType, query);
    const bool beforeSort = co_await turns.next();
    if (!beforeSort) co_return std::nullopt;
    // The pages give rowids upwards, the read stands later writes first: the
    // keys reversed are mostly in order already. No two keys are equal, so
    // the reversal changes nothing of the sorted result.
    std::reverse(keys.begin(), keys.end());
    const bool sorted = co_await stableSortInSlices(keys, comesFirstInReadOrder, turns, page);
    if (!sorted) co_return std::nullopt;
    std::vector<std::int64_t> ids;
    ids.reserve(keys.size());
    for (const EntityReadOrderKey& key : keys) ids.push_back(key.rowid);
    co_return ids;
}

}  // namespace

QCoro::Task<bool> streamCachedEntitiesInPages(EntityQueryMemo& memo, std::string entityType,
                                              std::optional<std::string> pointId, CachedColumns columns,
                                              EventLoopTurns& turns, std::function<void(CachedEntityRecord&&)> onRow,
                                              EntityPages pages) {
    const std::size_t page = std::max<std::size_t>(pages.rowsPerPage, 1);
    const std::optional<bool> handedOver =
        co_await handOverHeldRows(memo, entityType, pointId, columns, page, turns, onRow);
    if (handedOver) co_return *handedOver;
    EntityCacheStore& store = memo.store();
    const EntityCacheQuery query = cachedEntityQuery(pointId, columns);
    const std::optional<std::vector<std::int64_t>> ordered =
        co_await rowIdsInReadOrder(store, entityType, query, turns, pages);
    if (!ordered) co_return false;
    const std::vector<std::int64_t>& ids = *ordered;
    const std::span<const std::int64_t> all(ids);
    for (std::size_t at = 0; at < ids.size(); at += page) {
        const bool turned = co_await turns.next();
        if (!turned) co_return false;
        store.forEachEntityCacheRowOfIds(entityType, query, all.subspan(at, std::min(page, ids.size() - at)), onRow);
    }
    co_return true;
}

QCoro::Task<bool> streamCachedEntitiesInRowidPages(EntityQueryMemo& memo, std::string entityType,
                                                   std::optional<std::string> pointId, CachedColumns columns,
                                                   EventLoopTurns& turns,
                                                   std::function<void(CachedEntityRecord&&)> onRow, EntityPages pages) {
    const std::size_t page = std::max<std::size_t>(pages.rowsPerPage, 1);
    const std::optional<bool> handedOver =
        co_await handOverHeldRows(memo, entityType, pointId, columns, page, turns, onRow);
    if (handedOver) co_return *handedOver;
    EntityCacheStore& store = memo.store();
    const EntityCacheQuery query = cachedEntityQuery(pointId, columns);
    const std::int64_t end = store.lastEntityCacheRowid(entityType);
    std::int64_t after = 0;
    for (bool first = true;; first = false) {
        if (!first) {
            const bool turned = co_await turns.next();
            if (!turned) co_return false;
        }
        const std::optional<std::int64_t> last =
            store.forEachEntityCacheRowAfter(entityType, query, after, end, page, onRow);
        if (!last || *last >= end) co_return true;
        after = *last;
    }
}

QCoro::Task<std::optional<CachedRows>> memoizedEntityQueryInPages(EntityQueryMemo& memo, std::string entityType,
                                                                  std::optional<std::string> pointId,
                                                                  EventLoopTurns& turns, EntityPages pages) {
    if (CachedRows held = memo.heldRows(entityType, pointId, CachedColumns::all)) co_return held;
    auto rows = std::make_shared<std::vector<CachedEntityRecord>>();
    std::function<void(CachedEntityRecord &&)> keep = [&rows](CachedEntityRecord&& row) {
        rows->push_back(std::move(row));
    };
    const bool read = co_await streamCachedEntitiesInPages(memo, entityType, pointId, CachedColumns::all, turns,
                                                           std::move(keep), pages);
    if (!read) co_return std::nullopt;
    co_return memo.holdEntityQuery(entityType, pointId, std::move(rows));
}

}  // namespace nurv

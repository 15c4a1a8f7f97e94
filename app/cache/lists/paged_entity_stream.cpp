#include "cache/lists/paged_entity_stream.h"

#include <algorithm>
#include <cstdint>
#include <functional>
#include <memory>
#include <span>
#include <utility>
#include <vector>

namespace nurv {

namespace {

// The rows the pass holds, handed over in pages with a turn between them.
QCoro::Task<bool> handOverHeldRows(const CachedRows& held, std::size_t page, EventLoopTurns& turns,
                                   const std::function<void(CachedEntityRecord&&)>& onRow) {
    for (std::size_t at = 0; at < held->size(); ++at) {
        if (at > 0 && at % page == 0) {
            const bool turned = co_await turns.next();
            if (!turned) co_return false;
        }
        onRow(CachedEntityRecord((*held)[at]));
    }
    co_return true;
}

}  // namespace

QCoro::Task<bool> streamCachedEntitiesInPages(EntityQueryMemo& memo, std::string entityType,
                                              std::optional<std::string> pointId, CachedColumns columns,
                                              EventLoopTurns& turns, std::function<void(CachedEntityRecord&&)> onRow,
                                              EntityPages pages) {
    const std::size_t page = std::max<std::size_t>(pages.rowsPerPage, 1);
    if (const CachedRows held = memo.heldRows(entityType, pointId, columns))
        co_return co_await handOverHeldRows(held, page, turns, onRow);
    memo.countStoreRead();
    EntityCacheStore& store = memo.store();
    const EntityCacheQuery query = cachedEntityQuery(pointId, columns);
    const std::vector<std::int64_t> ids = store.entityCacheRowIds(entityType, query);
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
    if (const CachedRows held = memo.heldRows(entityType, pointId, columns))
        co_return co_await handOverHeldRows(held, page, turns, onRow);
    memo.countStoreRead();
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

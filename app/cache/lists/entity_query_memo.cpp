/*
 * Reads entity rows from the store, shared per type and point when a memo keeps them and afresh on
 * each call without one. Inside the memo, readOnce takes a slot from empty to a value or an error,
 * and a row slot stays so until releaseInSlices takes it away. Each read that the memo itself
 * sends to the store is preceded by the report source generation, which is then fixed for the
 * pass. The free functions choose between memo and store, and differ in whether the memo keeps the
 * rows they cause to be read.
 */
#include "cache/lists/entity_query_memo.h"

#include "cache/records/projections/local_part_overrides.h"
#include "core/base/text.h"
#include "core/database/main_database.h"

#include <algorithm>
#include <utility>

namespace nurv {

namespace {

std::string trimmedPoint(const std::optional<std::string>& pointId) {
    return pointId ? trimText(*pointId) : std::string();
}

HeldRows queryRows(EntityCacheStore& store, std::string_view entityType, const std::string& point,
                   CachedColumns columns = CachedColumns::all) {
    const EntityCacheQuery query = cachedEntityQuery(point, columns);
    return std::make_shared<std::vector<CachedEntityRecord>>(store.queryEntityCacheRows(entityType, query));
}

// The key of a payload-columns read beside the full read's key.
std::string payloadQueryKey(const std::string& key) {
    // For the clients of all points the full key is clients, NUL, NUL, false, and this one adds
    // NUL, payload, so the two reads fill separate slots.
    std::string payloadKey = key;
    payloadKey += '\0';
    payloadKey += "payload";
    return payloadKey;
}

}  // namespace

EntityCacheQuery cachedEntityQuery(const std::optional<std::string>& pointId, CachedColumns columns) {
    EntityCacheQuery query;
    query.pointId = trimmedPoint(pointId);  // empty: all points
    query.payloadColumnsOnly = columns == CachedColumns::payload;
    return query;
}

// The slot is marked as read before the load runs, and an exception is kept in it and thrown again
// by later requests. A load must therefore not ask for its own slot, which would already count as
// read while still empty.
template <typename T, typename Load>
T EntityQueryMemo::readOnce(std::optional<Read<T>>& slot, Load load) {
    if (!slot) {
        slot.emplace();
        try {
            slot->value.emplace(load());
        } catch (...) {
            slot->error = std::current_exception();
        }
    }
    return slot->get();
}

std::string EntityQueryMemo::queryKey(std::string_view entityType, const std::optional<std::string>& pointId) {
    std::string key(entityType);
    key += '\0';
    key += trimmedPoint(pointId);
    key += '\0';
    key += "false";
    return key;
}

CachedRows EntityQueryMemo::memoizedEntityQuery(std::string_view entityType,
                                                const std::optional<std::string>& pointId) {
    const std::string point = trimmedPoint(pointId);
    auto& slot = rowReads_[queryKey(entityType, point)];
    return readOnce(slot, [&] {
        reportSourceGeneration();
        ++rowReadCount_;
        return queryRows(*store_, entityType, point);
    });
}

CachedRows EntityQueryMemo::memoizedPayloadQuery(std::string_view entityType,
                                                 const std::optional<std::string>& pointId) {
    const std::string point = trimmedPoint(pointId);
    const std::string key = queryKey(entityType, point);
    // A full read that failed throws here too instead of being tried again with fewer columns. The
    // other way round nothing is saved: a full query after a payload query goes to the store
    // again, which makes two row reads.
    if (const auto full = rowReads_.find(key); full != rowReads_.end() && full->second) return full->second->get();
    auto& slot = rowReads_[payloadQueryKey(key)];
    return readOnce(slot, [&] {
        reportSourceGeneration();
        ++rowReadCount_;
        return queryRows(*store_, entityType, point, CachedColumns::payload);
    });
}

CachedRows EntityQueryMemo::heldRows(std::string_view entityType, const std::optional<std::string>& pointId,
                                     CachedColumns columns) const {
    // Looks up with find, so that asking leaves no slot behind. Payload rows never answer a
    // request for all columns, and a read that failed throws from get rather than giving null.
    const std::string key = queryKey(entityType, trimmedPoint(pointId));
    auto held = rowReads_.find(key);
    if ((held == rowReads_.end() || !held->second) && columns == CachedColumns::payload)
        held = rowReads_.find(payloadQueryKey(key));
    if (held == rowReads_.end() || !held->second) return nullptr;
    return held->second->get();
}

CachedRows EntityQueryMemo::holdEntityQuery(std::string_view entityType, const std::optional<std::string>& pointId,
                                            HeldRows rows) {
    auto& slot = rowReads_[queryKey(entityType, trimmedPoint(pointId))];
    // Goes through readOnce so that the first rows win: the caller must go on with the returned
    // rows, not with those it passed in. The row read count is not raised.
    return readOnce(slot, [&] { return rows; });
}

QCoro::Task<bool> EntityQueryMemo::releaseInSlices(EventLoopTurns& turns, std::size_t rowsPerSlice) {
    const std::size_t slice = std::max<std::size_t>(rowsPerSlice, 1);
    // Both are taken first: when the turns stop, what is left goes with
    // the frame at once.
    std::map<std::string, std::shared_ptr<const void>, std::less<>> derived = std::exchange(derived_, {});
    // Emptying the members before the first wait lets a request made between two turns fill fresh
    // slots that these loops do not touch. The generation and the overrides text stay as first
    // read.
    std::map<std::string, std::optional<Read<HeldRows>>, std::less<>> reads = std::exchange(rowReads_, {});
    for (auto& [name, value] : derived) {
        const bool turned = co_await turns.next();
        if (!turned) co_return false;
        value.reset();
    }
    for (auto& [key, read] : reads) {
        if (!read || !read->value) continue;
        // Taking the pointer out leaves the local one as the memo's only hold, so a use count of 1
        // means that no reader is left. Rows still shared are not cut; the memo just drops its
        // hold.
        HeldRows rows = std::exchange(*read->value, nullptr);
        // No reader can take the rows again: while none holds them, the
        // memo alone changes them, from the end.
        while (rows && rows.use_count() == 1 && !rows->empty()) {
            const bool turned = co_await turns.next();
            if (!turned) co_return false;
            // 10000 rows with slices of 4000 go as 4000, 4000 and 2000. Erasing at the end moves
            // no remaining row.
            rows->erase(rows->end() - static_cast<std::ptrdiff_t>(std::min(slice, rows->size())), rows->end());
        }
    }
    co_return true;
}

void EntityQueryMemo::countStoreRead() {
    reportSourceGeneration();
    ++rowReadCount_;
}

void EntityQueryMemo::streamRows(std::string_view entityType, const std::optional<std::string>& pointId,
                                 CachedColumns columns, const std::function<void(CachedEntityRecord&&)>& onRow) {
    // The local pointer keeps the rows alive during the callbacks, and each call gets a copy
    // because it may move from what it is given.
    if (const CachedRows rows = heldRows(entityType, pointId, columns)) {
        for (const CachedEntityRecord& row : *rows) onRow(CachedEntityRecord(row));
        return;
    }
    countStoreRead();
    store_->forEachEntityCacheRow(entityType, cachedEntityQuery(trimmedPoint(pointId), columns), onRow);
}

std::int64_t EntityQueryMemo::reportSourceGeneration() {
    return readOnce(generation_, [&] { return store_->reportSourceGeneration(); });
}

std::optional<std::string> EntityQueryMemo::localPartOverridesText() {
    // A missing value is remembered as well: the slot then holds an empty optional and the
    // database is not asked again.
    return readOnce(overridesText_, [&] {
        reportSourceGeneration();
        return readAppMetaValue(store_->database(), kLocalPartOverridesKey);
    });
}

CachedRows readCachedEntities(EntityCacheStore& store, std::string_view entityType, EntityQueryMemo* memo,
                              const std::optional<std::string>& pointId, CachedColumns columns) {
    if (memo) return memo->memoizedEntityQuery(entityType, pointId);
    return queryRows(store, entityType, trimmedPoint(pointId), columns);
}

void forEachCachedEntity(EntityCacheStore& store, std::string_view entityType, EntityQueryMemo* memo,
                         const std::optional<std::string>& pointId,
                         const std::function<void(const CachedEntityRecord&)>& onRow, CachedColumns columns) {
    if (memo) {
        // The loop relies on the memo's slot to keep the rows alive, so the callback must not
        // release the memo.
        for (const CachedEntityRecord& row : *memo->memoizedEntityQuery(entityType, pointId)) onRow(row);
        return;
    }
    store.forEachEntityCacheRow(entityType, cachedEntityQuery(pointId, columns),
                                [&onRow](CachedEntityRecord&& row) { onRow(row); });
}

std::size_t countCachedEntities(EntityCacheStore& store, std::string_view entityType, EntityQueryMemo* memo,
                                const std::optional<std::string>& pointId) {
    if (memo) return memo->memoizedEntityQuery(entityType, pointId)->size();
    EntityCacheQuery query;
    query.pointId = trimmedPoint(pointId);
    return store.countEntityCacheRows(entityType, query);
}

void takeCachedEntities(EntityCacheStore& store, std::string_view entityType, EntityQueryMemo* memo,
                        const std::optional<std::string>& pointId,
                        const std::function<void(CachedEntityRecord&&)>& onRow, CachedColumns columns) {
    if (memo) {
        for (const CachedEntityRecord& row : *memo->memoizedEntityQuery(entityType, pointId)) {
            onRow(CachedEntityRecord(row));
        }
        return;
    }
    store.forEachEntityCacheRow(entityType, cachedEntityQuery(pointId, columns), onRow);
}

void streamCachedEntities(EntityCacheStore& store, std::string_view entityType, EntityQueryMemo* memo,
                          const std::optional<std::string>& pointId,
                          const std::function<void(CachedEntityRecord&&)>& onRow, CachedColumns columns) {
    if (memo) {
        // Held rows are reused, but none are kept on account of this call, whereas
        // takeCachedEntities makes the memo read and keep the full rows.
        memo->streamRows(entityType, pointId, columns, onRow);
        return;
    }
    store.forEachEntityCacheRow(entityType, cachedEntityQuery(pointId, columns), onRow);
}

std::optional<std::string> readLocalPartOverridesText(EntityCacheStore& store, EntityQueryMemo* memo) {
    if (memo) return memo->localPartOverridesText();
    return readAppMetaValue(store.database(), kLocalPartOverridesKey);
}

}  // namespace nurv

#pragma once
// The rows of one entity type read in pages with a turn of the event loop
// between pages, for a pass that must not hold the loop for a whole type.
// The keys of the rows are read first, in pages of the table's order, and
// sorted in slices into the order of the read in one go; each page is then
// one short read of its rows by key (a cash type's keys are read in one
// go). A row written between two pages comes as its page reads it, in the
// place of the key read before, and a row deleted or written again under a
// new key since is left out: the write bumps the report source generation,
// so the pass's caller knows to refresh again.

#include "cache/lists/entity_query_memo.h"
#include "cache/store/cached_entity_record.h"
#include "cache/store/entity_cache_store.h"
#include "core/async/event_loop_turns.h"

#include <QCoroTask>

#include <cstddef>
#include <functional>
#include <optional>
#include <string>

namespace nurv {

// How many rows one page reads at most, and how many order keys one page
// of the keys reads or one slice of their sort sorts.
struct EntityPages {
    std::size_t rowsPerPage = 2000;
    std::size_t keysPerPage = 5000;
};

// The rows streamCachedEntities gives through the memo (the held rows when
// the pass holds them, handed over in pages too), with a turn after every
// page but the last; false, and no row after it, when the turns are
// stopped meanwhile.
QCoro::Task<bool> streamCachedEntitiesInPages(EntityQueryMemo& memo, std::string entityType,
                                              std::optional<std::string> pointId, CachedColumns columns,
                                              EventLoopTurns& turns, std::function<void(CachedEntityRecord&&)> onRow,
                                              EntityPages pages = {});

// The same rows for a reader that needs no order (a map by id): pages in
// the table's rowid order, without first reading the keys of the whole
// type in the read's order. A row written again between two pages under a
// higher rowid can come twice; the write bumps the report source
// generation, as above. For a type without an alias name.
QCoro::Task<bool> streamCachedEntitiesInRowidPages(EntityQueryMemo& memo, std::string entityType,
                                                   std::optional<std::string> pointId, CachedColumns columns,
                                                   EventLoopTurns& turns,
                                                   std::function<void(CachedEntityRecord&&)> onRow,
                                                   EntityPages pages = {});

// The rows memoizedEntityQuery gives, read in pages when the pass does not
// hold them yet and then held by the memo; none when the turns are stopped
// meanwhile.
QCoro::Task<std::optional<CachedRows>> memoizedEntityQueryInPages(EntityQueryMemo& memo, std::string entityType,
                                                                  std::optional<std::string> pointId,
                                                                  EventLoopTurns& turns, EntityPages pages = {});

}  // namespace nurv

/*
 * Decodes the client rows a pass already holds into its lookup, yielding to the event loop between
 * slices, and stores the result in the memo only once it is complete.
 */
#include "cache/lists/client_lookup_slices.h"

#include "cache/lists/entity_cache_list_reader.h"
#include "cache/records/projections/cached_clients_map.h"

#include <algorithm>
#include <optional>
#include <utility>

namespace nurv {

QCoro::Task<bool> holdClientsLookupInSlices(EntityQueryMemo& memo, EventLoopTurns& turns, std::size_t rowsPerSlice) {
    const CachedRows rows = memo.heldRows("clients", std::nullopt, CachedColumns::payload);
    if (!rows) co_return true;
    const std::size_t slice = std::max<std::size_t>(rowsPerSlice, 1);
    CachedClientsMapBuilder builder(rows->size());
    for (std::size_t at = 0; at < rows->size(); ++at) {
        // With 20000 rows and slices of 8000 the turns fall before rows 8000 and 16000; when one
        // is refused, nothing is stored.
        if (at > 0 && at % slice == 0) {
            const bool turned = co_await turns.next();
            if (!turned) co_return false;
        }
        builder.add((*rows)[at]);
    }
    memo.holdDerivedValue<CachedClientsMap>(kClientsLookupValue, builder.finish());
    co_return true;
}

}  // namespace nurv

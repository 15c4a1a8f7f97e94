#pragma once
// The pass's clients lookup (what rental, booking and repair rows show of a
// client) built in slices with a turn of the event loop between them, so
// that decoding a season's clients does not hold the loop in one go.

#include "cache/lists/entity_query_memo.h"
#include "core/async/event_loop_turns.h"

#include <QCoroTask>

#include <cstddef>

namespace nurv {

// Over the client rows the pass holds: the lookup that mapCachedClientsById
// then gives the pass, built `rowsPerSlice` rows a turn. Without held rows
// nothing is built (the first reader reads them). False when the turns are
// stopped meanwhile.
QCoro::Task<bool> holdClientsLookupInSlices(EntityQueryMemo& memo, EventLoopTurns& turns,
                                            std::size_t rowsPerSlice = 8000);

}  // namespace nurv

#pragma once
// The client base of the entity cache: the cached clients with their open
// debt totals, each person shown once, and the client debts behind them.
// Clients and debts are read for all points, through the pass's memo when
// one is given (the one-client debt read always goes to the database).

#include "cache/lists/client_debt_record.h"
#include "cache/lists/entity_query_memo.h"
#include "cache/records/client_record.h"
#include "cache/store/cached_entity_record.h"
#include "cache/store/entity_cache_store.h"
#include "core/async/event_loop_turns.h"
#include "core/base/clock.h"

#include <QCoroTask>

#include <chrono>

#include <cstddef>
#include <map>
#include <optional>
#include <string>
#include <vector>

namespace nurv {

// At most `limit` clients sorted by display name, one per identity key,
// each with the sum of its open debts. Clients with neither a name nor a
// phone are left out.
std::vector<ClientRecord> listCachedClients(EntityCacheStore& store, const Clock& clock, std::size_t limit = 10000,
                                            EntityQueryMemo* memo = nullptr);

// The same list through the pass's memo, the clients read in one stream
// that the memo does not keep; the pass's clients lookup
// (EntityCacheListReader::mapCachedClientsById) is built from the same rows
// and held by the memo. When the pass holds the client rows already, the
// list is listCachedClients over them.
std::vector<ClientRecord> listCachedClientsHoldingLookup(EntityCacheStore& store, const Clock& clock, std::size_t limit,
                                                         EntityQueryMemo& memo);

// How the sliced list gives the event loop its turns: the time its row by
// row build may hold the loop at most (about), looked at every
// `rowsPerCheck` rows, and how many people one slice of the list's order
// sorts or moves into it.
struct ClientListSlices {
    std::chrono::steady_clock::duration budget = std::chrono::milliseconds(12);
    std::size_t rowsPerCheck = 256;
    std::size_t itemsPerSlice = 4096;
};

// The same list as listCachedClients through the pass's memo, built in
// slices with a turn of the event loop between them (after the debts,
// between the pages of the client rows and after them, whenever a slice has
// used its budget, then between the slices of the order and of the moves
// into it); none when the turns are stopped meanwhile.
QCoro::Task<std::optional<std::vector<ClientRecord>>> listCachedClientsInSlices(EntityCacheStore& store,
                                                                                const Clock& clock, std::size_t limit,
                                                                                EntityQueryMemo& memo,
                                                                                EventLoopTurns& turns,
                                                                                ClientListSlices slices = {});

// The debts of one client (all clients when the id is blank or absent),
// only the open ones when asked, newest first. Debts without a readable
// occurred_at count as occurring at the moment of reading.
std::vector<ClientDebtRecord> listCachedClientDebts(EntityCacheStore& store, const Clock& clock,
                                                    const std::optional<std::string>& clientId, bool onlyOpen = false,
                                                    EntityQueryMemo* memo = nullptr);

// Client id to the outstanding total of that client's open debts.
std::map<std::string, Money> sumOpenClientDebts(EntityCacheStore& store, const Clock& clock,
                                                const std::optional<std::string>& clientId = std::nullopt,
                                                EntityQueryMemo* memo = nullptr);

// The cached client_debts rows of one client, newest first, tombstones left
// out; rows whose client_id is not a JSON text (a number, or missing) are
// included for the caller to compare. Empty for a blank id.
std::vector<CachedEntityRecord> readClientDebtRows(EntityCacheStore& store, const std::string& clientId);

}  // namespace nurv

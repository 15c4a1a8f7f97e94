#include "staff/payroll/payroll_cache_slices.h"

#include "cache/lists/cached_rental_lists.h"
#include "cache/lists/cached_repair_lists.h"
#include "cache/lists/client_lookup_slices.h"
#include "cache/lists/entity_query_memo.h"
#include "cache/lists/paged_entity_stream.h"

#include <functional>
#include <utility>

namespace nurv {

namespace {

// The load runs while the section is shown and used: a page is a few
// milliseconds of a turn, not a frame's worth.
constexpr EntityPages kPayrollPages{500};
constexpr std::size_t kPayrollClientsPerSlice = 2000;

}  // namespace

QCoro::Task<std::optional<std::vector<RepairRecord>>> listCachedRepairsInSlices(const EntityCacheListReader& reader,
                                                                                EventLoopTurns& turns) {
    // The memo holds the rows the one-go read would take from the store.
    EntityQueryMemo memo = reader.newMemo();
    for (const char* type : {"clients", "repairs", "repair_services", "repair_parts"}) {
        const std::optional<CachedRows> rows =
            co_await memoizedEntityQueryInPages(memo, type, std::nullopt, turns, kPayrollPages);
        if (!rows) co_return std::nullopt;
    }
    const bool lookupHeld = co_await holdClientsLookupInSlices(memo, turns, kPayrollClientsPerSlice);
    if (!lookupHeld) co_return std::nullopt;
    co_return listCachedRepairs(reader, std::nullopt, &memo);
}

QCoro::Task<std::optional<std::map<std::string, RentalPoint>>> mapRentalsToPointsInSlices(
    const EntityCacheListReader& reader, EventLoopTurns& turns) {
    // Its first page comes without a turn before it: the turn is taken here.
    const bool turned = co_await turns.next();
    if (!turned) co_return std::nullopt;
    EntityQueryMemo memo = reader.newMemo();
    std::optional<std::map<std::string, RentalPoint>> map =
        co_await mapRentalsToPointsInPages(reader, memo, turns, kPayrollPages);
    co_return map;
}

QCoro::Task<std::optional<std::vector<CachedEntityRecord>>> readAllCashOperationRowsInPages(EntityCacheStore& store,
                                                                                            EventLoopTurns& turns) {
    EntityQueryMemo memo(store);
    std::vector<CachedEntityRecord> rows;
    std::function<void(CachedEntityRecord &&)> keep = [&rows](CachedEntityRecord&& row) {
        rows.push_back(std::move(row));
    };
    const bool read = co_await streamCachedEntitiesInPages(memo, "cash_operations", std::nullopt, CachedColumns::all,
                                                           turns, std::move(keep), kPayrollPages);
    if (!read) co_return std::nullopt;
    co_return rows;
}

}  // namespace nurv

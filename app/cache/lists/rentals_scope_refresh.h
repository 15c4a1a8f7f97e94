#pragma once
// The reload of the rentals-and-inventory scope of the workspace from the
// entity cache (bikes, running and closed rentals, bookings, rental incomes
// of the scoped point), the lookups that find the user's selection again in
// fresh lists, and the release of bikes that no running rental explains.

#include "cache/lists/entity_cache_list_reader.h"
#include "cache/lists/workspace_lists_shell.h"
#include "core/async/event_loop_turns.h"

#include <QCoroTask>

#include <optional>
#include <vector>

namespace nurv {

inline constexpr const char* kRentalScopePointChanged = "Point changed during scoped rental refresh";

// Reads everything first; when the scoped point changed meanwhile it fails
// with kRentalScopePointChanged and the shell keeps every previous value.
void refreshRentalsAndInventoryScope(WorkspaceListsShell& shell, const EntityCacheListReader& reader,
                                     EntityQueryMemo& memo);

// The same refresh with a turn of the event loop between its reads (the
// bikes, the running rentals, the closed ones and bookings, the rental-to-
// point map, the incomes); false, the shell untouched, when the turns are
// stopped meanwhile.
QCoro::Task<bool> refreshRentalsAndInventoryScopeInSlices(WorkspaceListsShell& shell,
                                                          const EntityCacheListReader& reader, EntityQueryMemo& memo,
                                                          EventLoopTurns& turns);

// The client photo queue list, read again.
void refreshClientPhotosScope(WorkspaceListsShell& shell);

std::optional<BookingRecord> findBookingInList(WorkspaceListsShell& shell, const std::optional<BookingRecord>& booking);
std::optional<RentalRecord> findRentalInList(WorkspaceListsShell& shell, const std::optional<RentalRecord>& rental);
std::optional<InventoryItemRecord> findInventoryItemInList(WorkspaceListsShell& shell,
                                                           const std::optional<InventoryItemRecord>& bike);

// Every bike marked busy that no unfinished rental names becomes free; the
// same list when there is nothing to release.
std::vector<InventoryItemRecord> releaseBikesWithoutOpenRental(const std::vector<InventoryItemRecord>& bikes,
                                                               const std::vector<RentalRecord>& rentals);

}  // namespace nurv

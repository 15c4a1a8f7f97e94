#pragma once
// The tests and sums over a rental's rows and cached item rows that the
// close, partial return, refund, reopen and payment change operations
// share: paid rows, the order of a rental's items, the returned and net item
// prices in kopecks, the odometer reading requests, the close amount over
// groups and the reopen's permission.

#include "cache/records/inventory_item_record.h"
#include "cache/records/rental_record.h"
#include "cache/store/cached_entity_record.h"
#include "core/base/json.h"
#include "core/text/money.h"
#include "rentals/operations/scope/rental_command_scope.h"

#include <cstdint>
#include <set>
#include <string>
#include <vector>

namespace nurv {

struct LoginRecord;

// The row's payment status passes `isPaidPaymentStatus`.
bool isPaidItemRow(const RentalRecord& row);
bool groupHasPaidItem(const std::vector<RentalRecord>& rows);
// The order of a rental's cached items: open ones (`isRentalOpen`) first,
// then by the item's id as text (none as empty).
bool compareRentalItemsOpenFirst(const RentalRecord& a, const RentalRecord& b);
// `isRentalFinished` and an inventory id.
bool isFinishedRentalRowWithInventory(const RentalRecord& row);

// Nothing without rows, else the amount allocated over the planned totals.
std::vector<Money> allocateCloseAmountOverGroups(const std::vector<Money>& plannedTotals,
                                                 const std::vector<RentalRecord>& rows, Money amount);

// The id trimmed; StateError "Не найден серверный идентификатор позиции
// проката." when blank.
std::string requireRentalItemServerId(const std::string& itemId);

// The running sum plus the item's price in kopecks (rounded), read with
// `requireCachedNonNegativeNumber` under "Цена возвращённой позиции".
std::int64_t sumReturnedItemPricesKopecks(std::int64_t sum, const Json& itemPayload);
// The running sum plus the item's net price ("price") in kopecks (rounded), read with
// `requireNonNegativeMoneyAmount` under "rental item net price".
std::int64_t sumItemNetPriceKopecks(std::int64_t sum, const Json& itemPayload);

// One request per item whose partner_terms is a map or whose
// odometer_start_km is not null: item_id, start_km (may be null) and the
// label: the bike's name (and " · № " with its number) from the workspace
// list, else "Велосипед " + bike_id.
Json buildOdometerReadingRequests(const std::vector<CachedEntityRecord>& items,
                                  const std::vector<InventoryItemRecord>& bikes);

// Refuses with «Отменить прокат или вернуть его в работу может только
// администратор.» unless the login is an administrator's and the reopen right
// is present.
void requireAdministratorForCancelReopen(const LoginRecord* login, bool canReopenRentals);
// The scope of a reopen at a point without an open shift: only for an
// administrator (the login and the caller's flag), else "Rental reopen
// without an active shift requires administrator permission.".
RentalCommandScope reopenWithoutShiftScope(const LoginRecord* login, bool administrator, const EmployeeRecord& employee,
                                           const RentalPoint& point);

}  // namespace nurv

#pragma once
// The steps the close, partial return and reopen flows share: the refresh
// after a stored change, the client and point of a row, the price of an
// item for the time ridden, the scope of a close, the odometer entries of
// returned items, the amount a close collects, and the cached rental with
// its items.

#include "cache/records/client_record.h"
#include "cache/records/inventory_item_record.h"
#include "cache/records/rental_record.h"
#include "cache/store/cached_entity_record.h"
#include "cache/store/entity_cache_store.h"
#include "core/base/instant.h"
#include "core/base/json.h"
#include "core/sqlite/sqlite_database.h"
#include "core/text/money.h"
#include "rentals/changes/screens/flows/rental_change_shell.h"

#include <QCoroTask>

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace nurv {

// A rental's cached row with its revision and payload, and its live items.
struct RentalEditSelection {
    CachedEntityRecord rental;
    std::int64_t revision = 0;
    Json payload = Json::object();
    std::vector<CachedEntityRecord> items;
};

// StateErrors "Прокат не найден в локальном кэше. Нажмите «Синх»." (missing
// or deleted) and "У проката нет позиций в локальном кэше. Нажмите «Синх».".
RentalEditSelection loadRentalEditSelection(EntityCacheStore& cache, const std::string& rentalId);

// The rental's records, running ones first, then by item id; empty for a
// blank id or a rental that is not cached.
std::vector<RentalRecord> loadCachedRentalItems(RentalChangeShell& shell, const std::string& rentalId);

// The sum of the rental's refund cash rows ("Возврат по прокату" must be a
// readable non-negative amount), each to the kopeck.
Money sumEarlierRentalRefunds(SqliteDatabase& db, const std::string& rentalId);

// The workspace's client of the row: by id, else by the phone's digits (one
// ending with the other), else one made from the row without a server id.
ClientRecord findClientForRental(const std::vector<ClientRecord>& clients, const RentalRecord& row);

// The item's price for the minutes ridden until `now` (at least one) by its
// bike's tariff, less its promotion discount; the stored price when it
// cannot be priced.
Money currentRentalItemPrice(RentalChangeShell& shell, const RentalRecord& row, const Instant& now);

// Administrators: the point's server id ("Выберите точку, чтобы закрыть
// прокат."), the given employee or their own with a server id ("У проката
// не найден ответственный сотрудник с UUID нового API.") and the point's
// usable shift; others: the responsible resolution for "закрыть прокат".
QCoro::Task<RentalResponsibleResolution> resolveRentalCloseScope(RentalChangeShell* shell,
                                                                 std::optional<RentalPoint> point,
                                                                 std::optional<EmployeeRecord> employee);

struct RentalCollectAmount {
    Money amount;
    std::string method;  // a code, empty when nothing is collected
};

// The odometer entries of the items (buildOdometerReadingRequests).
Json listOdometerItems(const std::vector<CachedEntityRecord>& items, const std::vector<InventoryItemRecord>& bikes);

// What a close collects now of the new total, given what was paid.
// StateErrors "Сумма проката некорректна." for a negative total and
// "Сохранённая сумма оплаты некорректна." for a stored paid amount that is
// negative, not finite or past the bound of money.
RentalCollectAmount computeRentalCollectAmount(const Json& rental, const std::string& paymentType, bool collectNow,
                                               Money total, bool sendToDebt);

// Starts the workspace reload, then shows the message; a failed reload is
// logged under the tag and the message says the operation is kept. Not
// awaited: the change is stored and queued, the flow ends at once.
void startRefreshAfterCommit(RentalChangeShell* shell, std::string tag, std::string message);

// The employee record of the id among the loaded employees.
std::optional<EmployeeRecord> findLoadedEmployee(RentalChangeShell& shell, const std::optional<std::int64_t>& id);

}  // namespace nurv

#pragma once
// The rules of the workshop's repairs list: its filter and sort state with
// the stored preferences, the derived values of a repair (status and
// payment labels, the services text, the services and parts amounts), the
// counters, the employee options, and which repairs are shown in what order.

#include "cache/records/part_stock_record.h"
#include "cache/records/repair_record.h"
#include "cache/records/service_record.h"
#include "core/base/clock.h"
#include "core/base/instant.h"
#include "core/database/ui_preference_store.h"
#include "core/text/money.h"

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

namespace nurv {

// More than 72 hours after its acceptance an open repair is overdue.
inline constexpr std::int64_t kRepairOverdueMicros = 259'200'000'000;

struct RepairsListScreenState {
    std::string searchText;
    std::string statusFilter;
    std::string employeeFilter;
    std::string dateFrom;  // DD.MM.YYYY or empty
    std::string dateTo;
    std::string sortKey;  // empty: the workspace's order
    bool ascending = true;
    // The status the section was opened with; it wins over the stored one.
    std::string initialStatus;

    bool operator==(const RepairsListScreenState&) const = default;
};

// The start state: the given status, both dates from the values kept in
// memory for the signed-in user, else today.
RepairsListScreenState openingRepairsListState(const Clock& clock, const std::string& initialStatus,
                                               const UiPreferenceStore& store);
// Applies the user's stored search, status (unless the section was opened
// with one), employee and sort ("due" reads "accepted", "payment_status"
// reads "payment"; only "false" is descending). Nothing without a user.
void restoreRepairListPreferences(RepairsListScreenState& state, UiPreferenceStore& store);
// Writes the five per-user preferences in one transaction and keeps both
// dates in memory; nothing without a signed-in user.
void storeRepairListPreferences(const RepairsListScreenState& state, UiPreferenceStore& store);

// Clears the search and the employee, sets the status, and both dates to
// today (DD.MM.YYYY) when `today`, else empty.
void applyRepairQuickFilter(RepairsListScreenState& state, const std::string& status, bool today, const Instant& now);
// The same key flips the direction; a new key starts descending for the
// dates and amounts, ascending for the others.
void applyRepairSortClick(RepairsListScreenState& state, const std::string& key);

// ready, cancelled, issued or in_progress.
std::string normalizeRepairStatus(const RepairRecord& repair);
// "готов", "выдан", "отменён", "в работе", as the status settings name them.
std::string repairsListStatusLabel(const RepairRecord& repair);
// The method's display name when paid, else "Не оплачено".
std::string repairPaymentLabel(const RepairRecord& repair);
// The method code when paid, else "unpaid".
std::string repairPaymentChipKey(const RepairRecord& repair);
// `service_names` and `description`, trimmed, the empty ones left out,
// joined by " · ".
std::string repairServicesText(const RepairRecord& repair);

// The catalogue prices by numeric id, made once per build of the list.
struct RepairCataloguePrices {
    std::unordered_map<std::int64_t, Money> services;
    std::unordered_map<std::int64_t, Money> parts;
};
RepairCataloguePrices repairCataloguePrices(const std::vector<ServiceRecord>& services,
                                            const std::vector<PartStockRecord>& parts);

// The selling prices of the parts named in `parts_ids`, once per unit.
Money repairCataloguePartsAmount(const RepairRecord& repair, const RepairCataloguePrices& prices);
// The catalogue prices of the distinct services of `services_ids` and
// `service_ids` together.
Money repairCatalogueServicesAmount(const RepairRecord& repair, const RepairCataloguePrices& prices);
// The "Услуги сумма" and "Запчасти сумма" values.
Money repairServicesAmount(const RepairRecord& repair, const RepairCataloguePrices& prices);
Money repairPartsAmount(const RepairRecord& repair, const RepairCataloguePrices& prices);

// "всего N · открыто M", or "K из N · открыто M" when filtered.
std::string repairsListSubtitle(std::size_t all, std::size_t open, std::size_t shown);

struct RepairEmployeeOption {
    std::string key;
    std::string label;
    bool operator==(const RepairEmployeeOption&) const = default;
};
// "Все сотрудники" first, then one option per master name (key: lower
// case) or employee id ("Сотрудник #id"), sorted by label in lower case.
std::vector<RepairEmployeeOption> repairEmployeeOptions(const std::vector<RepairRecord>& repairs);

// Whether the repair passes the status filter at `now`.
bool repairPassesStatusFilter(const RepairRecord& repair, const std::string& status, const Instant& now);

// The indexes of the shown repairs in their order: filtered by search,
// status, employee and dates, then sorted (ties by id ascending) when a
// sort key is set.
std::vector<std::size_t> shownRepairIndexes(const std::vector<RepairRecord>& repairs,
                                            const RepairsListScreenState& state, const RepairCataloguePrices& prices,
                                            const Instant& now, const Clock& clock);

// A warranty repair made from this repair is still open or waits in the
// local queue.
bool hasOpenWarrantyRepair(const RepairRecord& repair, const std::vector<RepairRecord>& repairs);
// «Гарантийное обращение» may start: the next data mode, the repair neither
// queued nor itself a warranty repair, no open warranty repair from it, its
// status finished and its price fully paid.
bool canStartWarrantyReturn(const RepairRecord& repair, const std::vector<RepairRecord>& repairs, bool nextBackend);
// The trimmed ids of the repairs a warranty repair was made from that is
// still open or waits in the local queue: read once for a whole list, so
// that a row's test does not walk every repair.
std::set<std::string> openWarrantySourceIds(const std::vector<RepairRecord>& repairs);
// The same test over those ids.
bool canStartWarrantyReturn(const RepairRecord& repair, const std::set<std::string>& openWarrantySources,
                            bool nextBackend);

// What the list shows of all its rows at once: the open count of the
// subtitle, the employee filter's options and the open warranty repairs'
// sources.
struct RepairRowsSummary {
    std::size_t open = 0;
    std::vector<RepairEmployeeOption> employees;
    std::set<std::string> openWarrantySources;
};
// The summary of the rows, worked out once for each state of them: `stamp`
// is the rows' SharedRows stamp (the same stamp gives the summary already
// worked out, the last one kept); 0, rows without a stamp, are worked out
// anew every time.
std::shared_ptr<const RepairRowsSummary> repairRowsSummary(const std::vector<RepairRecord>& repairs,
                                                           std::uint64_t stamp);

}  // namespace nurv

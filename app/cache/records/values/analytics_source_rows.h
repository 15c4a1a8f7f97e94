#pragma once
// The records of the analytics projection (a contribution of one source
// record, the current state of one source entity) and the readers that turn
// loosely typed payload fields into what the contribution rules compare.
// All are pure functions; none fails.

#include "core/base/json.h"
#include "core/base/payload_members.h"
#include "core/database/analytics_fact_keys.h"

#include <array>
#include <cstdint>
#include <map>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace nurv {

// What one source record adds to the figures of one business date and point.
struct AnalyticsContribution {
    std::string sourceType;  // rental, repair, client or cash_operation
    std::string sourceId;
    std::string factKey;
    std::string businessDate;  // yyyy-MM-dd
    std::string pointId;       // empty when none
    std::string clientKey;     // empty when none
    AnalyticsFacts facts;      // absent = 0
};

// The current state of one source entity, as the rules read it.
struct AnalyticsSourceRow {
    std::string entityId;  // trimmed, never empty
    Json payload = Json::object();
    std::int64_t revision = 1;
    std::optional<std::string> changedAt;
    std::string parentId;  // trimmed, empty when none
};

// The members a fixed list of keys names, read from a payload's text alone
// (readJsonObjectMembers), without the payload decoded whole. Asking for a
// key outside the list fails (std::logic_error): a rule that reads one
// needs it added to its list. One reader serves one thread's rows in turn.
class ListedPayloadMembers final : public PayloadMembers {
public:
    explicit ListedPayloadMembers(std::span<const std::string_view> keys);
    // False where the text must be decoded whole (readJsonObjectMembers).
    bool read(std::string_view payloadText);
    const Json& member(std::string_view key) const override;

private:
    std::span<const std::string_view> keys_;
    std::vector<Json> values_;
    std::vector<char> present_;
};

// The column map of one next_analytics_contributions row: source_type,
// source_id, fact_key, business_date, point_id, client_key (null when
// empty), the facts in the order of the daily fact list (names outside it
// are left out, as they are no columns), projection_version 1, updated_at.
Json contributionRowValues(const AnalyticsContribution& contribution, const std::string& writeTime);

// The members that mark a record deleted, in the order they are read.
inline constexpr std::array<std::string_view, 7> kDeletionMarkMembers = {
    "deleted_at", "is_deleted", "deleted", "status", "local_state", "sync_state", "operation"};

// The payload marks the record deleted: deleted_at set, is_deleted or
// deleted true, a deletion word as status or as local_state (sync_state
// when local_state is absent), or operation delete, deleted, removed or
// pending_delete.
bool isDeletedSourceRow(const Json& payload);
bool isDeletedSourceRow(const PayloadMembers& payload);

// The value's text, trimmed and lower-cased, is "delete".
bool isDeleteOperation(const Json& value);

// full_name when not blank, else last, first and middle name joined by one
// blank, the empty ones left out.
std::string payloadPersonName(const Json& payload);
std::string payloadPersonName(const PayloadMembers& payload);

// The stored forms of an entity type: both forms of the cash types, else the
// canonical type alone.
std::vector<std::string> entityTypeAliases(std::string_view entityType);

// The business date of a rental item: for a night or daily tariff word the
// rental's start_time, then created_at; otherwise the item's actual_end_time,
// then the rental's actual_end_time, closed_at, completed_at, issued_at,
// start_time, created_at, planned_end_time. Only the first non-empty
// candidate counts: when it does not read, the result is none.
std::optional<std::string> rentalItemBusinessDate(const Json& rental, std::string_view tariffWord,
                                                  const Json* item = nullptr);
std::optional<std::string> rentalItemBusinessDate(const PayloadMembers& rental, std::string_view tariffWord,
                                                  const Json* item = nullptr);

// "id:" and the stable hash of client_id; else "phone:" and the normalised
// client_phone or phone; else "name:" and the word key of client_name or
// customer_name; else empty.
std::string rentalClientKey(const Json& rental);
std::string rentalClientKey(const PayloadMembers& rental);

// The revenue of each active item in kopecks: the rental's total alone
// without items; for one item the total when at least 1 kopeck, else its
// price; for several the prices themselves when the total or their sum is 0
// or less or both differ by at most 1 kopeck, else the total spread by price
// with the largest remainders (ties to the lower index), adding up to it.
std::vector<std::int64_t> rentalItemRevenueMinor(const Json& rental, const std::vector<AnalyticsSourceRow>& items);
std::vector<std::int64_t> rentalItemRevenueMinor(const Json& rental,
                                                 const std::vector<const AnalyticsSourceRow*>& items);
std::vector<std::int64_t> rentalItemRevenueMinor(const PayloadMembers& rental,
                                                 const std::vector<const AnalyticsSourceRow*>& items);

// The amount split by weights (negative weights as 0) with the largest
// remainders, ties to the lower index; all to the first entry when the
// weights add up to less than 1; each entry signed as the amount. The
// entries add up to the amount.
std::vector<std::int64_t> allocateByLargestRemainder(std::int64_t amount, const std::vector<std::int64_t>& weights);

struct ShiftDirectoryEntry {
    std::string pointId;                    // may be empty
    std::vector<std::string> employeeKeys;  // in insertion order, no repeats
    std::string employeeName;               // normalised, may be empty
};

// Where payroll advances belong: employees and cash shifts by every key they
// can be referenced with.
struct EmployeeShiftDirectory {
    std::map<std::string, std::string> pointByEmployeeKey;
    std::map<std::string, std::string> pointByUniqueEmployeeName;  // names at exactly one point
    std::map<std::string, ShiftDirectoryEntry> shiftByKey;
};

EmployeeShiftDirectory buildEmployeeShiftDirectory(const std::vector<AnalyticsSourceRow>& employees,
                                                   const std::vector<AnalyticsSourceRow>& shifts);

}  // namespace nurv

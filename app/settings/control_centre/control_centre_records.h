#pragma once
// The control centre's records read from the server's answers: one
// employee's control figures for a period with its recent cancellations and
// audited changes, and the activity journal's entries. The readers are
// lenient: a missing, null or ill-typed value gives its default. Also the
// texts the rows show: an entry's description, money and times.

#include "core/base/instant.h"
#include "core/base/json.h"
#include "core/text/money.h"

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace nurv {

struct RecentCancellation {
    std::string operationId;
    std::string kind;  // "rental_cancel", "repair_cancel" or another
    std::string entityType;
    std::string entityId;
    std::optional<Instant> occurredAt;  // local
    std::string paymentMethod;
    Money amount;
    bool isCash = false;
};

struct ActivityJournalEntry {
    std::int64_t id = 0;
    std::optional<Instant> occurredAt;  // local
    std::optional<Instant> receivedAt;  // local
    std::string actorName;
    std::string actorRole;
    std::string pointName;
    std::string action;
    std::string object;
    std::string result;
    std::string description;
    std::string explanation;  // collapsed: trimmed, white-space runs one blank
    std::string reason;
    std::string auditReason;
    std::string comment;  // the first non-empty of comment, audit_comment, change_comment
    std::string searchText;
    std::string objectLabel;
    std::string objectName;
    std::string entityType;
    std::string entityId;
    std::string idText;
    std::string kind;
};

struct EmployeeControlStats {
    std::string employeeId;  // employee_id, else user_id
    std::string employeeName;
    std::string pointName;
    std::int64_t operations = 0;
    std::int64_t changes = 0;
    std::int64_t cancellations = 0;
    Money cancellationAmount;
    std::int64_t cashCancellations = 0;
    Money cashCancellationAmount;
    double cashCancellationShare = 0;  // 0..1
    std::vector<RecentCancellation> recentCancellations;
    std::int64_t refunds = 0;
    std::int64_t amountCorrections = 0;
    std::int64_t paymentCorrections = 0;
    std::int64_t reopenings = 0;
    std::int64_t stockControls = 0;
    std::int64_t riskScore = 0;
    std::string riskLevel = "normal";  // as sent, trimmed: "normal", "warning", "critical"
    std::vector<std::string> riskReasons;
    std::string lastAction;
    std::optional<Instant> lastActionAt;  // local
    std::string userId;
    std::vector<ActivityJournalEntry> reviewItems;
};

struct EmployeeControlStatsResult {
    std::vector<EmployeeControlStats> items;
};

struct JournalFilterOption {
    std::string id;
    std::string label;
    friend bool operator==(const JournalFilterOption&, const JournalFilterOption&) = default;
};

// One page of the server's activity journal; the technical record types
// (payments, postings, stock movements, ...) are left out of its entries.
struct ActivityJournalPage {
    std::vector<ActivityJournalEntry> entries;
    std::int64_t total = 0;
    std::int64_t limit = 0;
    std::vector<JournalFilterOption> pointOptions;
    std::vector<JournalFilterOption> employeeOptions;
};

// The staff review's names for the same records.
using EmployeeReviewSummary = EmployeeControlStats;
using EmployeeCancellationItem = RecentCancellation;
using EmployeeAuditEntry = ActivityJournalEntry;

// A count is read from its text form as a whole number (3.0 reads 0);
// `user_id` stands in for a missing `employee_id`.
RecentCancellation readEmployeeCancellationItem(const Json& value);
ActivityJournalEntry readEmployeeAuditEntry(const Json& value);
EmployeeControlStats readEmployeeReviewSummary(const Json& value);
EmployeeControlStatsResult readEmployeeControlStatsResult(const Json& value);
// A "filters" that is present but not an object fails the whole page
// (FormatError); without it both option lists are empty.
ActivityJournalPage readActivityJournalPage(const Json& value);
// True for the journal's technical record types (compared lower-cased).
bool isTechnicalJournalEntityType(const std::string& entityType);

// An entry without a description: its action and object joined by " · "
// as far as they say something the other does not; "Изменение без
// описания" when both are empty.
std::string summariseAuditEntry(const ActivityJournalEntry& entry);
// The first non-empty of object label and object name, collapsed.
std::string activityJournalObjectLabel(const ActivityJournalEntry& entry);
// The description (with the object label when it does not name it), else
// the summary.
std::string activityJournalDescription(const ActivityJournalEntry& entry);

// Whole roubles (halves away from zero), grouped by three, "-" for a
// negative amount, then " ₽".
std::string formatRoubles(Money amount);
// DD.MM HH:MM of the local time; "—" without a time.
std::string formatDayMonthTime(const std::optional<Instant>& moment);
// DD.MM.YYYY of the instant's own calendar date.
std::string formatDayMonthYear(const Instant& day);

}  // namespace nurv

#pragma once
// The shell handlers that append the next page of the cash shifts and of the
// cash operations (incomes and expenses) of the cash screen, read from the
// entity cache by the cash page loaders. A page read before a reload of the
// cash lists, a point switch or a period change is dropped; every failure
// ends in a notice, never in an error.

#include "cache/lists/cash_list_records.h"
#include "cache/lists/workspace_lists_shell.h"
#include "core/base/instant.h"

#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace nurv {

// The cash page loaders' own position after a page; opaque here.
class CashPageCursorState {
public:
    virtual ~CashPageCursorState() = default;
};
using CashPageCursor = std::shared_ptr<const CashPageCursorState>;

// One row of the cash operation history: an income or an expense.
struct CashHistoryItem {
    std::optional<CashIncomeRecord> income;
    std::optional<CashOperationRecord> expense;
};

struct CashOperationPage {
    std::vector<CashHistoryItem> items;
    bool hasMore = false;
    CashPageCursor nextCursor;
};

struct CashShiftPage {
    std::vector<EmployeeShiftRecord> items;
    bool hasMore = false;
    CashPageCursor nextCursor;
};

// The cash screen's lists and paging state in the shell.
struct CashHistoryState {
    std::optional<CashListBundle> bundle;
    CashPageCursor shiftCursor;
    bool hasMoreShifts = false;
    bool loadingShifts = false;
    CashPageCursor operationCursor;
    bool hasMoreOperations = false;
    bool loadingOperations = false;
    // Raised by every reload of the cash lists, sign-in and sign-out.
    std::int64_t cashListGeneration = 0;
    // The cash period the user asked for last (the page loaders read it);
    // either bound may be open.
    std::optional<Instant> periodStart;
    std::optional<Instant> periodEnd;
    // The period of the data held now.
    std::optional<Instant> appliedStart;
    std::optional<Instant> appliedEnd;
    // Raised by every period request; answers of older requests are dropped.
    std::int64_t cashPeriodGeneration = 0;
    std::map<std::string, RentalPoint> cashPointMap;
    // Today's data of the scoped point and of all points (the point's when
    // the user sees one point only), published by the cash refreshes with
    // the version raised by one each time.
    std::int64_t cashDataVersion = 0;
    std::optional<CashListBundle> today;
    std::optional<CashListBundle> todayAllPoints;
    std::vector<EmployeeShiftRecord> todayShifts;
    bool loadingPeriod = false;
};

class CashHistoryShell : public virtual WorkspaceListsShell {
public:
    virtual CashHistoryState& cashHistory() = 0;
    virtual CashShiftPage fetchCashShiftHistoryPage(const std::optional<Instant>& from,
                                                    const std::optional<Instant>& to,
                                                    const std::optional<RentalPoint>& point,
                                                    const std::map<std::string, RentalPoint>& pointMap,
                                                    const CashPageCursor& cursor) = 0;
    virtual CashOperationPage loadCashOperationHistoryPage(const std::optional<Instant>& from,
                                                           const std::optional<Instant>& to,
                                                           const std::optional<RentalPoint>& point,
                                                           const std::map<std::string, RentalPoint>& pointMap,
                                                           const CashPageCursor& cursor) = 0;
};

void loadMoreCashShifts(CashHistoryShell& shell);
void loadMoreCashOperations(CashHistoryShell& shell);

// Start "|" end as ISO-8601 texts, an open bound written "*".
std::string historyPeriodKey(const std::optional<Instant>& start, const std::optional<Instant>& end);
// True while the cash list generation, the period key and the point key are
// still the shell's.
bool cashPageStillCurrent(CashHistoryShell& shell, std::int64_t generation, const std::string& periodKey,
                          const std::string& pointKey);

// The trimmed local shift id when set; else id "|" point name "|" employee id
// (0 when absent) "|" date "|" start time.
std::string cashShiftHistoryKey(const EmployeeShiftRecord& shift);

std::vector<CashIncomeRecord> pageIncomes(const CashOperationPage& page);
std::vector<CashOperationRecord> pageExpenses(const CashOperationPage& page);
// The bundle's rows first, then the page's rows not shown yet (by their
// local reference, else their id), with totals and expense categories
// computed again; shifts, the current shift and the drawer kept.
CashListBundle mergeCashOperationPage(const CashListBundle& bundle, const CashOperationPage& page);
CashListBundle copyCashListBundleWithShifts(const CashListBundle& bundle, std::vector<EmployeeShiftRecord> shifts);

}  // namespace nurv

#pragma once
// The financial workbook of a period and point: every cached cash operation
// read, classified and marked, then filtered by point and period and summed
// per month (accrual profit and loss, cash flow) and per point.

#include "analytics/workbook/analytics_name_directories.h"
#include "core/base/clock.h"
#include "core/base/json.h"
#include "core/records/financial_workbook_rows.h"

#include <QDate>

#include <functional>
#include <string>
#include <utility>
#include <vector>

namespace nurv {

class LocalDayMemo;
class MainDatabase;

// One row of next_entity_cache (entity_id, payload_json, operation,
// revision, changed_at, business_date) read into a source row, its names
// taken from the directories where the payload has none.
CashWorkbookSourceRow readCashWorkbookSourceRow(const Json& cachedRow, const NameDirectory& userNames,
                                                const NameDirectory& employeeNames, const NameDirectory& pointNames);
CashWorkbookSourceRow readCashWorkbookSourceRow(const Json& cachedRow, const NameDirectory& userNames,
                                                const NameDirectory& employeeNames, const NameDirectory& pointNames,
                                                LocalDayMemo& days);

// The workbook of the days from the earlier to the later date for the point
// (its reference, else its name; both empty: all points). Pure but for the
// clock of generated_at.
FinancialWorkbookData buildFinancialWorkbookData(const QDate& from, const QDate& to,
                                                 const std::vector<CashWorkbookSourceRow>& rows,
                                                 const std::string& pointReference, const std::string& pointName,
                                                 const Clock& clock = Clock::system());
FinancialWorkbookData buildFinancialWorkbookData(const QDate& from, const QDate& to,
                                                 std::vector<CashWorkbookSourceRow> rows,
                                                 const std::string& pointReference, const std::string& pointName,
                                                 const Clock& clock, LocalDayMemo& days);

// Reads the directories and every cached cash operation of the main
// database, judged by the report source generation: when it moved during
// the reads they are repeated once, and when it moved again the load fails
// with AnalyticsCashChangedError. One per window, made by the composition
// root.
class FinancialWorkbookReader {
public:
    // `afterReads` runs after each round of reads, before the generation is
    // read again (tests change the cache there).
    explicit FinancialWorkbookReader(MainDatabase& database, const Clock& clock = Clock::system(),
                                     std::function<void(SqliteDatabase&)> afterReads = {})
        : database_(database), clock_(clock), afterReads_(std::move(afterReads)) {}

    FinancialWorkbookData loadFinancialWorkbookData(const QDate& from, const QDate& to,
                                                    const std::string& pointReference,
                                                    const std::string& pointName) const;

private:
    MainDatabase& database_;
    const Clock& clock_;
    std::function<void(SqliteDatabase&)> afterReads_;
};

}  // namespace nurv

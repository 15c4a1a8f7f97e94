#pragma once
// The one-table analytics PDF: revenue, expenses, profit, rentals, average
// check and repairs for the screen's selection and for each point. The rows
// are made on the interface side from the figures the screen shows; the
// document is laid out in a pool worker with the embedded TrueType font.

#include "cache/lists/report_snapshot.h"
#include "cache/store/rental_point.h"
#include "core/async/async_completion.h"
#include "core/base/json.h"
#include "core/records/financial_workbook_rows.h"

#include <QByteArray>

#include <string>
#include <utility>
#include <vector>

namespace nurv {

class BackgroundWorkerPool;

inline constexpr char kAnalyticsPdfJobKind[] = "analytics-pdf";
inline constexpr char kAnalyticsPdfJobLabel[] = "NURV analytics PDF";

using PointSnapshotList = std::vector<std::pair<RentalPoint, ReportSnapshot>>;

// Header row, the row of the screen's selection (named after its point, "Все
// точки" for all points), then, for all points, the points by profit,
// highest first. With the period's P&L the screen shows its figures in place
// of the snapshots': revenue, expenses (operating and payroll) and profit
// are then the P&L's and the points its point rows; rentals, average check
// and repairs stay the snapshots'.
Json analyticsPdfRows(const PointSnapshotList& comparison, const ReportSnapshot& current,
                      const FinancialWorkbookData* financial = nullptr);

// The money text of every screen (formatRublesExact) of a row's number read
// to the kopeck (exactMoneyOf): "1 499,50 ₽"; "—" for a value that is no
// number or past the bound of money.
std::string analyticsPdfMoneyText(double value);

// The PDF bytes of a payload (`rows`, `periodTitle`, `pointName`,
// `fontBytes`). Throws when the font cannot be read or the rows are not a
// list of lists, and StateError on the event loop's thread: it runs on the
// worker pool only (startAnalyticsPdfJob).
QByteArray buildAnalyticsPdf(const Json& payload);

// The worker job: the PDF bytes as a JSON binary value.
Json analyticsPdfJob(const Json& payload);

// Submits the build at interactive priority under a fresh key: PDF jobs are
// never shared.
Completion<Json> startAnalyticsPdfJob(BackgroundWorkerPool& pool, const QByteArray& fontBytes,
                                      const std::string& periodTitle, const std::string& pointName, Json rows);

}  // namespace nurv

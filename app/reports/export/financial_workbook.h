#pragma once
// The detailed P&L and cash-flow workbook of a period: the data flattened
// into a payload of plain values on the interface side, and the eight
// sheets (summary with control formulas, points, all operations and five
// filtered lists) built from that payload in a pool worker.

#include "core/async/async_completion.h"
#include "core/base/json.h"

#include <QByteArray>
#include <QDate>

#include <optional>
#include <string>
#include <vector>

namespace nurv {

class BackgroundWorkerPool;
struct FinancialWorkbookData;
struct XlsxSheet;

inline constexpr char kFinancialWorkbookJobKind[] = "financial-analytics-xlsx";
inline constexpr char kFinancialWorkbookJobLabel[] = "NURV detailed financial analytics XLSX";

// yyyy-MM-dd with a four-digit year; empty for an invalid date.
std::string workbookDateText(const QDate& date);

// "Доход", "Расход", "Корректировка кассы" or the normalised code.
std::string financialDirectionLabel(const std::string& directionCode);

// The operation maps hold their members in one fixed order, built in place;
// the worker reads each member at that place first and by name otherwise.
Json buildFinancialWorkbookPayload(const FinancialWorkbookData& data);

// The eight sheets of a payload; wrong types read as defaults.
std::vector<XlsxSheet> financialWorkbookSheets(const Json& payload);

// The XLSX bytes of a payload (its `generated_at` is the creation time);
// `now` stamps the archive's entries (the system clock when none).
QByteArray buildFinancialWorkbook(const Json& payload, std::optional<Instant> now = std::nullopt);

// The worker job: the XLSX bytes as a JSON binary value.
Json financialWorkbookJob(const Json& payload);

// The job key: the kind, ":" and the trimmed request key, or the current
// time in microseconds when that is empty.
std::string financialWorkbookJobKey(const std::string& requestKey, const Instant& now);

// Submits the build at interactive priority; requests of the same key share
// one job.
Completion<Json> startFinancialWorkbookJob(BackgroundWorkerPool& pool, Json payload, const std::string& requestKey,
                                           const Instant& now);

// The bytes a finished job gave.
QByteArray workerJobBytes(const Json& result);

}  // namespace nurv

#pragma once
// What the analytics toolbar's two export buttons do: ask where to save,
// build the file in the worker pool, write it only when the bytes are
// complete, and tell the outcome in a 4-second message. Neither action lets
// a failure escape.

#include "core/base/instant.h"
#include "reports/export/analytics_pdf.h"

#include <QByteArray>
#include <QCoroTask>

#include <functional>
#include <optional>
#include <string>

namespace nurv {

class BackgroundWorkerPool;
class Clock;
class SaveFileDialog;

inline constexpr Duration kAnalyticsExportMessageDuration = std::chrono::seconds(4);
inline constexpr char kAnalyticsFontAsset[] = "assets/fonts/Manrope.ttf";

struct AnalyticsExportContext {
    SaveFileDialog* dialog = nullptr;
    // The screen's message area (transient messages at the window's foot).
    std::function<void(const std::string&, Duration)> showMessage;
    // The developer console; standard error when empty.
    std::function<void(const std::string&)> console;
    BackgroundWorkerPool* pool = nullptr;  // none: the shared pool
    const Clock* clock = nullptr;          // none: the system clock
    // The bytes of an application asset; throws when it is missing. Empty:
    // the module's built-in assets.
    std::function<QByteArray(const std::string&)> loadAsset;
};

// The bytes of a built-in asset (":/nurv/" + path); throws when missing.
QByteArray loadBuiltInAsset(const std::string& path);

// "NURV_PnL_CashFlow_" + from + "_" + to + ".xlsx".
std::string financialWorkbookFileName(const FinancialWorkbookData& data);
// from + ":" + to + ":" + the point name as the data holds it.
std::string financialWorkbookRequestKey(const FinancialWorkbookData& data);
// "NURV_analytics_" + DD.MM.YYYY + ".pdf".
std::string analyticsPdfFileName(const Instant& today);

// Writes the bytes to the path, creating or replacing the file, flushed
// before it is moved into place. A target without any write permission is
// refused. Throws on failure.
void writeExportFile(const std::string& path, const QByteArray& bytes);

// "Подробная выгрузка XLSX".
QCoro::Task<void> exportFinancialWorkbook(AnalyticsExportContext context, FinancialWorkbookData data);

// "PDF": the rows of the comparison list and the current snapshot, with the
// period's P&L when the screen shows it (analyticsPdfRows).
QCoro::Task<void> exportAnalyticsPdf(PointSnapshotList comparison, AnalyticsExportContext context,
                                     ReportSnapshot snapshot,
                                     std::optional<FinancialWorkbookData> financial = std::nullopt);

}  // namespace nurv

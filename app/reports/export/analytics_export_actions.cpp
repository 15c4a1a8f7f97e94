/*
 * Exports analytics as an Excel workbook or a PDF. Both coroutines follow one path: ask where to
 * save, prepare the input, run a job on the worker pool, await its bytes, then write the file and
 * show a message. A cancelled dialog ends the export silently, while an exception in these steps
 * goes to the console and becomes a short message. The context can replace the console, clock,
 * pool and asset loader; unset ones fall back to defaults.
 */
#include "reports/export/analytics_export_actions.h"

#include "core/async/background_worker_pool.h"
#include "core/base/clock.h"
#include "core/base/exception_text.h"
#include "core/files/atomic_file.h"
#include "core/platform/save_file_dialog.h"
#include "core/records/financial_workbook_rows.h"
#include "core/text/flexible_date.h"
#include "core/text/redaction.h"
#include "reports/export/financial_workbook.h"

#include <QFile>

#include <cstdio>
#include <exception>
#include <filesystem>
#include <iostream>
#include <stdexcept>

namespace nurv {

namespace {

void printToConsole(const AnalyticsExportContext& context, const std::string& text) {
    if (context.console) {
        context.console(text);
        return;
    }
    std::cerr << text << std::flush;
}

// The failure as the console gets it: prefix, error and a line feed (C++
// exceptions carry no stack trace of their own).
void reportExportFailure(const AnalyticsExportContext& context,
                         const std::function<void(const std::string&, Duration)>& showMessage, const char* prefix,
                         const std::exception_ptr& error, const char* message) {
    // what-for-log: the console is the export's log; it keeps the failure's own text
    printToConsole(context, std::string(prefix) + redactSecretText(exceptionText(error)) + "\n");
    // The person sees only the fixed text, while the error's redacted detail stays in the console.
    // An unset callback is skipped, since calling an empty std::function throws.
    if (showMessage) showMessage(message, kAnalyticsExportMessageDuration);
}

const Clock& clockOf(const AnalyticsExportContext& context) {
    return context.clock != nullptr ? *context.clock : Clock::system();
}

BackgroundWorkerPool& poolOf(const AnalyticsExportContext& context) {
    return context.pool != nullptr ? *context.pool : BackgroundWorkerPool::shared();
}

std::optional<std::string> askPath(const AnalyticsExportContext& context, const std::string& title,
                                   const std::string& name, const std::string& extension) {
    // A missing dialog is a failure, unlike an empty answer, which callers take as a cancelled
    // export. The throw happens inside their try blocks and so reaches the failure message.
    if (context.dialog == nullptr) throw std::runtime_error("no save-file dialog");
    return context.dialog->askSavePath(title, name, extension);
}

}  // namespace

QByteArray loadBuiltInAsset(const std::string& path) {
    QFile file(QStringLiteral(":/nurv/") + QString::fromStdString(path));
    if (!file.open(QIODevice::ReadOnly)) throw std::runtime_error("asset " + path + " is missing");
    QByteArray bytes = file.readAll();
    // An asset that opens but holds nothing is refused too, so callers never receive empty bytes
    // from here.
    if (bytes.isEmpty()) throw std::runtime_error("asset " + path + " is empty");
    return bytes;
}

std::string financialWorkbookFileName(const FinancialWorkbookData& data) {
    return "NURV_PnL_CashFlow_" + workbookDateText(data.date_from) + "_" + workbookDateText(data.date_to) + ".xlsx";
}

std::string financialWorkbookRequestKey(const FinancialWorkbookData& data) {
    // Only the period and point enter the key, so two data sets that differ just in their figures
    // get the same one.
    return workbookDateText(data.date_from) + ":" + workbookDateText(data.date_to) + ":" + data.point_name;
}

std::string analyticsPdfFileName(const Instant& today) {
    return "NURV_analytics_" + formatDateDayMonthYear(today) + ".pdf";
}

void writeExportFile(const std::string& path, const QByteArray& bytes) {
    namespace fs = std::filesystem;
    const fs::path target(path);
    std::error_code code;
    const fs::file_status status = fs::status(target, code);
    // A target that does not exist, or whose status cannot be read, skips these checks and goes
    // straight to the write.
    if (!code && fs::exists(status)) {
        if (fs::is_directory(status)) throw std::runtime_error("the target is a folder: " + path);
        const fs::perms writable = fs::perms::owner_write | fs::perms::group_write | fs::perms::others_write;
        // Refused only when owner, group and others all lack write permission: mode 0444 stops
        // here, 0644 passes.
        if ((status.permissions() & writable) == fs::perms::none)
            throw std::runtime_error("the target file is read-only: " + path);
    }
    // The view carries an explicit length, so zero bytes inside the binary content do not cut the
    // file short.
    writeFileAtomically(target, std::string_view(bytes.constData(), static_cast<std::size_t>(bytes.size())));
}

// Parameters are taken by value because the coroutine outlives the calling expression once it
// suspends; references could dangle after the await.
QCoro::Task<void> exportFinancialWorkbook(AnalyticsExportContext context, FinancialWorkbookData data) {
    const std::function<void(const std::string&, Duration)> showMessage = context.showMessage;
    try {
        const std::optional<std::string> path =
            askPath(context, "Сохранить подробные P&L и Cash Flow", financialWorkbookFileName(data), "xlsx");
        // Leaving here means a cancelled export builds no payload and starts no job.
        if (!path) co_return;
        Json payload = buildFinancialWorkbookPayload(data);
        const std::string requestKey = financialWorkbookRequestKey(data);
        // The clock is read after the dialog returns, so time spent choosing a path does not make
        // the job's moment stale.
        const Instant now = clockOf(context).now();
        Completion<Json> job = startFinancialWorkbookJob(poolOf(context), std::move(payload), requestKey, now);
        const Json result = co_await job;
        // The chosen path is first touched here, once the job has delivered, so a failed job
        // leaves an existing file as it was.
        writeExportFile(*path, workerJobBytes(result));
        if (showMessage) showMessage("Подробная выгрузка сохранена: " + *path, kAnalyticsExportMessageDuration);
    } catch (...) {
        // This has to be a plain call, as co_await is not allowed inside a catch handler.
        reportExportFailure(context, showMessage, "Analytics Excel export failed: ", std::current_exception(),
                            "Не удалось сохранить Excel. Попробуйте ещё раз.");
    }
}

QCoro::Task<void> exportAnalyticsPdf(PointSnapshotList comparison, AnalyticsExportContext context,
                                     ReportSnapshot snapshot, std::optional<FinancialWorkbookData> financial) {
    const std::function<void(const std::string&, Duration)> showMessage = context.showMessage;
    try {
        // Converted to local time so that the file name carries the local calendar day. It is read
        // before the dialog because the suggested name needs it.
        const Instant today = clockOf(context).now().toLocal();
        const std::optional<std::string> path =
            askPath(context, "Сохранить аналитику в PDF", analyticsPdfFileName(today), "pdf");
        if (!path) co_return;
        const QByteArray font =
            context.loadAsset ? context.loadAsset(kAnalyticsFontAsset) : loadBuiltInAsset(kAnalyticsFontAsset);
        // The built-in loader already refuses empty bytes; this covers a loader supplied by the
        // context.
        if (font.isEmpty()) throw std::runtime_error("the font asset is empty");
        // Null tells the row builder there is no financial data. Otherwise the pointer refers to
        // this coroutine's own parameter, which stays alive across the await.
        Json rows = analyticsPdfRows(comparison, snapshot, financial ? &*financial : nullptr);
        // Only an exactly empty name becomes all points; it is not trimmed, so a name of blanks is
        // passed on unchanged.
        const std::string pointName = snapshot.point_name.empty() ? std::string("Все точки") : snapshot.point_name;
        Completion<Json> job =
            startAnalyticsPdfJob(poolOf(context), font, reportPeriodText(snapshot), pointName, std::move(rows));
        const Json result = co_await job;
        writeExportFile(*path, workerJobBytes(result));
        // Reached only after the write has returned without throwing, so success is not announced
        // for a file that failed to save.
        if (showMessage) showMessage("PDF сохранён: " + *path, kAnalyticsExportMessageDuration);
    } catch (...) {
        reportExportFailure(context, showMessage, "Analytics PDF export failed: ", std::current_exception(),
                            "Не удалось сохранить PDF. Попробуйте ещё раз.");
    }
}

}  // namespace nurv

#include "app_analytics_exports.h"

#include "core/base/clock.h"
#include "core/records/financial_workbook_rows.h"
#include "reports/export/analytics_export_actions.h"
#include "ui/dialogs/system_save_file_dialog.h"
#include "ui/status/floating_snack_bar.h"

#include <QPointer>
#include <QWidget>

#include <memory>

namespace nurv {

namespace {

// The context of one analytics export started on the screen: the system
// save dialog over its window and the outcome as a 4-second message at the
// screen's foot.
AnalyticsExportContext analyticsExportContext(QWidget* screen, std::shared_ptr<SaveFileDialog>& dialog) {
    dialog = std::make_shared<SystemSaveFileDialog>(screen ? screen->window() : nullptr);
    AnalyticsExportContext context;
    context.dialog = dialog.get();
    QPointer<QWidget> host(screen);
    context.showMessage = [host](const std::string& text, Duration duration) {
        if (!host.isNull()) showHostMessage(host, Clock::system(), "analytics_export_message", text, duration);
    };
    return context;
}

// Holds the export's dialog until the export has ended.
QCoro::Task<void> exportHolding(std::shared_ptr<SaveFileDialog> dialog, QCoro::Task<void> run) {
    static_cast<void>(dialog);
    co_await std::move(run);
}

}  // namespace

AnalyticsSectionServices analyticsExportServices() {
    AnalyticsSectionServices services;
    services.exportWorkbook = [](QWidget* screen, FinancialWorkbookData data) {
        std::shared_ptr<SaveFileDialog> dialog;
        AnalyticsExportContext context = analyticsExportContext(screen, dialog);
        return exportHolding(dialog, exportFinancialWorkbook(std::move(context), std::move(data)));
    };
    services.exportPdf = [](QWidget* screen, PointSnapshotList points, ReportSnapshot current,
                            std::optional<FinancialWorkbookData> financial) {
        std::shared_ptr<SaveFileDialog> dialog;
        AnalyticsExportContext context = analyticsExportContext(screen, dialog);
        return exportHolding(dialog, exportAnalyticsPdf(std::move(points), std::move(context), std::move(current),
                                                        std::move(financial)));
    };
    return services;
}

}  // namespace nurv

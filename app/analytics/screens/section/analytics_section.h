#pragma once
// The analytics section in the shell: its screen built from the shell's
// state and handlers, refreshed in place when the workspace data change.

#include "cache/lists/report_snapshot.h"
#include "cache/store/rental_point.h"
#include "core/records/financial_workbook_rows.h"

#include <QCoroTask>

#include <functional>
#include <memory>
#include <optional>
#include <utility>
#include <vector>

class QWidget;

namespace nurv {

class AppShellRuntime;
class SectionScreenRegistry;
struct AnalyticsScreenInputs;

// The toolbar's two exports, given the screen they were started on (the
// files are written by the reports subsystem, above this one); empty: the
// button is shown disabled.
struct AnalyticsSectionServices {
    std::function<QCoro::Task<void>(QWidget* screen, FinancialWorkbookData data)> exportWorkbook;
    std::function<QCoro::Task<void>(QWidget* screen, std::vector<std::pair<RentalPoint, ReportSnapshot>> points,
                                    ReportSnapshot current, std::optional<FinancialWorkbookData> financial)>
        exportPdf;
};

// The screen's inputs from the shell's state (the section frame's builder).
AnalyticsScreenInputs analyticsScreenInputs(AppShellRuntime& runtime, QWidget* screen,
                                            const std::shared_ptr<AnalyticsSectionServices>& services);

void registerAnalyticsSectionScreen(SectionScreenRegistry& registry, AnalyticsSectionServices services = {});

}  // namespace nurv

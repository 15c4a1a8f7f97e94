#include "analytics/screens/section/analytics_section.h"

#include "analytics/screens/section/analytics_screen.h"
#include "core/base/text.h"
#include "navigation/frame/section_screen_switch.h"
#include "navigation/workspace/workspace_state.h"
#include "reports/export/analytics_export_actions.h"
#include "shell/frame/section_screen_registry.h"
#include "shell/state/app_shell_runtime.h"
#include "shell/state/workspace_point_switch.h"
#include "ui/dialogs/system_save_file_dialog.h"
#include "ui/status/floating_snack_bar.h"

#include <QPointer>

namespace nurv {

namespace {

std::optional<Instant> localMidnightOf(const std::optional<QDate>& date) {
    if (!date || !date->isValid()) return std::nullopt;
    return Instant::fromLocalFields({date->year(), date->month(), date->day()});
}

std::optional<QDate> calendarDateOf(const std::optional<Instant>& moment) {
    if (!moment) return std::nullopt;
    const CalendarFields f = moment->toLocal().fields();
    return QDate(f.year, f.month, f.day);
}

// Keeps the system dialog alive until the export has ended.
QCoro::Task<void> exportKeeping(std::shared_ptr<SaveFileDialog> dialog, QCoro::Task<void> run) {
    static_cast<void>(dialog);
    co_await std::move(run);
}

// The export outcome as a 4-second message at the foot of the screen. The
// system dialog, when no other is given, is made for this export alone.
AnalyticsExportContext exportContext(AppShellRuntime& runtime, QWidget* screen,
                                     const std::shared_ptr<AnalyticsSectionServices>& services,
                                     std::shared_ptr<SaveFileDialog>& owned) {
    AnalyticsExportContext context;
    SaveFileDialog* dialog = services && services->saveDialog ? services->saveDialog() : nullptr;
    if (!dialog) {
        owned = std::make_shared<SystemSaveFileDialog>(screen ? screen->window() : nullptr);
        dialog = owned.get();
    }
    context.dialog = dialog;
    context.clock = &runtime.state.clock();
    QPointer<QWidget> host(screen);
    Clock* clock = &runtime.state.clock();
    context.showMessage = [host, clock](const std::string& text, Duration duration) {
        if (host.isNull()) return;
        auto* bar = host->findChild<FloatingSnackBar*>(QStringLiteral("analytics_export_message"));
        if (!bar) {
            bar = new FloatingSnackBar(*clock, host);
            bar->setObjectName(QStringLiteral("analytics_export_message"));
        }
        SnackBarMessage message;
        message.key = "analytics_export_message";
        message.text = text;
        message.duration = duration;
        bar->showMessage(message);
    };
    return context;
}

}  // namespace

AnalyticsScreenInputs analyticsScreenInputs(AppShellRuntime& runtime, QWidget* screen,
                                            const std::shared_ptr<AnalyticsSectionServices>& services) {
    AppShellState& shell = runtime.state;
    AnalyticsScreenInputs in;
    // Figures of another point than the selected one are not shown while a
    // reload runs: the screen is as before a first load.
    const std::string selectedName = shell.selectedPoint ? normalizedKey(shell.selectedPoint->name) : std::string();
    if (shell.analyticsCurrentSnapshot && normalizedKey(shell.analyticsCurrentSnapshot->point_name) == selectedName) {
        in.current = shell.analyticsCurrentSnapshot;
        in.previous = shell.analyticsPreviousSnapshot;
        if (shell.analyticsWorkbook) in.financial = *shell.analyticsWorkbook;
        for (const PointComparisonEntry& entry : shell.analyticsPointComparison) {
            in.pointSnapshots.emplace_back(entry.point, entry.snapshot);
        }
        in.notices = shell.analyticsNotice;
        in.periodExpenses = shell.analyticsPeriodExpenses;
    }
    in.from = localMidnightOf(shell.analyticsPeriodFrom);
    in.to = localMidnightOf(shell.analyticsPeriodTo);
    const AnalyticsViewCallbacks& view = shell.analyticsView;
    in.sber = {shell.sberAccounts, shell.sberAccountsBusy, view.startSberBusinessConnection,
               view.refreshSberBusinessAccounts};
    in.tbank = {shell.tbankAccounts, shell.tbankAccountsBusy, view.connectTBusinessAccounts,
                view.refreshTBusinessAccounts};
    in.rentals = shell.lists.workspace.rentalList;
    in.repairs = shell.lists.workspace.repairs;
    in.inventory = shell.lists.workspace.bikes;
    in.clients = shell.lists.clients;
    const ShellPointScope scope = shell.pointScope();
    in.points = pointsInUserScope(scope);
    in.allPointsAllowed = userHasAllPointsAccess(scope);
    in.selectedPoint = shell.selectedPoint;
    in.busy = shell.busy || shell.analyticsLoading;
    in.paymentMethods = catalogGlobals().paymentMethods;
    AppShellState* state = &shell;
    in.pointChanged = [state](std::optional<RentalPoint> point) {
        static_cast<void>(switchWorkspacePoint(state, std::move(point)));
    };
    in.refresh = view.reload;
    if (view.periodChanged) {
        const auto changed = view.periodChanged;
        in.periodChanged = [changed](std::optional<Instant> from, std::optional<Instant> to) {
            changed(calendarDateOf(from), calendarDateOf(to));
        };
    }
    AppShellRuntime* owner = &runtime;
    QPointer<QWidget> host(screen);
    std::shared_ptr<AnalyticsSectionServices> held = services;
    in.exportWorkbook = [owner, host, held](FinancialWorkbookData data) {
        std::shared_ptr<SaveFileDialog> owned;
        AnalyticsExportContext context = exportContext(*owner, host.data(), held, owned);
        return exportKeeping(owned, exportFinancialWorkbook(std::move(context), std::move(data)));
    };
    in.exportPdf = [owner, host, held](PointSnapshotList points, ReportSnapshot snapshot) {
        std::shared_ptr<SaveFileDialog> owned;
        AnalyticsExportContext context = exportContext(*owner, host.data(), held, owned);
        return exportKeeping(owned, exportAnalyticsPdf(std::move(points), std::move(context), std::move(snapshot)));
    };
    return in;
}

void registerAnalyticsSectionScreen(SectionScreenRegistry& registry, AnalyticsSectionServices services) {
    auto held = std::make_shared<AnalyticsSectionServices>(std::move(services));
    registry.add(AppSection::analytics, [held](AppShellRuntime& runtime) -> SectionScreenBuilder {
        AppShellRuntime* owner = &runtime;
        return [owner, held](const WindowsSectionFrame&) -> QWidget* {
            auto* screen = new AnalyticsScreen(AnalyticsScreenInputs{}, owner->state.clock());
            screen->setInputs(analyticsScreenInputs(*owner, screen, held));
            const QPointer<AnalyticsScreen> shown(screen);
            setSectionScreenRefresh(screen, [shown, owner, held] {
                if (!shown.isNull()) shown->setInputs(analyticsScreenInputs(*owner, shown.data(), held));
            });
            return screen;
        };
    });
}

}  // namespace nurv

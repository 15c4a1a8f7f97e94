/*
 * Copies the shell's analytics state into the screen's inputs and registers the builder that
 * creates the screen for a runtime. A live record, shared by the builder, the refresh handler and
 * the wrapped redraw handler of the shell, remembers the screen and the state it last showed. New
 * inputs arrive by two paths: the section frame's refresh refills them without comparing, while a
 * shell redraw refills them only when the remembered state differs. Handlers placed in the inputs
 * lead from the toolbar back to the shell. Some hold plain pointers to the runtime or its state,
 * so the runtime must outlive the screen.
 */
#include "analytics/screens/section/analytics_section.h"

#include "analytics/screens/section/analytics_screen.h"
#include "core/base/text.h"
#include "core/words/payment_method_catalog.h"
#include "navigation/frame/section_screen_switch.h"
#include "navigation/workspace/workspace_state.h"
#include "shell/frame/section_screen_registry.h"
#include "shell/state/app_shell_runtime.h"
#include "shell/state/workspace_periods.h"

#include <QPointer>

namespace nurv {

namespace {

std::optional<Instant> localMidnightOf(const std::optional<QDate>& date) {
    // An invalid QDate counts as no date, which leaves that side of the period open.
    if (!date || !date->isValid()) return std::nullopt;
    return Instant::fromLocalFields({date->year(), date->month(), date->day()});
}

// The moment goes to local time before its fields are read, because the day can differ: 22:30 UTC
// on the 3rd is already the 4th at UTC+3.
std::optional<QDate> calendarDateOf(const std::optional<Instant>& moment) {
    if (!moment) return std::nullopt;
    const CalendarFields f = moment->toLocal().fields();
    return QDate(f.year, f.month, f.day);
}

}  // namespace

AnalyticsScreenInputs analyticsScreenInputs(AppShellRuntime& runtime, QWidget* screen,
                                            const std::shared_ptr<AnalyticsSectionServices>& services) {
    AppShellState& shell = runtime.state;
    AnalyticsScreenInputs in;
    // Figures of another point than the selected one are not shown while a
    // reload runs: the screen is as before a first load.
    const std::optional<RentalPoint> reportPoint = shell.analyticsPoint();
    const std::string selectedName = reportPoint ? normalizedKey(reportPoint->name) : std::string();
    in.rentals = shell.lists.workspace.rentalList;
    in.repairs = shell.lists.workspace.repairs;
    // On a mismatch the figures, notice and expenses stay empty, while rentals and repairs keep
    // the workspace lists set above. Both names go through normalizedKey, so they must be compared
    // in that form.
    if (shell.analyticsCurrentSnapshot && normalizedKey(shell.analyticsCurrentSnapshot->point_name) == selectedName) {
        in.current = shell.analyticsCurrentSnapshot;
        in.previous = shell.analyticsPreviousSnapshot;
        if (shell.analyticsWorkbook) in.financial = *shell.analyticsWorkbook;
        for (const PointComparisonEntry& entry : shell.analyticsPointComparison) {
            in.pointSnapshots.emplace_back(entry.point, entry.snapshot);
        }
        in.notices = shell.analyticsNotice;
        in.periodExpenses = shell.analyticsPeriodExpenses;
        // The workspace lists hold only the loaded pages of closed rentals
        // and repairs: the loaded period's own rows stand in for them.
        if (shell.analyticsPeriodRows) {
            in.rentals = shell.analyticsPeriodRows->rentals;
            in.repairs = shell.analyticsPeriodRows->repairs;
        }
    }
    in.from = localMidnightOf(shell.analyticsPeriodFrom);
    in.to = localMidnightOf(shell.analyticsPeriodTo);
    const AnalyticsViewCallbacks& view = shell.analyticsView;
    in.sber = {shell.sberAccounts, shell.sberAccountsBusy, view.connectSberBusiness, view.refreshSberAccounts};
    in.tbank = {shell.tbankAccounts, shell.tbankAccountsBusy, view.connectTbankBusiness, view.refreshTbankAccounts};
    in.inventory = shell.lists.workspace.bikes;
    in.clients = shell.lists.clients;
    const ShellPointScope scope = shell.pointScope();
    in.points = pointsInUserScope(scope);
    in.allPointsAllowed = userHasAllPointsAccess(scope);
    in.selectedPoint = reportPoint;
    in.busy = shell.busy || shell.analyticsLoading;
    in.paymentMethods = currentPaymentMethodCatalog();
    AppShellState* state = &shell;
    // The report's point is its own: the window keeps its working point.
    in.pointChanged = [state](std::optional<RentalPoint> point) { setAnalyticsPoint(*state, std::move(point)); };
    in.refresh = view.reload;
    // The screen speaks in moments and the shell in calendar dates, so the wrapper converts back
    // what localMidnightOf produced. Without a shell handler the input stays empty; wrapping an
    // empty function would only move the failure to the call.
    if (view.periodChanged) {
        const auto changed = view.periodChanged;
        in.periodChanged = [changed](std::optional<Instant> from, std::optional<Instant> to) {
            changed(calendarDateOf(from), calendarDateOf(to));
        };
    }
    // An export can be started from a handler that outlives the widget. QPointer turns null when
    // the widget is destroyed, so the exporter then gets null instead of a dangling pointer.
    QPointer<QWidget> host(screen);
    if (services && services->exportWorkbook) {
        const auto exporter = services->exportWorkbook;
        in.exportWorkbook = [exporter, host](FinancialWorkbookData data) {
            return exporter(host.data(), std::move(data));
        };
    }
    if (services && services->exportPdf) {
        const auto exporter = services->exportPdf;
        in.exportPdf = [exporter, host](std::vector<std::pair<RentalPoint, ReportSnapshot>> points,
                                        ReportSnapshot snapshot, std::optional<FinancialWorkbookData> financial) {
            return exporter(host.data(), std::move(points), std::move(snapshot), std::move(financial));
        };
    }
    return in;
}

namespace {

// What the screen shows of the shell's analytics fields, to tell whether a
// redraw of the shell brought anything new for it.
struct AnalyticsShownState {
    bool loading = false;
    bool busy = false;
    std::optional<ReportSnapshot> current;
    std::optional<ReportSnapshot> previous;
    // Held for its address only: two states are compared by which workbook object they saw, and
    // the pointer is not dereferenced here. The same goes for periodRows.
    const FinancialWorkbookData* workbook = nullptr;
    std::vector<ReportSnapshot> points;
    std::string notice;
    std::size_t expenses = 0;
    const AnalyticsPeriodRows* periodRows = nullptr;
    std::optional<QDate> from;
    std::optional<QDate> to;
    std::optional<std::int64_t> point;
    std::optional<BankAccountsState> sber;
    std::optional<BankAccountsState> tbank;
    bool sberBusy = false;
    bool tbankBusy = false;
    // Compares member by member, so a field added here must also be filled in shownStateOf, or its
    // changes go unnoticed.
    bool operator==(const AnalyticsShownState&) const = default;
};

AnalyticsShownState shownStateOf(const AppShellState& shell) {
    AnalyticsShownState s;
    s.loading = shell.analyticsLoading;
    s.busy = shell.busy;
    s.current = shell.analyticsCurrentSnapshot;
    s.previous = shell.analyticsPreviousSnapshot;
    s.workbook = shell.analyticsWorkbook.get();
    for (const PointComparisonEntry& entry : shell.analyticsPointComparison) s.points.push_back(entry.snapshot);
    s.notice = shell.analyticsNotice;
    s.expenses = shell.analyticsPeriodExpenses.size();
    s.periodRows = shell.analyticsPeriodRows.get();
    s.from = shell.analyticsPeriodFrom;
    s.to = shell.analyticsPeriodTo;
    if (const std::optional<RentalPoint> point = shell.analyticsPoint()) s.point = point->id;
    s.sber = shell.sberAccounts;
    s.tbank = shell.tbankAccounts;
    s.sberBusy = shell.sberAccountsBusy;
    s.tbankBusy = shell.tbankAccountsBusy;
    return s;
}

// The shown screen of one shell. The section frame rebuilds a kept screen
// only when the workspace lists change; the analytics figures, period and
// bank states change apart from them, so every redraw of the shell checks
// whether they moved and gives the screen fresh inputs then.
struct LiveAnalyticsScreen {
    // Turns null when the widget is deleted elsewhere; the record does not own the screen.
    QPointer<AnalyticsScreen> screen;
    AnalyticsShownState shown;
    bool watching = false;
};

void refreshWhenMoved(AppShellRuntime& runtime, LiveAnalyticsScreen& live,
                      const std::shared_ptr<AnalyticsSectionServices>& services) {
    if (live.screen.isNull()) return;
    AnalyticsShownState now = shownStateOf(runtime.state);
    if (now == live.shown) return;
    // Stored before setInputs runs, so a redraw requested from inside it compares against the new
    // state and does not start another refresh.
    live.shown = std::move(now);
    live.screen->setInputs(analyticsScreenInputs(runtime, live.screen.data(), services));
}

void watchShellRedraws(AppShellRuntime& runtime, const std::shared_ptr<LiveAnalyticsScreen>& live,
                       const std::shared_ptr<AnalyticsSectionServices>& services) {
    // One wrapper serves all later screens of this record, since it reads live->screen afresh.
    // Wrapping again for a rebuilt screen would stack another check on each redraw.
    if (live->watching) return;
    live->watching = true;
    AppShellState& shell = runtime.state;
    // The earlier handler is copied before it is replaced; the new one calls this copy and so does
    // not call itself.
    auto redraw = shell.requestRebuild;
    AppShellRuntime* owner = &runtime;
    // A weak reference keeps the shell's handler from prolonging the record's life; once the
    // record is gone the wrapper only passes redraws on.
    std::weak_ptr<LiveAnalyticsScreen> weak = live;
    shell.requestRebuild = [redraw, owner, weak, services](const std::function<void()>& change) {
        if (redraw) {
            redraw(change);
        } else {
            // With no earlier handler the change itself must still be applied.
            change();
        }
        // Checked after the change has been handed on, so that the comparison can see what it
        // altered.
        if (const std::shared_ptr<LiveAnalyticsScreen> held = weak.lock()) refreshWhenMoved(*owner, *held, services);
    };
}

}  // namespace

void registerAnalyticsSectionScreen(SectionScreenRegistry& registry, AnalyticsSectionServices services) {
    auto held = std::make_shared<AnalyticsSectionServices>(std::move(services));
    // The outer function runs per runtime and makes one live record; the inner one runs per screen
    // built and points that record at the newest screen. The services are held once and shared by
    // both.
    registry.add(AppSection::analytics, [held](AppShellRuntime& runtime) -> SectionScreenBuilder {
        AppShellRuntime* owner = &runtime;
        auto live = std::make_shared<LiveAnalyticsScreen>();
        return [owner, held, live](const WindowsSectionFrame&) -> QWidget* {
            // Created with empty inputs first, because the export handlers need the screen's own
            // pointer. It has no parent here, so the caller takes over the returned widget.
            auto* screen = new AnalyticsScreen(AnalyticsScreenInputs{}, owner->state.clock());
            screen->setInputs(analyticsScreenInputs(*owner, screen, held));
            live->screen = screen;
            // Remembered at once, so the next shell redraw does not refill a screen that is
            // already up to date.
            live->shown = shownStateOf(owner->state);
            watchShellRedraws(*owner, live, held);
            const QPointer<AnalyticsScreen> shown(screen);
            // No comparison is made here: the workspace lists, inventory and clients are not part
            // of the shown state, so an equal state does not mean equal inputs. The remembered
            // state is renewed too, which spares a second refill on the next redraw.
            setSectionScreenRefresh(screen, [shown, owner, held, live] {
                if (shown.isNull()) return;
                live->shown = shownStateOf(owner->state);
                shown->setInputs(analyticsScreenInputs(*owner, shown.data(), held));
            });
            return screen;
        };
    });
}

}  // namespace nurv

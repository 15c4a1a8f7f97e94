// «Аналитика» on the shell screen: a super-administrator opens it from the
// sidebar (the placeholder gone), the week preset brings the P&L blocks,
// all points without a P&L period the point comparison with its drill-down,
// "Обновить счета" of СберБизнес asks the fake server and leaves the answer
// in the main database, the two exports write files that pdftotext and
// openpyxl read, and the chosen period is kept in the preferences and
// comes back after signing out and in.

#include "analytics/screens/analytics_section_wiring.h"
#include "analytics/screens/panels/bank_accounts_panel.h"
#include "analytics/screens/panels/point_comparison_panel.h"
#include "analytics/screens/report_snapshot_wiring.h"
#include "analytics/screens/section/analytics_screen.h"
#include "analytics/screens/section/analytics_section.h"
#include "analytics/tasks/worker_tasks.h"
#include "analytics/workers/persistent_worker_client.h"
#include "cash/shifts/screens/cash_shift_wiring.h"
#include "core/platform/save_file_dialog.h"
#include "core/text/money_format.h"
#include "navigation/next_frame/main_window_frame.h"
#include "reports/export/analytics_export_actions.h"
#include "shell/state/section_opening.h"
#include "ui/dialogs/action_dialog.h"
#include "ui/exports/async_export_button.h"

#include "staff_window_fixture.h"
#include "support/settle_task.h"
#include "support/sqlite3_cli.h"
#include "support/temp_dir.h"

#include <QAbstractButton>
#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QProcess>
#include <QPushButton>
#include <QRegularExpression>
#include <QScrollBar>
#include <QTableWidget>
#include <QTest>
#include <QToolButton>

#include <cmath>
#include <filesystem>

namespace nurv::testing {
namespace {

// The same ids tie the whole fixture together: seed() writes the points and the employee under
// them, SetUp() routes a cash drawer for each point, and buildBossShell() receives the boss and
// the centre point. A changed id therefore has to stay one constant, or the rows and the server's
// answers stop matching.
constexpr const char* kCentre = "7c2e0000-0000-4000-8000-0000000000a1";
constexpr const char* kRiver = "7c2e0000-0000-4000-8000-0000000000a2";
constexpr const char* kBoss = "7c2e0000-0000-4000-8000-0000000000a3";

// Stands in for the save dialog, so an export runs without a person. It always answers with a path
// and never with nullopt, so the cancelled branch of an export is not exercised here. The proposed
// name is kept as it comes, which lets the tests check the exporter's file names simply by waiting
// for them in the folder.
class FolderSaveDialog final : public SaveFileDialog {
public:
    std::filesystem::path folder;
    std::optional<std::string> askSavePath(const std::string&, const std::string& proposedName,
                                           const std::string&) override {
        return (folder / proposedName).string();
    }
};

// The server's drawer of a point (the report reads it for the current figures).
Json serverDrawer(const char* point) {
    // A drawer with no open shift, whose current amount equals its opening amount, so the server's
    // side adds no cash movement of its own to what seed() puts in the cache.
    return Json{{"state",
                 {{"point_id", point},
                  {"initialized", true},
                  {"opening_amount", 3000},
                  {"reset_at", nullptr},
                  {"initialized_at", "2025-12-01T08:00:00.000Z"}}},
                {"current_amount", 3000},
                {"drawer_version", 7},
                {"drawer_hash", std::string(64, 'd')},
                {"observed_at", "2025-12-31T20:00:00.000Z"},
                {"open_shift_id", nullptr},
                {"open_shift_revision", nullptr}};
}

Json bankAnswer() {
    // One account is enough: its display number is the text the first test later looks for in the
    // cached answer, so the two have to change together.
    return Json{{"connected", true},
                {"stale", false},
                {"last_updated_at", "2026-01-01T09:05:00"},
                {"accounts", Json::array({Json{{"display_number", "…4417"},
                                               {"name", "Расчётный счёт"},
                                               {"closing_balance", Json{{"amount", 1284500}}},
                                               {"credit_turnover", Json{{"amount", 86200}}},
                                               {"debit_turnover", Json{{"amount", 31400}}}}})}};
}

class AnalyticsWindowTest : public StaffWindowTest {
protected:
    void SetUp() override {
        AppShellViewTest::SetUp();
        // The process id keeps test processes running at the same time out of each other's files.
        // Tests within one process share the name, which is why TearDown() removes the folder: the
        // exports are awaited by the existence of a file, and a leftover one would end such a wait
        // at once.
        folder = std::filesystem::temp_directory_path() / ("nurv-analytics-window-" + std::to_string(::getpid()));
        std::filesystem::create_directories(folder);
        saveDialog.folder = folder;
        // The exports as the entry wires them, with the folder's dialog and
        // the messages kept.
        AnalyticsSectionServices services;
        // The context is built when the button is pressed, not here. It points at the fixture's
        // dialog and clock, so the fixture has to outlive the screens that hold these callbacks.
        services.exportWorkbook = [this](QWidget*, FinancialWorkbookData data) {
            return exportFinancialWorkbook(exportContext(), std::move(data));
        };
        services.exportPdf = [this](QWidget*, PointSnapshotList points, ReportSnapshot current,
                                    std::optional<FinancialWorkbookData> financial) {
            return exportAnalyticsPdf(std::move(points), exportContext(), std::move(current), std::move(financial));
        };
        // The services are captured by value, because the local variable ends with SetUp() while
        // the registration callback may be kept. The shell has to be built before the lines below,
        // which reach the runtime and the state through the view.
        buildBossShell(
            [services](SectionScreenRegistry& registry) { registerAnalyticsSectionScreen(registry, services); }, kBoss,
            kCentre, "7");
        AppShellRuntime& runtime = view->runtime();
        // The lines kept here are what describe() filters when a wait runs out, so a failed load
        // shows its own log next to the state flags.
        view->state().session.appendDebugLog = [this](const std::string& line) { log.push_back(line); };
        const std::shared_ptr<CashShiftShellServices> cash = installCashShiftServices(runtime, view.get());
        // The callback holds its own shared pointer to the cash services, so they stay alive as
        // long as it does. The worker is passed as a bare pointer and remains owned by the
        // fixture, which makes the order in TearDown() matter.
        installReportSnapshots(
            runtime, [cash] { return cash->sources(); }, worker.get());
        AnalyticsSectionPlatform platform;
        // The platform is cut off from the desktop: no browser is opened and the clipboard stays
        // untouched. Only the preferences are real, fetched through a callback at the time of use,
        // since the first test reads back what the section stored there.
        platform.openExternalUrl = [](const std::string&) { return false; };
        platform.copyToClipboard = [](const std::string&) {};
        platform.preferences = [this] { return preferences.get(); };
        analytics = installAnalyticsSectionLoading(runtime, std::move(platform));
        // Both hooks lead to the same wiring object. The first only starts the load, the second
        // hands back the result of the awaited variant to the point switch. They read the member
        // when called, so it has to be set before either of them runs.
        runtime.state.sectionHooks.loadAnalyticsSection = [this] { analytics->loadAnalyticsSection(); };
        runtime.state.pointSwitch.loadAnalyticsSection = [this] { return analytics->loadAnalyticsSectionAwaited(); };
        // The two banks answer differently on purpose of coverage: one is connected with an
        // account, the other says it is not connected. The forced refresh in the first test asks
        // for this same path with a query added and expects success.
        server.route("GET", "/api/sber/accounts", FakeResponse::json(200, bankAnswer()));
        server.route("GET", "/api/tbank/accounts", FakeResponse::json(200, Json{{"connected", false}}));
        // Both points need a drawer, not just the boss's own, because the tests also load the
        // report for all points.
        for (const char* point : {kCentre, kRiver})
            server.route("GET", std::string("/api/cash/drawer/") + point, FakeResponse::json(200, serverDrawer(point)));
        server.route("POST", "/api/sync/push", FakeResponse::json(200, Json{{"applied", Json::array()}}));
    }
    void TearDown() override {
        // The worker goes first, while the view and its report service still stand, and the
        // pending events are then run so that the failures of unfinished requests are delivered
        // before the base class takes the shell down.
        worker.reset();
        spinPending();
        StaffWindowTest::TearDown();
        std::error_code ignored;
        // The overload with an error code does not throw when the folder cannot be removed, so
        // cleaning up cannot turn a passed test into a failed one.
        std::filesystem::remove_all(folder, ignored);
    }
    // The smallest data on which the two points differ: the centre has only an income of 1500, the
    // river point only an expense of 400. Both operations fall into the week of 26.12.2025 to
    // 01.01.2026 and neither on 01.01.2026 itself, the single day the section opens with.
    void seed() {
        EntityCacheStore& cache = view->runtime().services.entityCache.get();
        cache.runEntityCacheTransaction([&](SqliteDatabase& db) {
            // The payload is taken by value and given its id here, so the id inside the JSON and
            // the id of the cache row cannot differ. All rows go through the one transaction
            // around it.
            const auto put = [&](const char* type, const std::string& id, Json payload) {
                payload["id"] = id;
                cache.upsertEntityCacheRow(db, std::nullopt, id, type, payload, 1, "upsert");
            };
            put("rental_points", kCentre, {{"name", "Центральная"}});
            put("rental_points", kRiver, {{"name", "Набережная"}});
            put("employees", kBoss, {{"name", "Егоров Павел"}, {"point_id", kCentre}});
            put("bikes", "7c2e0000-0000-4000-8000-0000000000b1",
                {{"name", "Stels Navigator 500"},
                 {"point_id", kCentre},
                 {"status", "free"},
                 {"category", "Городские"}});
            put("bikes", "7c2e0000-0000-4000-8000-0000000000b2",
                {{"name", "Forward 27,5"}, {"point_id", kRiver}, {"status", "free"}, {"category", "Горные"}});
            put("cash_operations", "7c2e0000-0000-4000-8000-0000000000c1",
                {{"type", "income"},
                 {"category", "Прокат"},
                 {"amount", 1500},
                 {"payment_method", "cash"},
                 {"point_id", kCentre},
                 {"operation_at", "2025-12-31T10:00:00Z"}});
            put("cash_operations", "7c2e0000-0000-4000-8000-0000000000c2",
                {{"type", "expense"},
                 {"category", "Хозтовары"},
                 {"amount", 400},
                 {"payment_method", "cash"},
                 {"point_id", kRiver},
                 {"operation_at", "2025-12-30T10:00:00Z"}});
        });
    }
    AnalyticsExportContext exportContext() {
        AnalyticsExportContext context;
        context.dialog = &saveDialog;
        context.clock = &clock;
        context.showMessage = [this](const std::string& text, Duration) { messages.push_back(text); };
        return context;
    }
    // An ASSERT leaves only the function it stands in. With a null widget this records a fatal
    // failure and returns, but the caller goes on unless it checks for that itself. The press is a
    // real mouse event at the widget's centre, so a disabled button does not react to it; callers
    // wait for an enabled one first.
    static void click(QWidget* widget) {
        ASSERT_NE(widget, nullptr);
        QTest::mouseClick(widget, Qt::LeftButton, Qt::NoModifier, widget->rect().center());
    }
    // While the shell rebuilds, a replaced screen can still be among the frame's children, so the
    // visible one is chosen instead of the first. Null is an ordinary answer before sign-in and
    // during a rebuild, which is why it is asked again inside the waits.
    AnalyticsScreen* screen() const {
        MainWindowFrame* frame = view->workspaceFrame();
        if (frame == nullptr) return nullptr;
        for (AnalyticsScreen* found : frame->findChildren<AnalyticsScreen*>(QStringLiteral("analytics_screen")))
            if (found->isVisible()) return found;
        return nullptr;
    }
    // Looks up a visible child by object name and type on the current screen. The pointer is good
    // only until the next rebuild: use it at once, or find it again on each turn of a wait.
    template <typename T = QWidget>
    T* inScreen(const QString& name) const {
        AnalyticsScreen* s = screen();
        if (!s) return nullptr;
        for (T* found : s->findChildren<T*>(name))
            if (found->isVisible()) return found;
        return nullptr;
    }
    // Says that figures are present and nothing is running, not that they belong to the latest
    // choice: a snapshot from before can satisfy it. After a change of period or point the tests
    // therefore pair it with a condition that only the new state meets, such as the workbook being
    // there or gone.
    bool loaded() const {
        const AppShellState& shell = view->state();
        return !shell.analyticsLoading && !shell.busy && shell.analyticsCurrentSnapshot.has_value();
    }
    void openAnalytics() {
        QWidget* group = nullptr;
        ASSERT_TRUE(
            runUntil([&] { return (group = shown<QWidget>(QStringLiteral("nurv3-nav-grp_reports"))) != nullptr; }));
        // The section's tab is waited for only after its group has been pressed, and each lookup
        // is repeated because the sidebar may not be shown yet.
        click(group);
        QWidget* tab = nullptr;
        ASSERT_TRUE(
            runUntil([&] { return (tab = shown<QWidget>(QStringLiteral("nurv3-screen-analytics"))) != nullptr; }));
        // The tab by keyboard: focused, then the space bar.
        tab->setFocus(Qt::TabFocusReason);
        QTest::keyClick(tab, Qt::Key_Space);
        ASSERT_TRUE(runUntil([&] { return screen() != nullptr; })) << view->state().statusMessage();
        EXPECT_EQ(shown<QWidget>(QStringLiteral("section_placeholder_analytics")), nullptr);
        // The opening loads the figures; «Обновить» loads them again.
        ASSERT_TRUE(runUntil([&] { return loaded(); })) << describe();
        // The counter is noted before the press, so that a reload can be told from the load that
        // opened the section. Each turn tests the counter first and presses only if it has not
        // moved. A press lost to a rebuild is thus repeated, and returning false sends the result
        // to the next turn's test.
        const std::int64_t opened = view->state().analyticsLoadGeneration;
        ASSERT_TRUE(runUntil([&] {
            if (view->state().analyticsLoadGeneration > opened) return true;
            QPushButton* refresh = inScreen<QPushButton>(QStringLiteral("analytics_refresh"));
            if (refresh && refresh->isEnabled()) click(refresh);
            return false;
        }));
        // A higher counter is not taken as the end of the load, so completion is awaited
        // separately before the status line is read.
        ASSERT_TRUE(runUntil([&] { return loaded(); })) << describe();
        // With no start date the status line shows the one day alone, here the test clock's today,
        // followed by the boss's point. The label is found anew each turn because a rebuild
        // replaces it.
        EXPECT_TRUE(runUntil([&] {
            QLabel* status = inScreen<QLabel>(QStringLiteral("analytics_status"));
            return status && status->text() == QStringLiteral("Период: 01.01.2026 · Центральная");
        }));
    }
    // At the host's width: the toolbar's controls lie within the screen,
    // none over another (the title included) nor over the workspace title,
    // and no horizontal scroll bar shows on the toolbar (nor, when `whole`,
    // anywhere on the screen).
    void expectToolbarFits(int width, bool whole) {
        host->resize(width, host->height());
        // One pass of the event loop may not be enough: a resize can post layout requests whose
        // handling posts more. The geometry is read only after several passes.
        for (int turn = 0; turn < 3; ++turn) spinPending();
        AnalyticsScreen* s = screen();
        ASSERT_NE(s, nullptr);
        // The controls have different parents, so their own coordinates cannot be compared. Global
        // rectangles put the screen, the toolbar's controls and the workspace title on one plane.
        const auto global = [](const QWidget* w) { return QRect(w->mapToGlobal(QPoint(0, 0)), w->size()); };
        const QRect area = global(s);
        std::vector<std::pair<const char*, QRect>> controls;
        for (const char* name : {"analytics_toolbar_title", "analytics_point_picker", "analytics_category_picker",
                                 "analytics_period_chips", "analytics_period_presets", "analytics_refresh",
                                 "analytics_export_xlsx", "analytics_export_pdf"}) {
            QWidget* control = inScreen(QString::fromLatin1(name));
            ASSERT_NE(control, nullptr) << width << " " << name;
            controls.emplace_back(name, global(control));
        }
        QWidget* workspaceTitle = shown<QWidget>(QStringLiteral("nurv3-title"));
        // Each pair is compared once, since the inner loop starts after the outer index: eight
        // controls give 28 pairs. QRect::intersects needs a shared pixel, so controls that merely
        // touch pass.
        for (std::size_t i = 0; i < controls.size(); ++i) {
            const auto& [name, rect] = controls[i];
            EXPECT_TRUE(area.contains(rect)) << width << " " << name << " leaves the screen";
            if (workspaceTitle) {
                EXPECT_FALSE(rect.intersects(global(workspaceTitle))) << width << " " << name;
            }
            for (std::size_t j = i + 1; j < controls.size(); ++j)
                EXPECT_FALSE(rect.intersects(controls[j].second)) << width << " " << name << " / " << controls[j].first;
        }
        QWidget* toolbar = inScreen(QStringLiteral("analytics_toolbar"));
        ASSERT_NE(toolbar, nullptr);
        for (QScrollBar* bar : (whole ? static_cast<QWidget*>(s) : toolbar)->findChildren<QScrollBar*>()) {
            if (bar->orientation() == Qt::Horizontal) {
                EXPECT_FALSE(bar->isVisible()) << width << " " << bar->objectName().toStdString();
            }
        }
    }
    std::string describe() const {
        const AppShellState& shell = view->state();
        // The flags are printed as 0 or 1. The text is streamed into assertions, which evaluate it
        // only on failure, so passing runs do not pay for walking the log.
        std::string text = shell.statusMessage() + " loading=" + std::to_string(shell.analyticsLoading) +
                           " busy=" + std::to_string(shell.busy) +
                           " snapshot=" + std::to_string(shell.analyticsCurrentSnapshot.has_value()) +
                           " notice=" + shell.analyticsNotice;
        for (const std::string& line : log)
            if (line.find("analytic") != std::string::npos || line.find("error") != std::string::npos)
                text += "\n" + line;
        return text;
    }
    // The boss's sign-in again by keyboard after a sign-out.
    void typeBossCredentials() {
        auto* login = view->loginWindow()->findChild<QLineEdit*>(QStringLiteral("login-window-login"));
        auto* password = view->loginWindow()->findChild<QLineEdit*>(QStringLiteral("login-window-password"));
        ASSERT_NE(login, nullptr);
        // The fields are emptied first because keyClicks adds to what is there; a login still
        // filled in from the earlier session would otherwise become a doubled one.
        login->clear();
        password->clear();
        QTest::keyClicks(login, QStringLiteral("boss"));
        QTest::keyClicks(password, QStringLiteral("secret"));
        // The flag is still true from the first sign-in. It is cleared before Return is pressed,
        // so the wait below can end only through the new sign-in's sync and not on the old value.
        sync.learned = false;
        QTest::keyClick(password, Qt::Key_Return);
        ASSERT_TRUE(runUntil([this] { return sync.learned && view->workspaceFrame() != nullptr; }))
            << view->state().statusMessage();
        ASSERT_TRUE(runUntil([this] { return !view->state().busy; })) << view->state().statusMessage();
    }
    // «Неделя» from the presets (found again while the screen rebuilds).
    void chooseWeek(const QDate& today) {
        // The week counts today, so it starts six days earlier: for 01.01.2026 that is 26.12.2025,
        // seven days in all. The state is tested before each press, so nothing is pressed once the
        // choice took. The wait ends when the period is set, not when its figures are in; callers
        // wait for those themselves.
        ASSERT_TRUE(runUntil([&] {
            if (view->state().analyticsPeriodFrom == today.addDays(-6)) return true;
            QWidget* presets = inScreen(QStringLiteral("analytics_period_presets"));
            QPushButton* week = presets ? presets->findChild<QPushButton*>(QStringLiteral("segment-1")) : nullptr;
            if (week && week->isEnabled() && !view->state().busy) click(week);
            return false;
        }));
    }
    // «Все точки» in the point picker (found again while the screen rebuilds).
    // The window keeps its working point: the report's choice is its own.
    void chooseAllPoints() {
        // A copy, not a reference, so the comparison at the end is with the point as it was before
        // the picker was used.
        const std::optional<RentalPoint> working = view->state().selectedPoint;
        ASSERT_TRUE(working.has_value());
        ASSERT_TRUE(runUntil([&] {
            if (!view->state().analyticsPoint()) return true;
            auto* picker = inScreen<QComboBox>(QStringLiteral("analytics_point_picker"));
            if (!picker || !picker->isEnabled() || view->state().busy) return false;
            // findText gives -1 while the rebuilt picker has not been filled yet; the turn is then
            // given up and the next one tries again.
            const int all = picker->findText(QStringLiteral("Все точки"));
            if (all < 0) return false;
            // Setting the index from code does not emit activated(), which Qt keeps for a choice
            // made by the user. The signal is sent by hand so that the screen reacts as it would
            // to a person, and the next turn checks whether the choice reached the state.
            picker->setCurrentIndex(all);
            emit picker->activated(all);
            return false;
        }));
        ASSERT_TRUE(view->state().selectedPoint.has_value());
        EXPECT_EQ(view->state().selectedPoint->id, working->id);
    }
    // The status line's period and point, as the PDF's subtitle has them.
    std::string shownPeriodAndPoint() const {
        const auto* status = inScreen<QLabel>(QStringLiteral("analytics_status"));
        if (status == nullptr) {
            ADD_FAILURE() << "the status line is not shown";
            return {};
        }
        // Only the leading word is cut off: "Период: 01.01.2026 · Центральная" becomes "01.01.2026
        // · Центральная". The length is taken from the QString, so it counts characters and not
        // UTF-8 bytes.
        return status->text().mid(QStringLiteral("Период: ").size()).toStdString();
    }
    // «PDF» pressed: the subtitle and the table's data rows of the written
    // file's text layer, each row's cells in order (two or more blanks apart).
    std::pair<std::string, std::vector<QStringList>> exportedPdf() {
        const std::filesystem::path document = folder / "NURV_analytics_01.01.2026.pdf";
        // The name carries the day and not the chosen period, so repeated exports in one test
        // share it. Without removing the earlier file the wait below would end at once and the
        // previous export would be read.
        std::filesystem::remove(document);
        // The bank lists load beside the report and rebuild the screen when they arrive; the
        // button is looked up after they have settled, so the press reaches a widget that stays.
        EXPECT_TRUE(runUntil([&] {
            return !view->state().busy && !view->state().sberAccountsBusy && !view->state().tbankAccountsBusy;
        }));
        click(inScreen<AsyncExportButton>(QStringLiteral("analytics_export_pdf")));
        EXPECT_TRUE(runUntil([&] { return std::filesystem::exists(document); }));
        // The -layout option keeps the columns apart by runs of blanks, which the row splitting
        // below depends on. The last argument sends the text to standard output instead of a file.
        const QString text = QString::fromStdString(
            run(QStringLiteral("pdftotext"),
                {QStringLiteral("-layout"), QString::fromStdString(document.string()), QStringLiteral("-")}));
        std::pair<std::string, std::vector<QStringList>> read;
        for (QString line : text.split(QLatin1Char('\n'))) {
            // Non-breaking spaces become plain ones before the split, so a single one inside an
            // amount stays within its cell while two or more blanks in a row separate cells.
            line.replace(QChar(0x00A0), QLatin1Char(' '));
            const QStringList cells = line.trimmed().split(QRegularExpression(QStringLiteral("\\s{2,}")));
            // The title line is set aside because the subtitle is recognised only by its " · ".
            // The first other line that has one wins, and later ones do not overwrite it.
            const bool title = line.startsWith(QStringLiteral("NURV"));
            if (!title && line.contains(QStringLiteral(" · ")) && read.first.empty())
                read.first = line.trimmed().toStdString();
            // A data row is known by its seven cells; the table's header has seven too and is left
            // out by its first word. Cells with a rouble sign lose their blanks, the rest are kept
            // as read, so callers have to prepare the screen's text in the same way.
            if (cells.size() == 7 && cells[0] != QStringLiteral("Точка")) {
                QStringList compared;
                for (const QString& cell : cells)
                    compared << (cell.contains(QStringLiteral("₽")) ? asPdfMoney(cell) : cell);
                read.second.push_back(compared);
            }
        }
        return read;
    }
    // The screen's money text as the PDF's text layer is compared: the same
    // text without its blanks, which poppler gives as spaces or not at all.
    static QString asPdfMoney(QString shown) { return shown.remove(QChar(0x00A0)).remove(QLatin1Char(' ')); }
    // "-1 500,50 ₽" as -150050 kopecks.
    static std::int64_t pdfKopecks(QString text) {
        text.remove(QChar(0x00A0)).remove(QLatin1Char(' ')).remove(QStringLiteral("₽"));
        return std::llround(text.replace(QLatin1Char(','), QLatin1Char('.')).toDouble() * 100);
    }
    // The cards share one object name and are told apart by their "block" property. The screen has
    // to be there when this is called; an unknown block gives an empty string, which then shows up
    // as a difference in the comparison.
    QString kpiValue(const char* block) const {
        for (QWidget* card : screen()->findChildren<QWidget*>(QStringLiteral("analytics_kpi_card")))
            if (card->property("block").toString() == QLatin1String(block))
                return card->findChild<QLabel*>(QStringLiteral("analytics_kpi_value"))->text();
        return {};
    }
    // A P&L table row (the tiles or a point row) as the PDF's label,
    // revenue, expenses (operating and payroll) and profit.
    static QStringList pnlAsPdf(const QString& label, const QString& revenue, const QString& operating,
                                const QString& payroll, const QString& profit) {
        // The screen shows operating expenses and payroll apart while the PDF has one expense
        // column. They are added as whole kopecks and formatted again: "0 ₽" and "300 ₽" are
        // summed as 0 + 30000. The result has four cells, matching the first four of a PDF row.
        return {label, asPdfMoney(revenue),
                asPdfMoney(QString::fromStdString(
                    formatRublesExact(Money::fromKopecks(pdfKopecks(operating) + pdfKopecks(payroll))))),
                asPdfMoney(profit)};
    }
    std::string run(const QString& program, const QStringList& arguments) {
        QProcess process;
        // A program that cannot start, runs over a minute or exits with an error does not fail the
        // test here. Its error text comes back behind "failed: " instead, so the caller's check on
        // the output fails and prints the cause.
        process.start(program, arguments);
        if (!process.waitForFinished(60000) || process.exitCode() != 0)
            return "failed: " + process.readAllStandardError().toStdString();
        return process.readAllStandardOutput().toStdString();
    }

    // Ended before the shell goes, so that its unfinished requests fail into
    // a report service that still exists.
    std::unique_ptr<PersistentWorkerClient> worker =
        std::make_unique<PersistentWorkerClient>("test-analytics-window", dispatchWorkerTask);
    std::shared_ptr<AnalyticsSectionWiring> analytics;
    FolderSaveDialog saveDialog;
    std::vector<std::string> messages;
    std::filesystem::path folder;
};

TEST_F(AnalyticsWindowTest, FromTheSidebarToTheFiguresTheBanksTheFilesAndBack) {
    // The cache is filled from a callback handed to the sign-in. A fatal failure inside the helper
    // does not stop this test by itself, hence the check that follows.
    signInBoss([this] { seed(); });
    if (HasFatalFailure()) return;
    ASSERT_NO_FATAL_FAILURE(openAnalytics());

    // «Неделя»: the P&L blocks.
    const QDate today(2026, 1, 1);
    // The screen is rebuilt whenever the shell changes (the bank lists load
    // beside it): the segment is found again until the press took.
    ASSERT_NO_FATAL_FAILURE(chooseWeek(today));
    // A workbook in the state is the sign that the period has a P&L; loaded() alone could still be
    // true for the single day shown before. The state changes ahead of the widgets, so the
    // overview block is awaited on its own.
    ASSERT_TRUE(runUntil([&] { return loaded() && view->state().analyticsWorkbook != nullptr; })) << describe();
    ASSERT_TRUE(runUntil([&] { return inScreen(QStringLiteral("analytics_financial_overview")) != nullptr; }));
    EXPECT_EQ(view->state().analyticsPeriodFrom, today.addDays(-6));
    EXPECT_EQ(view->state().analyticsPeriodTo, today);
    saveShots(QStringLiteral("analytics_window_pnl"));
    // The toolbar at this width and at the narrowest window: in lines, never
    // over itself or the titles, never scrolled sideways.
    ASSERT_NO_FATAL_FAILURE(expectToolbarFits(1500, true));
    // At the narrow width only the toolbar is held to having no sideways scrolling; the rest of
    // the screen may have it. The window is widened again afterwards, so the later steps run on
    // the wide layout.
    ASSERT_NO_FATAL_FAILURE(expectToolbarFits(900, false));
    saveShots(QStringLiteral("analytics_window_pnl_narrow"));
    ASSERT_NO_FATAL_FAILURE(expectToolbarFits(1500, true));

    // The two exports.
    ASSERT_TRUE(runUntil(
        [&] { return !view->state().busy && !view->state().sberAccountsBusy && !view->state().tbankAccountsBusy; }));
    AsyncExportButton* xlsx = inScreen<AsyncExportButton>(QStringLiteral("analytics_export_xlsx"));
    ASSERT_NE(xlsx, nullptr);
    click(xlsx);
    // The workbook's name holds both ends of the period, so waiting for exactly this file also
    // checks that the week reached the export. The PDF's name below holds only the day.
    const std::filesystem::path workbook = folder / "NURV_PnL_CashFlow_2025-12-26_2026-01-01.xlsx";
    ASSERT_TRUE(runUntil([&] { return std::filesystem::exists(workbook); }));
    const std::string sheets =
        run(QStringLiteral("/usr/bin/python3"),
            {QStringLiteral("-c"),
             QStringLiteral("import openpyxl,sys; print(len(openpyxl.load_workbook(sys.argv[1]).sheetnames))"),
             QString::fromStdString(workbook.string())});
    // The sheets are counted by openpyxl, which has to open and parse the file first, so a damaged
    // workbook fails here too. The newline is the one that Python's print adds.
    EXPECT_EQ(sheets, "8\n");
    AsyncExportButton* pdf = inScreen<AsyncExportButton>(QStringLiteral("analytics_export_pdf"));
    ASSERT_NE(pdf, nullptr);
    click(pdf);
    const std::filesystem::path document = folder / "NURV_analytics_01.01.2026.pdf";
    ASSERT_TRUE(runUntil([&] { return std::filesystem::exists(document); }));
    const std::string text =
        run(QStringLiteral("pdftotext"), {QString::fromStdString(document.string()), QStringLiteral("-")});
    // The header carries the period's dates as the status line shows them.
    EXPECT_NE(text.find(shownPeriodAndPoint()), std::string::npos) << text;
    // The header must not have the bare word directly before the separator, where the dates
    // belong.
    EXPECT_EQ(text.find("Период · "), std::string::npos) << text;

    // «Обновить счета» of СберБизнес: the forced GET and the cached answer.
    BankAccountsPanel* sber = nullptr;
    // The panel is found anew on every turn, since a rebuild replaces it, and pressed right after
    // the turn that found its button enabled.
    ASSERT_TRUE(runUntil([&] {
        sber = inScreen<BankAccountsPanel>(QStringLiteral("sber_accounts"));
        return sber != nullptr && sber->refreshButton() != nullptr && sber->refreshButton()->isEnabled();
    }));
    click(sber->refreshButton());
    // Both conditions are needed: the idle flag alone is also true before the request has gone
    // out, and the recorded request alone does not show that the answer was handled.
    ASSERT_TRUE(runUntil([&] {
        for (const RecordedRequest& request : server.requests())
            if (request.target == "/api/sber/accounts?refresh=true") return !view->state().sberAccountsBusy;
        return false;
    }));
    EXPECT_EQ(view->state().statusMessage(), "Счета СберБизнес обновлены");
    // The value is read from the database file through a separate connection, so it is found only
    // if the answer was really stored there and not merely held in memory.
    const std::vector<std::string> cached =
        sqlite3Lines(*database->filePath(), "SELECT value FROM app_meta WHERE key = 'sber_accounts_cache_v1'");
    ASSERT_EQ(cached.size(), 1u);
    EXPECT_NE(cached[0].find("…4417"), std::string::npos);

    // All points on a period without a P&L: the point comparison and its drill-down.
    view->state().analyticsView.periodChanged(std::nullopt, today);
    ASSERT_TRUE(runUntil([&] { return loaded() && view->state().analyticsWorkbook == nullptr; }));
    ASSERT_NO_FATAL_FAILURE(chooseAllPoints());
    PointComparisonPanel* comparison = nullptr;
    ASSERT_TRUE(runUntil([&] {
        return loaded() && (comparison = inScreen<PointComparisonPanel>(QStringLiteral("point_comparison"))) != nullptr;
    })) << describe()
        << " points=" << view->state().analyticsPointComparison.size() << " name="
        << (view->state().analyticsCurrentSnapshot ? view->state().analyticsCurrentSnapshot->point_name : "-")
        << " selected=" << view->state().selectedPoint.has_value() << " screen=" << (screen() != nullptr)
        << " in.points=" << (screen() ? screen()->inputs().pointSnapshots.size() : 0)
        << " in.current=" << (screen() ? screen()->inputs().current.has_value() : false)
        << " in.fin=" << (screen() ? screen()->inputs().financial.has_value() : false)
        << " in.sel=" << (screen() ? screen()->inputs().selectedPoint.has_value() : false);
    QTableWidget* table = comparison->table();
    ASSERT_GE(table->rowCount(), 2);
    // The text is copied before the press: the item belongs to the table, which a rebuild may
    // replace while the dialog is open. Row 0 holds all points together, so row 1 is the first
    // single point, and column 1 is its revenue.
    const QString revenue = table->item(1, 1)->text();
    // Table cells are not widgets. The press goes to the viewport, in whose coordinates
    // visualItemRect gives the cell's place.
    QTest::mouseClick(table->viewport(), Qt::LeftButton, Qt::NoModifier,
                      table->visualItemRect(table->item(1, 1)).center());
    ActionDialog* dialog = nullptr;
    ASSERT_TRUE(runUntil([&] {
        // The drill-down is a window of its own and not a child of the screen, so inScreen() would
        // not find it.
        for (QWidget* top : QApplication::topLevelWidgets())
            if (auto* d = qobject_cast<ActionDialog*>(top); d && d->isVisible()) dialog = d;
        return dialog != nullptr;
    }));
    EXPECT_TRUE(dialog->windowTitle().endsWith(QStringLiteral(" · выручка")));
    dialog->findChild<QPushButton*>(QStringLiteral("analytics_drilldown_close"))->click();
    saveShots(QStringLiteral("analytics_window_all_points"));
    EXPECT_FALSE(revenue.isEmpty());

    // The period is kept in the UI preferences as yyyy-MM-dd.
    view->state().analyticsView.periodChanged(QDate(2025, 12, 31), QDate(2025, 12, 20));
    ASSERT_TRUE(runUntil([&] { return loaded(); }));
    EXPECT_EQ(view->state().analyticsPeriodFrom, QDate(2025, 12, 20));
    EXPECT_EQ(preferences->readListFilterValue("analytics.date.from").value_or(""), "2025-12-20");
    EXPECT_EQ(preferences->readListFilterValue("analytics.date.to").value_or(""), "2025-12-31");

    // Signed out and in as the same user: the section shows that period again.
    settleOnClock(clock, view->runtime().session.signOut());
    ASSERT_TRUE(runUntil([&] { return view->loginWindow() != nullptr && view->loginWindow()->isVisible(); }));
    ASSERT_NO_FATAL_FAILURE(typeBossCredentials());
    // Checked before the section is opened again, so the period has to come back with the sign-in
    // itself and must not have been overwritten by the default day.
    EXPECT_EQ(preferences->readListFilterValue("analytics.date.from").value_or(""), "2025-12-20");
    EXPECT_EQ(preferences->readListFilterValue("analytics.date.to").value_or(""), "2025-12-31");
    EXPECT_EQ(view->state().analyticsPeriodFrom, QDate(2025, 12, 20));
    EXPECT_EQ(view->state().analyticsPeriodTo, QDate(2025, 12, 31));
    static_cast<void>(openSection(&view->state(), AppSection::analytics));
    ASSERT_TRUE(runUntil([&] { return screen() != nullptr && loaded(); })) << describe();
    ASSERT_TRUE(runUntil([&] { return inScreen<QPushButton>(QStringLiteral("period-from")) != nullptr; }));
    EXPECT_EQ(inScreen<QPushButton>(QStringLiteral("period-from"))->text(), QStringLiteral("20.12.2025"));
    EXPECT_EQ(inScreen<QPushButton>(QStringLiteral("period-to"))->text(), QStringLiteral("31.12.2025"));
    EXPECT_EQ(view->state().analyticsPeriodFrom, QDate(2025, 12, 20));
}

// The PDF holds what the screen shows for the same state: with the P&L the
// P&L's figures (not the snapshot's incomes, which also count an owner's
// contribution), the chosen point's name on its row; without it the point
// comparison's rows.
TEST_F(AnalyticsWindowTest, ThePdfHoldsTheFiguresTheScreenShows) {
    // The extra rows make the two sources of figures disagree: the centre's incomes add up to 1500
    // + 2600 = 4100, but the owner's contribution of 2600 is no revenue, so the P&L has 1500. A
    // PDF filled from the snapshot would therefore be noticed. The payroll row gives the expense
    // column a second part to add.
    signInBoss([this] {
        seed();
        EntityCacheStore& cache = view->runtime().services.entityCache.get();
        cache.runEntityCacheTransaction([&](SqliteDatabase& db) {
            const auto put = [&](const std::string& id, Json payload) {
                payload["id"] = id;
                payload["payment_method"] = "cash";
                payload["point_id"] = kCentre;
                payload["operation_at"] = "2025-12-31T12:00:00Z";
                cache.upsertEntityCacheRow(db, std::nullopt, id, "cash_operations", payload, 1, "upsert");
            };
            put("7c2e0000-0000-4000-8000-0000000000c3",
                {{"type", "income"}, {"category", "Внесение собственных средств"}, {"amount", 2600}});
            put("7c2e0000-0000-4000-8000-0000000000c4",
                {{"type", "expense"}, {"category", "Зарплата"}, {"amount", 300}});
        });
    });
    if (HasFatalFailure()) return;
    ASSERT_NO_FATAL_FAILURE(openAnalytics());
    const QDate today(2026, 1, 1);
    ASSERT_NO_FATAL_FAILURE(chooseWeek(today));
    ASSERT_TRUE(runUntil([&] { return loaded() && view->state().analyticsWorkbook != nullptr; })) << describe();
    ASSERT_TRUE(runUntil([&] { return inScreen(QStringLiteral("analytics_financial_overview")) != nullptr; }));

    // One point with the P&L: its row holds the tiles' figures.
    const QStringList tiles =
        pnlAsPdf(QStringLiteral("Центральная"), kpiValue("revenue"), kpiValue("operating_expense"), kpiValue("payroll"),
                 kpiValue("operating_profit"));
    // Pins the tile itself to 1500, so the comparison with the PDF cannot pass with both sides
    // showing the same wrong figure.
    EXPECT_EQ(tiles[1], QStringLiteral("1500₽"));
    const std::string onePointShown = shownPeriodAndPoint();
    EXPECT_NE(onePointShown.find(" · Центральная"), std::string::npos) << onePointShown;
    const auto [onePointTitle, onePoint] = exportedPdf();
    EXPECT_EQ(onePointTitle, onePointShown);
    ASSERT_EQ(onePoint.size(), 1u);
    // Only the label, revenue, expenses and profit are compared, since the tiles give no
    // counterpart for the row's other three cells.
    EXPECT_EQ(onePoint[0].mid(0, 4), tiles);

    // All points with the P&L: the tiles' totals, then each point as the
    // P&L's point table shows it.
    ASSERT_NO_FATAL_FAILURE(chooseAllPoints());
    QTableWidget* points = nullptr;
    ASSERT_TRUE(runUntil([&] {
        // The rebuilt screen's widgets are shown on a later turn than they are
        // made: its status line is waited for until it is shown.
        return loaded() && !view->state().analyticsPoint() && screen() != nullptr &&
               (points = screen()->findChild<QTableWidget*>(QStringLiteral("analytics_point_table"))) != nullptr &&
               inScreen<QLabel>(QStringLiteral("analytics_status")) != nullptr;
    })) << describe();
    std::vector<QStringList> shown = {pnlAsPdf(QStringLiteral("Все точки"), kpiValue("revenue"),
                                               kpiValue("operating_expense"), kpiValue("payroll"),
                                               kpiValue("operating_profit"))};
    std::vector<QStringList> pointRows;
    for (int r = 0; r < points->rowCount(); ++r) {
        const auto cell = [&](int c) { return points->item(r, c)->text(); };
        pointRows.push_back(pnlAsPdf(cell(0), cell(1), cell(2), cell(3), cell(4)));
    }
    // The PDF lists the points by falling profit, cell 3, so the screen's rows are put in that
    // order before comparing. The sort goes by kopecks, because as text "900₽" would stand above
    // "1200₽". Points with equal profit keep the order of the screen's table.
    std::stable_sort(pointRows.begin(), pointRows.end(),
                     [](const QStringList& a, const QStringList& b) { return pdfKopecks(a[3]) > pdfKopecks(b[3]); });
    shown.insert(shown.end(), pointRows.begin(), pointRows.end());
    const std::string allShown = shownPeriodAndPoint();
    EXPECT_NE(allShown.find(" · Все точки"), std::string::npos) << allShown;
    const auto [allTitle, all] = exportedPdf();
    EXPECT_EQ(allTitle, allShown);
    ASSERT_EQ(all.size(), shown.size());
    // Compared row by row with the index printed, so a failure names the row; the sizes were
    // asserted equal above, which keeps the index within both lists.
    for (std::size_t r = 0; r < all.size(); ++r) EXPECT_EQ(all[r].mid(0, 4), shown[r]) << r;

    // All points without a P&L: the point comparison's rows, cell by cell.
    view->state().analyticsView.periodChanged(std::nullopt, today);
    PointComparisonPanel* comparison = nullptr;
    ASSERT_TRUE(runUntil([&] {
        return loaded() && view->state().analyticsWorkbook == nullptr &&
               (comparison = inScreen<PointComparisonPanel>(QStringLiteral("point_comparison"))) != nullptr;
    })) << describe();
    QTableWidget* table = comparison->table();
    std::vector<QStringList> compared;
    for (int r = 0; r < table->rowCount(); ++r) {
        QStringList row;
        for (int c = 0; c < 7; ++c) {
            const QString text = table->item(r, c)->text();
            // Columns 1, 2, 3 and 5 hold money and lose their blanks as exportedPdf() does for
            // cells with a rouble sign. The other columns are compared exactly as shown.
            row.push_back(c == 1 || c == 2 || c == 3 || c == 5 ? asPdfMoney(text) : text);
        }
        compared.push_back(row);
    }
    ASSERT_EQ(compared.size(), 3u);  // all points, then each
    const std::string comparedShown = shownPeriodAndPoint();
    const auto [comparedTitle, pdfRows] = exportedPdf();
    // Here all seven cells count, not the first four, because the comparison table on the screen
    // has the same columns as the PDF.
    EXPECT_EQ(pdfRows, compared);
    EXPECT_EQ(comparedTitle, comparedShown);
}

}  // namespace
}  // namespace nurv::testing

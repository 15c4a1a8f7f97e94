// The evening report run and the period recalculation over a real shell
// runtime: the bounded sync (done, slow, failed), one run for two presses,
// a request that went stale, the clipboard's two outcomes, a failing
// report; and the recalculation's guard, swap, today's report, the stored
// period and its failures.

#include "reports/screens/evening/evening_report_run.h"

#include "cache/lists/report_cache_refresh.h"
#include "core/database/ui_preference_store.h"
#include "core/errors/state_refusal_text.h"
#include "reports/evening/evening_report_text.h"
#include "reports/screens/period/report_period_recalculation.h"
#include "reports/screens/reports_screen.h"
#include "shell/state/app_shell_runtime.h"
#include "shell/state/partner_point_summary.h"

#include "recording_report_clipboard.h"
#include "services_fixture.h"
#include "support/async_test.h"
#include "support/settle_task.h"
#include "ui/ui_screenshots.h"

#include <QLabel>
#include <QPushButton>
#include <QTest>

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <memory>
#include <string>
#include <vector>

namespace nurv::testing {
namespace evening_report_run_test {

// The gate is taken by value, so the coroutine frame holds its own handle. Setting the fixture's
// gate still wakes the waiter, and the fixture may put a new gate in place for the next run.
QCoro::Task<void> awaitGate(Completion<void> gate) { co_await gate; }

// Runs the report code over a real shell runtime with its outer edges scripted: the clock is set
// by hand, the sync waits on a gate, the drawer's report is made up here, and the clipboard,
// snacks and log lines are recorded. Tests steer it through syncGate, syncFailure, drawerFailure
// and clipboard.refuse, then read the report cache, the status and the call counters.
class EveningReportRunTest : public AppShellServicesTest {
protected:
    void SetUp() override {
        // The base goes first: the lines below use its clock, its database and the services that
        // inputs() returns.
        AppShellServicesTest::SetUp();
        // Monday 2 June 2025, 12:00 in Moscow.
        clock.setNow(*Instant::parseIso8601("2025-06-02T09:00:00Z"));
        runtime = std::make_unique<AppShellRuntime>(clock);
        runtime->state.session.appendDebugLog = [this](const std::string& line) { log.push_back(line); };
        AppShellRuntimeInputs in;
        in.services = inputs();
        in.services.runServices = nullptr;
        in.services.actorUserId = nullptr;
        settleOnClock(clock, runtime->initialize(std::move(in)));
        // A run does nothing while the view is not mounted, so without this line no test would
        // reach the sync or the drawer.
        runtime->state.setMounted(true);
        preferences = std::make_unique<UiPreferenceStore>(*database);
        preferences->bindPreferenceUser(std::string("7"));
        runtime->session.preferences = preferences.get();
        context.runtime = runtime.get();
        context.clipboard = &clipboard;
        context.showSnack = [this](const std::string& text) { snacks.push_back(text); };
        context.syncBeforeReport = [this] { return syncStub(); };
        // Both the evening run and the period recalculation get their report through this hook,
        // which is why drawerCalls counts the builds of either.
        runtime->state.sectionHooks.currentReportDrawer = [this] { return drawer(); };
    }
    void TearDown() override {
        // The order matters: requests still in flight are ended while the runtime they use exists,
        // the session's raw pointer to the preferences is cleared, and the runtime goes before the
        // base takes down what it was built on.
        endRequestsInFlight();
        runtime->session.preferences = nullptr;
        runtime.reset();
        AppShellServicesTest::TearDown();
    }

    // Counts the call before anything can go wrong, so a refused sync is counted too. A failure is
    // thrown at once, without waiting for the gate; otherwise the sync lasts until the gate is
    // set.
    QCoro::Task<void> syncStub() {
        ++syncCalls;
        if (syncFailure) throw std::runtime_error("sync refused");
        co_await awaitGate(syncGate);
    }
    // The report of the shell's period, titled by its start.
    QCoro::Task<ReportSnapshot> drawer() {
        // Counted before the failure check, so a refused report also moves the number on.
        ++drawerCalls;
        if (!drawerFailure.empty()) throw StateError(drawerFailure);
        const ReportCacheState& cache = runtime->lists.reportCache();
        ReportSnapshot report;
        // The day is taken in local time: Moscow's midnight of 2 June is 21:00 UTC on 1 June, and
        // a UTC text would name the day before.
        report.period_title =
            cache.periodFrom ? "с " + cache.periodFrom->toLocal().toIso8601().substr(0, 10) : "всё время";
        // The income tells which build a report came from: 1000 for the first call, 2000 for the
        // second.
        report.income_total = Money::fromRoubles(1000.0 * drawerCalls);
        co_return report;
    }
    ReportCacheState& cache() { return runtime->lists.reportCache(); }
    std::string status() const { return runtime->state.statusMessage(); }
    // Matches the start of a line, so a test can leave out whatever follows the part it names.
    bool logged(const std::string& start) const {
        return std::any_of(log.begin(), log.end(), [&](const std::string& line) { return line.rfind(start, 0) == 0; });
    }

    std::unique_ptr<AppShellRuntime> runtime;
    std::unique_ptr<UiPreferenceStore> preferences;
    ReportsSectionContext context;
    RecordingReportClipboard clipboard;
    // Unset at the start, so a sync hangs until the test sets it. Once set it stays set, and later
    // syncs pass straight through.
    Completion<void> syncGate;
    bool syncFailure = false;
    std::string drawerFailure;
    int syncCalls = 0;
    int drawerCalls = 0;
    std::vector<std::string> log;
    std::vector<std::string> snacks;
};

TEST_F(EveningReportRunTest, AFinishedSyncGivesTodaysReportOnTheClipboard) {
    // Set before the run starts, so the sync ends without using any of its waiting time.
    syncGate.setValue();
    // Raised by hand so that the false expected below proves the run cleared it.
    cache().todayReportStale = true;
    settleOnClock(clock, runEveningReportOnce(&context));
    const std::string done = "Вечерний отчёт за с 2025-06-02 сформирован и скопирован";
    EXPECT_EQ(status(), done);
    EXPECT_EQ(snacks, std::vector<std::string>{done});
    ASSERT_TRUE(cache().periodReport);
    ASSERT_EQ(clipboard.texts.size(), 1u);
    // The expected text is built from the cached report, which ties the clipboard to the very
    // report the screen shows.
    EXPECT_EQ(clipboard.texts[0], buildEveningReportText(*cache().periodReport, clock));
    EXPECT_EQ(cache().todayEveningReport, cache().periodReport);
    EXPECT_FALSE(cache().todayReportStale);
    // A one-day period has the same start and end, the midnight that opens the day, not the
    // midnight after it.
    EXPECT_EQ(cache().periodFrom, startOfToday(clock));
    EXPECT_EQ(cache().periodTo, startOfToday(clock));
    EXPECT_EQ(runtime->state.selectedSection, AppSection::reports);
    EXPECT_EQ(syncCalls, 1);
    // The run's period is not stored as the user's choice.
    EXPECT_FALSE(preferences->readListFilterValue("reports.date.from"));
}

TEST_F(EveningReportRunTest, ASlowSyncGivesTheReportAfterThreeSecondsAndRefreshesItLater) {
    // The run is started and left waiting, not settled, because the test has to move the clock
    // while the sync is still open.
    StartedTask<void> run(runEveningReportOnce(&context));
    spinPending();
    EXPECT_EQ(status(), kEveningReportStartedText);
    // 2900 ms is just short of the three-second wait: the run must still be pending and the drawer
    // untouched. The next 100 ms bring it to exactly 3000 and release it.
    clock.advance(std::chrono::milliseconds(2900));
    spinPending();
    EXPECT_FALSE(run.done());
    EXPECT_EQ(drawerCalls, 0);
    clock.advance(std::chrono::milliseconds(100));
    ASSERT_TRUE(spinUntil([&] { return run.done(); }));
    EXPECT_EQ(status(), "Вечерний отчёт за с 2025-06-02 сформирован и скопирован");
    EXPECT_TRUE(logged("evening_report sync continues in background after timeout"));
    ASSERT_EQ(clipboard.texts.size(), 1u);
    // Kept to compare with the clipboard after the later rebuild, which must not write a second
    // text over what the person may already have pasted from.
    const std::string copied = clipboard.texts[0];

    // Seven seconds later the sync ends: the report is built again, the
    // clipboard keeps the first text.
    clock.advance(std::chrono::seconds(7));
    syncGate.setValue();
    ASSERT_TRUE(spinUntil([&] { return status() == kEveningReportBackgroundText; })) << status();
    // One build at the timeout and one after the late sync, so the cached income moves from 1000
    // to 2000 in both the period's and today's report.
    EXPECT_EQ(drawerCalls, 2);
    EXPECT_EQ(cache().periodReport->income_total.roubles(), 2000.0);
    EXPECT_EQ(cache().todayEveningReport->income_total.roubles(), 2000.0);
    EXPECT_EQ(clipboard.texts, std::vector<std::string>{copied});
}

TEST_F(EveningReportRunTest, TwoPressesWhileSyncingMakeOneRun) {
    StartedTask<void> first(runEveningReportOnce(&context));
    // The second press finds the first run in flight and waits for it instead of starting a sync
    // of its own; both tasks end together once the gate opens.
    StartedTask<void> second(runEveningReportOnce(&context));
    spinPending();
    EXPECT_TRUE(context.eveningReportInFlight.inFlight());
    EXPECT_EQ(syncCalls, 1);
    syncGate.setValue();
    ASSERT_TRUE(spinUntil([&] { return first.done() && second.done(); }));
    EXPECT_EQ(drawerCalls, 1);
    EXPECT_EQ(clipboard.texts.size(), 1u);
    // The in-flight mark has to be gone after the run, or the next press would join a run that is
    // already over.
    EXPECT_FALSE(context.eveningReportInFlight.inFlight());
    // The next press starts a new run.
    settleOnClock(clock, runEveningReportOnce(&context));
    // The gate is still set from the first run, so this one gets through its sync without waiting.
    EXPECT_EQ(syncCalls, 2);
}

TEST_F(EveningReportRunTest, ARequestThatWentStaleEndsSilently) {
    StartedTask<void> run(runEveningReportOnce(&context));
    spinPending();
    // Another report load started while the run waited for the sync.
    ++cache().reportLoadGeneration;
    // The sync ends well, yet the run must notice that the load generation is no longer the one it
    // started with and stop before building, storing or copying anything.
    syncGate.setValue();
    ASSERT_TRUE(spinUntil([&] { return run.done(); }));
    EXPECT_EQ(drawerCalls, 0);
    EXPECT_FALSE(cache().periodReport);
    EXPECT_TRUE(clipboard.texts.empty());
    EXPECT_TRUE(snacks.empty());
    // Today's report was not built, so the flag that asks for a fresh one must stay up.
    EXPECT_TRUE(cache().todayReportStale);
}

TEST_F(EveningReportRunTest, OutcomesOfTheClipboardTheSyncAndTheReport) {
    struct Case {
        const char* name;
        bool refuseClipboard;
        bool failSync;
        // Empty lets the report be built; otherwise it is the message of the StateError the drawer
        // throws.
        std::string drawerFailure;
        std::string status;
        std::string logLine;
    };
    // A refused clipboard or a failed sync still ends in a report, with the trouble told in the
    // status or just in the log. A failing drawer is what ends the run without one.
    const std::vector<Case> table = {
        {"clipboard refused", true, false, "", "Вечерний отчёт за с 2025-06-02 сформирован. Буфер обмена недоступен",
         "evening_report clipboard skipped: clipboard is owned by another program"},
        {"sync failed", false, true, "", "Вечерний отчёт за с 2025-06-02 сформирован и скопирован",
         "evening_report sync skipped: sync refused"},
        {"report failed", false, false, "Нет данных кэша", "Не удалось сформировать вечерний отчёт: Нет данных кэша",
         "evening_report failed: Нет данных кэша\n"},
        // The program's own English refusal: a Russian sentence, the text in the log.
        {"english refusal", false, false, "drawer page cursor is stale",
         "Не удалось сформировать вечерний отчёт: " + stateRefusalForPerson(StateError("x"), "x"),
         "evening_report failed: drawer page cursor is stale\n"},
    };
    for (const Case& c : table) {
        // Each row starts from empty records; a leftover snack or log line would let a row pass on
        // the result of the row before.
        log.clear();
        snacks.clear();
        // A new gate, set at once, lets the sync finish immediately, so the rows differ only in
        // the outcomes they script.
        syncGate = Completion<void>();
        syncGate.setValue();
        clipboard.refuse = c.refuseClipboard;
        syncFailure = c.failSync;
        drawerFailure = c.drawerFailure;
        settleOnClock(clock, runEveningReportOnce(&context));
        EXPECT_EQ(status(), c.status) << c.name;
        EXPECT_EQ(snacks, std::vector<std::string>{c.status}) << c.name;
        EXPECT_TRUE(logged(c.logLine)) << c.name;
        // The section is switched to the reports whether or not a report came out, so the status
        // is read where it belongs.
        EXPECT_EQ(runtime->state.selectedSection, AppSection::reports) << c.name;
    }
    // A successful run clears this flag, and the first rows do produce a report, so true here
    // means that the failing runs at the end raised it again.
    EXPECT_TRUE(cache().todayReportStale) << "a failed run leaves the reports stale";
}

TEST_F(EveningReportRunTest, NothingHappensWhileTheViewIsNotMounted) {
    runtime->state.setMounted(false);
    syncGate.setValue();
    settleOnClock(clock, runEveningReportOnce(&context));
    EXPECT_EQ(syncCalls, 0);
    EXPECT_EQ(drawerCalls, 0);
}

// Midnight in Moscow that opens the given day, whatever zone the machine is in: "2025-06-02" is
// 2025-06-01T21:00Z. The text must be a valid date, since the parse result is dereferenced
// unchecked.
std::optional<Instant> moscowDay(const char* iso) {
    return *Instant::parseIso8601(std::string(iso) + "T00:00:00+03:00");
}

TEST_F(EveningReportRunTest, RecalculationGuardSwapTodayAndTheStoredPeriod) {
    // Busy: ignored, nothing changes.
    runtime->state.busy = true;
    // A busy shell gives an empty result, and the period must stay unset: the guard has to act
    // before the bounds are stored.
    EXPECT_FALSE(settleOnClock(
        clock, formatPeriodReportRecalculation(runtime.get(), moscowDay("2025-06-01"), moscowDay("2025-06-02"))));
    EXPECT_EQ(drawerCalls, 0);
    EXPECT_FALSE(cache().periodFrom);
    runtime->state.busy = false;

    // Reversed bounds are swapped; a week leaves the reports stale.
    const std::optional<ReportSnapshot> week = settleOnClock(
        clock, formatPeriodReportRecalculation(runtime.get(), moscowDay("2025-06-02").value() + std::chrono::hours(15),
                                               moscowDay("2025-05-27")));
    // The bounds came as 2 June 15:00 and 27 May. Besides being swapped they are cut to the start
    // of their days, so the end becomes 2 June 00:00.
    ASSERT_TRUE(week);
    EXPECT_EQ(cache().periodFrom, moscowDay("2025-05-27"));
    EXPECT_EQ(cache().periodTo, moscowDay("2025-06-02"));
    EXPECT_EQ(cache().periodReport, week);
    // The week ends today but does not cover today alone, so it must not be taken for today's
    // report.
    EXPECT_FALSE(cache().todayEveningReport);
    EXPECT_TRUE(cache().todayReportStale);
    EXPECT_FALSE(runtime->state.busy);
    EXPECT_EQ(status(), kReportPeriodAppliedText);
    // A period the person chose is stored as plain days, unlike the evening run's own, so it can
    // be read back later without a time or zone.
    EXPECT_EQ(preferences->readListFilterValue("reports.date.from"), std::optional<std::string>("2025-05-27"));
    EXPECT_EQ(preferences->readListFilterValue("reports.date.to"), std::optional<std::string>("2025-06-02"));
    // The shell keeps the chosen days as the report period.
    EXPECT_EQ(runtime->state.reportPeriodFrom, QDate(2025, 5, 27));
    // The shell keeps calendar days and the cache instants; the two must name the same period.
    EXPECT_EQ(runtime->state.reportPeriodTo, QDate(2025, 6, 2));
    EXPECT_TRUE(runtime->state.reportPeriodChosen);

    // Today alone is today's report too.
    const std::optional<ReportSnapshot> today = settleOnClock(
        clock, formatPeriodReportRecalculation(runtime.get(), moscowDay("2025-06-02"), moscowDay("2025-06-02")));
    ASSERT_TRUE(today);
    // The single day equals the clock's today, so one build serves both as the period's report and
    // as today's, and the stale flag goes down.
    EXPECT_EQ(cache().todayEveningReport, today);
    EXPECT_FALSE(cache().todayReportStale);

    // Open bounds are stored as empty texts.
    settleOnClock(clock, formatPeriodReportRecalculation(runtime.get(), std::nullopt, std::nullopt));
    // An empty text is a stored choice of no bound, distinct from no value at all, which is what
    // reading a period that was not stored gives.
    EXPECT_EQ(preferences->readListFilterValue("reports.date.from"), std::optional<std::string>(""));
    EXPECT_TRUE(runtime->state.lastGuardedActionEndedAt.has_value());
}

TEST_F(EveningReportRunTest, AFailedRecalculationKeepsTheReportAndThePeriod) {
    drawerFailure = "База занята";
    // No report was shown before this failure, so the status says the report was not changed; the
    // second failure below has an earlier one to point to and says so.
    EXPECT_FALSE(settleOnClock(
        clock, formatPeriodReportRecalculation(runtime.get(), moscowDay("2025-06-01"), moscowDay("2025-06-02"))));
    EXPECT_EQ(status(), "Не удалось применить выбранный период. Отчёт не изменён: База занята");
    // The chosen bounds must not outlive the failure: the period returns to what it was, here
    // none.
    EXPECT_FALSE(cache().periodFrom);
    EXPECT_TRUE(logged("report period:error База занята"));
    // The busy mark is released on the failing path too; left up, it would make the guard ignore
    // each later recalculation.
    EXPECT_FALSE(runtime->state.busy);

    drawerFailure.clear();
    // A good report for today, so that the next failure has something to keep.
    const std::optional<ReportSnapshot> shown = settleOnClock(
        clock, formatPeriodReportRecalculation(runtime.get(), moscowDay("2025-06-02"), moscowDay("2025-06-02")));
    drawerFailure = "База занята";
    settleOnClock(clock,
                  formatPeriodReportRecalculation(runtime.get(), moscowDay("2025-05-01"), moscowDay("2025-05-31")));
    EXPECT_EQ(status(), "Не удалось применить выбранный период. Показан предыдущий отчёт: База занята");
    // Report and period stay together: were May's bounds kept beside June's report, the screen
    // would name the wrong days over its figures.
    EXPECT_EQ(cache().periodReport, shown);
    EXPECT_EQ(cache().periodFrom, moscowDay("2025-06-02"));
    // The kept report is still today's, so a failed request for another period gives no reason to
    // call it stale.
    EXPECT_FALSE(cache().todayReportStale);
    // The shell's days go back with the period.
    EXPECT_EQ(runtime->state.reportPeriodFrom, QDate(2025, 6, 2));
    EXPECT_EQ(runtime->state.reportPeriodTo, QDate(2025, 6, 2));
}

TEST_F(EveningReportRunTest, TheScreenSwapsTypedBoundsAndCopiesTheReportWithThePartnerBlock) {
    // This local context hides the fixture's member of the same name. It is shared because the
    // screen takes it by shared pointer, and it sets no sync, since forming a period's report here
    // runs without one.
    auto context = std::make_shared<ReportsSectionContext>();
    context->runtime = runtime.get();
    context->clipboard = &clipboard;
    context->showSnack = [this](const std::string& text) { snacks.push_back(text); };
    ReportsScreen screen(context);
    screen.resize(1300, 900);
    screen.show();
    // Typed the wrong way round, 10 June before 1 June; after the run the fields, not just the
    // cached period, must show the bounds in order.
    screen.screenState().startField = QStringLiteral("10.06.2025");
    screen.screenState().endField = QStringLiteral("01.06.2025");
    settleOnClock(clock, screen.formAndCopyReport());
    EXPECT_EQ(screen.screenState().startField, QStringLiteral("01.06.2025"));
    EXPECT_EQ(screen.screenState().endField, QStringLiteral("10.06.2025"));
    EXPECT_EQ(cache().periodFrom, moscowDay("2025-06-01"));
    EXPECT_EQ(cache().periodTo, moscowDay("2025-06-10"));
    ASSERT_EQ(clipboard.texts.size(), 1u);
    // The clipboard gets the report's text, one blank line and then the partner block, joined in
    // that order.
    EXPECT_EQ(clipboard.texts[0],
              buildEveningReportText(*cache().periodReport, clock) + "\n\n" + loadPartnerPointSummary(*runtime));
    EXPECT_EQ(snacks.back(), kEveningReportCopiedText);

    // While busy nothing is recalculated and nothing copied.
    runtime->state.busy = true;
    settleOnClock(clock, screen.formAndCopyReport());
    EXPECT_EQ(snacks.back(), kReportNotFormedCopyCancelled);
    // The count is still one from the first copy: a refused recalculation must not put the older
    // report on the clipboard as if it were new.
    EXPECT_EQ(clipboard.texts.size(), 1u);
    runtime->state.busy = false;

    // "Сегодня" is today's report too; a refused clipboard says so.
    settleOnClock(clock, screen.applyReportPeriodPreset(QStringLiteral("today")));
    // The preset fills the field from the shell's clock, 2 June, in the day.month.year form that a
    // person types.
    EXPECT_EQ(screen.screenState().startField, QStringLiteral("02.06.2025"));
    EXPECT_EQ(cache().todayEveningReport, cache().periodReport);
    clipboard.refuse = true;
    // Copies the report that is already cached, so the refusal comes from the clipboard alone and
    // not from a failed build.
    settleOnClock(clock, screen.copyReportWithPartnerSummary(*cache().periodReport));
    EXPECT_EQ(snacks.back(), kClipboardUnavailableText);
}

// Before any load the screen says only that there is no report yet; a
// failed first load says it failed. Both offer to load it.
TEST_F(EveningReportRunTest, AFailedFirstLoadOffersToLoadTheReport) {
    auto context = std::make_shared<ReportsSectionContext>();
    context->runtime = runtime.get();
    context->clipboard = &clipboard;
    // Set before the screen exists, so whatever load comes first meets the failure.
    drawerFailure = "Кэш недоступен";
    ReportsScreen screen(context);
    fillWithPageBackground(screen);
    screen.resize(1000, 500);
    screen.show();
    // Looks for a label with exactly this text that is visible within the screen; a hidden label
    // left over from another state does not count.
    const auto says = [&screen](const QString& text) {
        for (const QLabel* label : screen.findChildren<QLabel*>())
            if (label->isVisibleTo(&screen) && label->text() == text) return true;
        return false;
    };
    const QString failed = QStringLiteral("Не удалось автоматически загрузить отчёт");
    EXPECT_TRUE(says(QStringLiteral("Отчёт ещё не загружен")));
    EXPECT_FALSE(says(failed));
    // The button is offered before any load was tried, not just after one failed.
    EXPECT_NE(screen.findChild<QPushButton*>(QStringLiteral("reports-load")), nullptr);
    settleOnClock(clock, screen.refreshReport());
    EXPECT_EQ(status(), "Не удалось применить выбранный период. Отчёт не изменён: Кэш недоступен");
    // Brings the screen in line with the shell's state after the failed load; the new message is
    // looked for after this call.
    screen.refreshFromShell();
    EXPECT_TRUE(says(failed));
    // Looked up again after the refresh instead of kept from before, as a refresh may put new
    // widgets in place.
    auto* load = screen.findChild<QPushButton*>(QStringLiteral("reports-load"));
    ASSERT_NE(load, nullptr);
    EXPECT_EQ(load->text(), QStringLiteral("Загрузить отчёт"));
    for (const bool dark : {false, true}) {
        setAppDarkMode(dark);
        // Refreshed after the theme change and before the picture, so the widgets are drawn in the
        // colours of the mode the file is named for.
        screen.refreshFromShell();
        fillWithPageBackground(screen);
        EXPECT_TRUE(
            saveScreenshot(screen, dark ? QStringLiteral("reports_none_dark") : QStringLiteral("reports_none_light")));
    }
    // The mode belongs to the whole application, so it is put back for the tests that run after
    // this one in the same process.
    setAppDarkMode(false);
    drawerFailure.clear();
    QTest::mouseClick(screen.findChild<QPushButton*>(QStringLiteral("reports-load")), Qt::LeftButton);
    // A click returns no task to settle, so the test spins the event loop until the report
    // arrives; the same button that followed a failure must lead to a loaded report.
    ASSERT_TRUE(spinUntil([&] { return cache().periodReport.has_value(); }));
    EXPECT_EQ(status(), kReportPeriodAppliedText);
}

}  // namespace evening_report_run_test
}  // namespace nurv::testing

// The day's shift closed against the stand-in: the close shows the evening
// report in the reports section, which rebuilds the stale report while it
// shows its progress, never «Не удалось автоматически загрузить отчёт», and
// then the day's report. A window closed while the report worker builds its
// report leaves no run behind, and the window opened again shows the report.

#include "cache/lists/report_cache_refresh.h"
#include "support/async_test.h"

#include "standin_day_fixture.h"

namespace nurv::testing {
namespace {

bool showsText(const QString& text) {
    for (QWidget* top : QApplication::topLevelWidgets()) {
        if (!top->isVisible()) continue;
        for (QLabel* label : top->findChildren<QLabel*>())
            if (label->isVisible() && label->text() == text) return true;
    }
    return false;
}

class StandinReportsAfterCloseTest : public StandinDayTest {
protected:
    void SetUp() override {
        withReports = true;
        StandinDayTest::SetUp();
    }
};

TEST_F(StandinReportsAfterCloseTest, TheReportsSectionAfterTheShiftCloseLoadsTheReportWithoutSayingItFailed) {
    host->resize(1400, 940);
    ASSERT_NO_FATAL_FAILURE(signInAsCashier(openSeedRentals()));
    ASSERT_NO_FATAL_FAILURE(openTheDaysShift());
    const std::string shiftId = standinRows("cash_shifts", "status", "open").front().at("payload").value("id", "");
    const QString failed = QStringLiteral("Не удалось автоматически загрузить отчёт");
    // The status lines under which the section said so.
    std::set<std::string> saidFailedUnder;
    const auto look = [&] {
        if (showsText(failed)) saidFailedUnder.insert(view->state().statusMessage());
    };
    ASSERT_NO_FATAL_FAILURE(closeTheDaysShift(shiftId, look));

    // The close's flow ends in the reports section; the report comes.
    const bool loaded = runWhileServed([&] {
        look();
        return view->state().selectedSection == AppSection::reports && !view->state().busy &&
               view->runtime().lists.reportCache().periodReport.has_value() &&
               shownWidget<QWidget>(QStringLiteral("reports-content")) != nullptr;
    });
    spinPending();
    look();
    EXPECT_TRUE(loaded) << shownWindows();
    EXPECT_TRUE(saidFailedUnder.empty()) << ::testing::PrintToString(saidFailedUnder);
    EXPECT_EQ(shownWidget<QWidget>(QStringLiteral("reports-load")), nullptr);
    saveShots(QStringLiteral("standin_reports_after_close"));
}

// The close's flow leaves the section the evening run selected before the
// section was built; the run's day report is what the section first shows,
// although the sign-in restored another period.
TEST_F(StandinReportsAfterCloseTest, TheSectionFirstBuiltAfterTheEveningRunShowsTheRunsDay) {
    host->resize(1400, 940);
    ASSERT_NO_FATAL_FAILURE(signInAsCashier(openSeedRentals()));
    view->state().workspace.reportsDateFrom = QDate(2026, 6, 1);
    view->state().workspace.reportsDateTo = QDate(2026, 6, 7);
    StartedTask<void> run(view->runtime().runEveningReportOnce());
    // Left in the same turn, before the window built the section.
    view->state().applyChange([this] { view->state().selectedSection = AppSection::cash; });
    ASSERT_TRUE(runWhileServed([&] { return run.done(); }, 300));
    run.result();
    const Instant day = startOfToday(clock);
    const auto showsTheDay = [&] {
        const ReportCacheState& cache = view->runtime().lists.reportCache();
        return view->state().selectedSection == AppSection::reports && !view->state().busy &&
               cache.periodReport.has_value() && cache.periodFrom == day && cache.periodTo == day &&
               shownWidget<QWidget>(QStringLiteral("reports-content")) != nullptr &&
               shownWidget<QWidget>(QStringLiteral("reports-loading")) == nullptr;
    };
    EXPECT_TRUE(runWhileServed(showsTheDay, 50)) << shownWindows();
    // And it stays so: no load of the restored period follows.
    runWhileServed([] { return false; }, 20);
    EXPECT_TRUE(showsTheDay()) << shownWindows();
}

// The section shown while the evening run builds its report shows the
// progress, then the report once the run has it.
TEST_F(StandinReportsAfterCloseTest, TheSectionShownDuringTheEveningRunShowsItsReportWhenItComes) {
    host->resize(1400, 940);
    ASSERT_NO_FATAL_FAILURE(signInAsCashier(openSeedRentals()));
    StartedTask<void> run(view->runtime().runEveningReportOnce());
    ASSERT_TRUE(runWhileServed([&] { return shownWidget<QWidget>(QStringLiteral("reports-loading")) != nullptr; }, 30))
        << shownWindows();
    ASSERT_TRUE(runWhileServed([&] { return run.done(); }, 300));
    run.result();
    ASSERT_TRUE(view->runtime().lists.reportCache().periodReport.has_value());
    // Without the clock moving: no later refresh of the lists brings it.
    ASSERT_TRUE(turnUntilQuiet());
    EXPECT_NE(shownWidget<QWidget>(QStringLiteral("reports-content")), nullptr) << shownWindows();
    EXPECT_EQ(shownWidget<QWidget>(QStringLiteral("reports-loading")), nullptr) << shownWindows();
}

TEST_F(StandinReportsAfterCloseTest, AWindowClosedWhileTheWorkerBuildsItsReportLeavesNoRunBehind) {
    ASSERT_NO_FATAL_FAILURE(signInAsCashier(openSeedRentals()));
    static_cast<void>(openSection(&view->state(), AppSection::reports));
    // The section's report is on the worker: its answer is still to come
    // (it reaches the window through the loop, which does not turn between
    // this check and the close).
    ASSERT_TRUE(runWhileServed([] { return PersistentWorkerClient::tasksInFlightInProcess() > 0; }, 300))
        << shownWindows();
    view.reset();
    host.reset();
    // The worker answers a window that is gone.
    ASSERT_TRUE(runWhileServed([] { return PersistentWorkerClient::tasksInFlightInProcess() == 0; }, 300));

    // The desk opens the window again over the same data (it comes back to
    // the section it was left on): its report comes.
    ASSERT_NO_FATAL_FAILURE(buildView());
    ASSERT_NO_FATAL_FAILURE(signInAs(QStringLiteral("kassir"), QStringLiteral("velo-kassa"), std::nullopt,
                                     [this] { return view->workspaceFrame() != nullptr; }));
    ASSERT_NO_FATAL_FAILURE(openSectionOf(AppSection::reports));
    EXPECT_TRUE(runWhileServed([this] {
        return !view->state().busy && view->runtime().lists.reportCache().periodReport.has_value() &&
               shownWidget<QWidget>(QStringLiteral("reports-content")) != nullptr;
    })) << shownWindows();
}

}  // namespace
}  // namespace nurv::testing

// The day's shift closed against the stand-in: the close shows the evening
// report in the reports section, which rebuilds the stale report while it
// shows its progress, never «Не удалось автоматически загрузить отчёт», and
// then the day's report.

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

}  // namespace
}  // namespace nurv::testing

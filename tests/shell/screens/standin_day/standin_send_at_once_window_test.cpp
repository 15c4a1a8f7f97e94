// What the administrator stores while the stand-in answers is sent at once,
// not at the next periodic flush 45 s later: the stand-in holds a move of
// stock and an expense within a second of the fake clock after each was
// queued, and the connection chip says what waits until it is delivered.

#include "stock/screens/actions/shell_stock_actions.h"
#include "stock/screens/list/parts_section_screen.h"
#include "ui/status/status_chips.h"

#include "standin_full_day_fixture.h"

namespace nurv::testing {
namespace {

class StandinSendAtOnceWindowTest : public StandinFullDayTest {
protected:
    void moreDaySections(AppShellViewInputs& in) override {
        StandinFullDayTest::moreDaySections(in);
        registerPartsSectionScreen(in.sectionScreens, {});
    }
    void moreDayServices() override {
        StandinFullDayTest::moreDayServices();
        installStockActions(view->runtime(), view.get());
    }
    QString chipText() const {
        MainWindowFrame* frame = view->workspaceFrame();
        auto* chip =
            frame != nullptr ? frame->findChild<ConnectionStatusChip*>(QStringLiteral("nurv3-connection")) : nullptr;
        return chip != nullptr ? chip->text() : QString();
    }
    // Turns the loop for one second of the fake clock at most (it stands
    // while a request is out).
    bool withinASecond(const std::function<bool()>& done) { return runWhileServed(done, 10); }
    std::string lastRequests() const {
        const std::vector<std::string> log = standin.requestLog();
        std::string text;
        for (std::size_t i = log.size() > 25 ? log.size() - 25 : 0; i < log.size(); ++i) text += " | " + log[i];
        return text;
    }
    std::string undelivered() {
        return ::testing::PrintToString(
            rows("SELECT entity_type || ' ' || status FROM next_outbox_events WHERE status <> 'Applied'"));
    }
};

TEST_F(StandinSendAtOnceWindowTest, AStoredMoveAndExpenseReachTheStandinWithinASecond) {
    host->resize(1400, 940);
    ASSERT_NO_FATAL_FAILURE(signInAs(QStringLiteral("admin"), QStringLiteral("velo-admin"), std::nullopt));
    ASSERT_NO_FATAL_FAILURE(openTheDaysShift());
    ASSERT_NO_FATAL_FAILURE(syncEverything());
    ASSERT_TRUE(runWhileServed([this] { return chipText() == QStringLiteral("Всё отправлено"); }, 50))
        << chipText().toStdString();

    ASSERT_NO_FATAL_FAILURE(transferPart(kSeedChain, QStringLiteral("Сосновый бор"), QStringLiteral("2")));
    EXPECT_TRUE(withinASecond([this] { return standinPart(kSeedChain).value("qty", Json()) == Json(2); }))
        << standinPart(kSeedChain).dump() << undelivered() << lastRequests();

    ASSERT_NO_FATAL_FAILURE(openSectionOf(AppSection::cash));
    ASSERT_TRUE(runWhileServed([this] { return !view->state().busy; }, 100));
    ASSERT_NO_FATAL_FAILURE(addExpense(QStringLiteral("170"), QStringLiteral("Смазка для цепей")));
    EXPECT_TRUE(withinASecond([this] { return !standinRows("cash_operations", "amount", 170).empty(); }))
        << undelivered();
    EXPECT_TRUE(runWhileServed([this] { return chipText() == QStringLiteral("Всё отправлено"); }, 30))
        << chipText().toStdString() << undelivered();
}

}  // namespace
}  // namespace nurv::testing

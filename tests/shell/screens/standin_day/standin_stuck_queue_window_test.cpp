// An expense the server keeps failing holds the send queue: the operations
// journal opened from the quick actions names it, says why and offers
// «Повторить отправку»; pressed once the stand-in answers again, the journal
// closes, the manual sync delivers it and the queue is empty.

#include "shell/screens/quick_action_operations.h"
#include "sync/status/send_queue_state.h"
#include "sync/status/stuck_front_event.h"

#include <QLabel>

#include "standin_full_day_fixture.h"

namespace nurv::testing {
namespace {

class StandinStuckQueueWindowTest : public StandinFullDayTest {
protected:
    void failDeliveries(bool failing) {
        const StandinAnswer answer =
            callStandin(standin.baseUrl(), "POST", "/standin/control/fail-deliveries", Json{{"failing", failing}});
        ASSERT_EQ(answer.status, 200) << answer.text;
    }
    std::optional<StuckFrontEvent> stuck() { return readStuckFrontEvent(*database->open()); }
    QString shownText(const QString& name) const {
        auto* label = shownWidget<QLabel>(name);
        return label != nullptr ? label->text() : QString();
    }
    bool queueEmpty() {
        const SendQueueState queue = readSendQueueState(*database->open());
        return queue.waiting == 0 && queue.inFlight == 0 && queue.refused == 0 && !stuck();
    }
};

TEST_F(StandinStuckQueueWindowTest, TheJournalNamesTheHeldExpenseAndItsRetryEmptiesTheQueue) {
    host->resize(1400, 940);
    ASSERT_NO_FATAL_FAILURE(signInAs(QStringLiteral("admin"), QStringLiteral("velo-admin"), std::nullopt));
    ASSERT_NO_FATAL_FAILURE(openTheDaysShift());
    ASSERT_NO_FATAL_FAILURE(syncEverything());

    ASSERT_NO_FATAL_FAILURE(openSectionOf(AppSection::cash));
    ASSERT_TRUE(runWhileServed([this] { return !view->state().busy && !view->state().syncRunning; }, 100));
    // The stand-in takes the connection and fails every delivery: the
    // expense is stored, and its sends fail until it holds the queue.
    ASSERT_NO_FATAL_FAILURE(failDeliveries(true));
    ASSERT_NO_FATAL_FAILURE(addExpense(QStringLiteral("170"), QStringLiteral("Смазка для цепей")));
    ASSERT_TRUE(runWhileServed([this] { return stuck().has_value(); }, 600))
        << ::testing::PrintToString(rows("SELECT entity_type || ' ' || status || ' ' || coalesce(failure_class, '') "
                                         "FROM next_outbox_events WHERE status <> 'Applied'"));
    ASSERT_NO_FATAL_FAILURE(failDeliveries(false));

    // Opened at once: the journal reads the queue as it opens.
    quickActionMenuHandlers(&view->runtime(), QPointer<QWidget>(view.get()), view->quickActionViews).openJournal();
    ASSERT_NE(waitShown(QStringLiteral("operations_journal_stuck")), nullptr) << shownWindows();
    EXPECT_EQ(shownText(QStringLiteral("operations_journal_stuck_title")),
              QStringLiteral("Отправку задерживает: расход 170\u00a0₽"));
    EXPECT_FALSE(shownText(QStringLiteral("operations_journal_stuck_reason")).isEmpty());
    ASSERT_NO_FATAL_FAILURE(clickShown(QStringLiteral("operations_journal_stuck_action")));

    EXPECT_TRUE(
        runWhileServed([this] { return queueEmpty() && !standinRows("cash_operations", "amount", 170).empty(); }, 300))
        << ::testing::PrintToString(rows("SELECT entity_type || ' ' || status FROM next_outbox_events WHERE status <> "
                                         "'Applied'"));
    EXPECT_EQ(shownWidget<QWidget>(QStringLiteral("operations_journal_dialog")), nullptr) << shownWindows();
}

}  // namespace
}  // namespace nurv::testing

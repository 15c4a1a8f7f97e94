// An expense the server keeps failing holds the send queue: the operations
// journal opened from the quick actions names it, says why and offers
// «Повторить отправку»; pressed once the stand-in answers again, the journal
// closes, the manual sync delivers it and the queue is empty.

#include "shell/screens/quick_action_operations.h"
#include "sync/status/send_queue_state.h"
#include "sync/status/stuck_front_event.h"

#include <QApplication>
#include <QDialog>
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

// An expense whose receipt is of another identity (the mark a receipt
// probe leaves) holds the queue with no delivery that takes it: the journal
// offers «Снять с отправки»; pressed, the reconciliation restores the
// server's state, the refusal is told in its dialog and the queue is empty.
TEST_F(StandinStuckQueueWindowTest, AnExpenseNoDeliveryTakesIsSetAsideFromTheJournalAndToldAsRefused) {
    host->resize(1400, 940);
    ASSERT_NO_FATAL_FAILURE(signInAs(QStringLiteral("admin"), QStringLiteral("velo-admin"), std::nullopt));
    ASSERT_NO_FATAL_FAILURE(openTheDaysShift());
    ASSERT_NO_FATAL_FAILURE(syncEverything());
    ASSERT_NO_FATAL_FAILURE(openSectionOf(AppSection::cash));
    ASSERT_TRUE(runWhileServed([this] { return !view->state().busy; }, 100));
    ASSERT_NO_FATAL_FAILURE(failDeliveries(true));
    ASSERT_NO_FATAL_FAILURE(addExpense(QStringLiteral("170"), QStringLiteral("Смазка для цепей")));
    ASSERT_TRUE(runWhileServed([this] { return stuck().has_value(); }, 600));
    ASSERT_NO_FATAL_FAILURE(failDeliveries(false));
    database->open()->execute(
        "UPDATE next_outbox_events SET status = 'ReceiptIdentityMismatch', next_attempt_at = NULL, failure_class = "
        "NULL WHERE status = 'Pending' AND entity_type = 'cash_operations'");
    ASSERT_EQ(stuck().value_or(StuckFrontEvent{}).kind, StuckFrontKind::identityMismatch);

    quickActionMenuHandlers(&view->runtime(), QPointer<QWidget>(view.get()), view->quickActionViews).openJournal();
    ASSERT_NE(waitShown(QStringLiteral("operations_journal_stuck")), nullptr) << shownWindows();
    EXPECT_EQ(shownText(QStringLiteral("operations_journal_stuck_title")),
              QStringLiteral("Отправку задерживает: расход 170\u00a0₽"));
    ASSERT_NO_FATAL_FAILURE(clickShown(QStringLiteral("operations_journal_stuck_action")));

    // The refusal's dialog names the expense with what was done.
    QString told;
    ASSERT_TRUE(runWhileServed(
        [&] {
            for (QWidget* top : QApplication::topLevelWidgets()) {
                auto* message =
                    top->isVisible() ? top->findChild<QLabel*>(QStringLiteral("operationErrorMessage")) : nullptr;
                if (message == nullptr || !message->isVisible()) continue;
                told = message->text();
                if (auto* dialog = qobject_cast<QDialog*>(message->window())) dialog->reject();
            }
            return !told.isEmpty() && queueEmpty() && readSendQueueState(*database->open()).unseenRefusals == 0;
        },
        600))
        << told.toStdString() << " | "
        << ::testing::PrintToString(rows("SELECT entity_type || ' ' || status FROM next_outbox_events WHERE status <> "
                                         "'Applied'"));
    EXPECT_TRUE(told.contains(QStringLiteral("расход 170"))) << told.toStdString();
    EXPECT_TRUE(told.contains(QString::fromUtf8(kSetAsideMismatchText))) << told.toStdString();
    EXPECT_TRUE(standinRows("cash_operations", "amount", 170).empty()) << "the set-aside expense reached the server";
}

}  // namespace
}  // namespace nurv::testing

// A freeze of the server in the middle of the administrator's day: the
// stand-in's process is stopped (SIGSTOP) with the administrator signed in,
// an expense is typed and stored meanwhile, two minutes pass, and the
// process goes on (SIGCONT).

#include "ui/status/status_chips.h"

#include "standin_day_fixture.h"

#include <QLineEdit>

namespace nurv::testing {
namespace {

class StandinNetworkFreezeTest : public StandinDayTest {
protected:
    ConnectionStatusChip* connectionChip() const {
        MainWindowFrame* frame = view->workspaceFrame();
        return frame != nullptr ? frame->findChild<ConnectionStatusChip*>(QStringLiteral("nurv3-connection")) : nullptr;
    }
    QString chipText() const {
        ConnectionStatusChip* chip = connectionChip();
        return chip != nullptr ? chip->text() : QString();
    }
};

// The session stays, the expense typed during the freeze is kept and the
// outbox delivers it once the server answers again, and the connection chip
// says all was sent rather than asking for a new sign-in.
TEST_F(StandinNetworkFreezeTest, ATwoMinuteFreezeKeepsTheSessionAndDeliversWhatWasTyped) {
    host->resize(1400, 940);
    ASSERT_NO_FATAL_FAILURE(signInAs(QStringLiteral("admin"), QStringLiteral("velo-admin"), std::nullopt));
    ASSERT_NO_FATAL_FAILURE(openSectionOf(AppSection::cash));
    ASSERT_TRUE(runWhileServed([this] { return drawerText().endsWith(QStringLiteral("₽")) && !view->state().busy; }))
        << view->state().statusMessage();
    ASSERT_NO_FATAL_FAILURE(syncEverything());
    const std::optional<LoginRecord> signedIn = view->state().loginRecord();
    ASSERT_TRUE(signedIn.has_value());
    const std::int64_t generation = view->state().loginGeneration();

    ASSERT_TRUE(standin.pause());
    // Typed while the server answers nothing: the dialog stores the expense
    // and closes without a word from the server (the clock stands meanwhile:
    // the requests to the frozen server are on their way).
    ASSERT_NO_FATAL_FAILURE(clickShown(QStringLiteral("cash_add_expense")));
    ASSERT_TRUE(runWhileServed([] { return shownWidget<QWidget>(QStringLiteral("expense-editor")) != nullptr; }));
    auto* amount = shownWidget<QLineEdit>(QStringLiteral("expense-amount"));
    ASSERT_NE(amount, nullptr);
    amount->setText(QStringLiteral("250"));
    shownWidget<QPlainTextEdit>(QStringLiteral("expense-comment"))->setPlainText(QStringLiteral("Лампы в мастерскую"));
    ASSERT_NO_FATAL_FAILURE(clickShown(QStringLiteral("expense-save")));
    ASSERT_TRUE(runWhileServed([] { return shownWidget<QWidget>(QStringLiteral("expense-editor")) == nullptr; }))
        << view->state().statusMessage();
    const std::vector<std::string> typed = rows(
        "SELECT entity_id FROM next_entity_cache WHERE entity_type='cash_operations' AND "
        "json_extract(payload_json,'$.comment')='Лампы в мастерскую'");
    ASSERT_EQ(typed.size(), 1u);
    const std::string expense = typed.front();
    EXPECT_EQ(rows("SELECT status FROM next_outbox_events WHERE entity_id='" + expense + "'"),
              std::vector<std::string>{"Pending"});

    // Two minutes pass with requests out to the frozen server: the clock
    // moves through their deadlines, retries and the refresh of the session
    // by intent.
    const Instant frozenAt = clock.now();
    ClockDrive twoMinutes;
    twoMinutes.within = std::chrono::minutes(3);
    twoMinutes.standing = othersInFlight;
    ASSERT_TRUE(runOnClockWithRequestsOut(
        clock, [&] { return clock.now() >= frozenAt + std::chrono::minutes(2); }, twoMinutes));
    // Meanwhile the window says the server is out of reach and the expense
    // waits on this computer; it asks for no new sign-in.
    EXPECT_TRUE(view->state().loginRecord().has_value());
    EXPECT_EQ(chipText(), QStringLiteral("Нет связи · 1 действие сохранено на компьютере"));
    ASSERT_TRUE(standin.resume());

    ASSERT_NO_FATAL_FAILURE(syncEverything());
    EXPECT_EQ(standinRows("cash_operations", "id", expense).size(), 1u)
        << ::testing::PrintToString(standin.requestLog());
    // Within a few seconds of the delivery, not at the next minute's check.
    ASSERT_TRUE(runWhileServed([this] { return chipText() == QStringLiteral("Всё отправлено"); }, 50))
        << chipText().toStdString() << " | " << view->state().statusMessage();
    // Still the administrator's session: no sign-in window, the same account.
    EXPECT_TRUE(view->loginWindow() == nullptr || !view->loginWindow()->isVisible());
    ASSERT_TRUE(view->state().loginRecord().has_value());
    EXPECT_EQ(view->state().loginRecord()->id, signedIn->id);
    EXPECT_EQ(view->state().loginGeneration(), generation);
}

}  // namespace
}  // namespace nurv::testing

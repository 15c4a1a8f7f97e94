// The cashier opens the day's shift in the cash section against the
// stand-in: the background confirmation delivers the opening, and the
// point's drawer is read again at once, not with the next periodic sync a
// minute later; the section shows the stand-in's drawer with the open shift.
// An encashment the server refuses leaves the shown till and list at once.

#include "cash/shifts/screens/cash_screen.h"
#include "core/text/money_format.h"

#include "standin_day_fixture.h"

namespace nurv::testing {
namespace {

bool isDelivery(const std::string& line) {
    return line == "POST /api/sync/push" || line == "POST /api/operations/v1/commands/submit";
}

TEST_F(StandinDayTest, TheDrawerIsReadAgainRightAfterTheBackgroundConfirmationDeliversTheOpening) {
    host->resize(1400, 940);
    ASSERT_NO_FATAL_FAILURE(signInAsCashier(openSeedRentals()));
    ASSERT_NO_FATAL_FAILURE(openSectionOf(AppSection::cash));
    // The seed's opening cash with the day's cash rows.
    ASSERT_TRUE(runWhileServed([this] { return drawerText().endsWith(QStringLiteral("₽")); }, 300))
        << view->state().statusMessage() << shownWindows();
    const QString drawer = drawerText();
    EXPECT_EQ(shiftText(), QStringLiteral("Смена не открыта"));
    ASSERT_TRUE(runWhileServed([this] { return !view->state().busy; }, 300));

    const std::string point = seedId(SeedKind::point, 1);
    const std::string drawerRead = "GET /api/cash/drawer/" + point;
    const std::size_t before = standin.requestLog().size();
    // "Ещё → Открыть смену", "Сумма сходится", "Работаю один"; the cashier
    // goes on to the rentals at once, so the section's own reload reads
    // nothing.
    ASSERT_NO_FATAL_FAILURE(chooseMore("shift"));
    ASSERT_NO_FATAL_FAILURE(clickShown(QStringLiteral("shift-open-matches")));
    ASSERT_NO_FATAL_FAILURE(clickShown(QStringLiteral("shift-open-colleagues-alone")));
    ASSERT_NO_FATAL_FAILURE(openSectionOf(AppSection::rental));
    // The stand-in holds the opened shift once the confirmation delivered it.
    ASSERT_TRUE(runWhileServed([&] { return standinRows("cash_shifts", "status", "open").size() == 1; }, 300))
        << ::testing::PrintToString(standin.requestLog());
    const Instant delivered = clock.now();
    // The drawer read follows the delivery while the clock has moved only
    // seconds: the periodic sync that would read it too is a minute away.
    const auto readAfterDelivery = [&] {
        const std::vector<std::string> log = standin.requestLog();
        bool sent = false;
        for (std::size_t i = before; i < log.size(); ++i) {
            if (isDelivery(log[i])) sent = true;
            if (sent && log[i] == drawerRead) return true;
        }
        return false;
    };
    EXPECT_TRUE(runWhileServed(readAfterDelivery, 100)) << ::testing::PrintToString(standin.requestLog());
    EXPECT_LT(clock.now() - delivered, std::chrono::seconds(15));

    // The stored drawer is the stand-in's with the open shift, and the
    // section shows it when the cashier comes back.
    const Json opened = standinRows("cash_shifts", "status", "open").front();
    const std::string shiftId = opened.at("payload").value("id", "");
    EXPECT_TRUE(runWhileServed(
        [&] {
            return one("SELECT json_extract(value, '$.open_shift_id') FROM app_meta WHERE key = "
                       "'cash_drawer_authoritative_snapshot:" +
                       point + "'") == shiftId;
        },
        100))
        << one("SELECT value FROM app_meta WHERE key = 'cash_drawer_authoritative_snapshot:" + point + "'");
    ASSERT_NO_FATAL_FAILURE(openSectionOf(AppSection::cash));
    EXPECT_TRUE(runWhileServed([this] { return shiftText() == QStringLiteral("Смена открыта"); }, 100));
    EXPECT_EQ(drawerText(), drawer);
    EXPECT_TRUE(runWhileServed(
        [this] { return !cash->flows().pointCashReloading() && !cash->flows().needsPointCashReload(); }, 100));
}

class StandinRefusedEncashmentTest : public StandinDayTest {
protected:
    std::string drawerKey() const { return "cash_drawer_authoritative_snapshot:" + seedId(SeedKind::point, 1); }
    Money storedDrawer() {
        return Money::fromRoubles(std::stod(
            one("SELECT json_extract(value, '$.current_amount') FROM app_meta WHERE key = '" + drawerKey() + "'")));
    }
    std::set<std::string> localEncashments() {
        const std::vector<std::string> ids = rows(
            "SELECT entity_id FROM next_entity_cache WHERE entity_type = 'cash_operations' AND "
            "json_extract(payload_json, '$.category') = 'Инкассация'");
        return {ids.begin(), ids.end()};
    }
    CashScreen* cashScreen() const {
        MainWindowFrame* frame = view->workspaceFrame();
        auto* screen = frame != nullptr ? frame->findChild<CashScreen*>(QStringLiteral("cash_screen")) : nullptr;
        return screen != nullptr && screen->isVisible() ? screen : nullptr;
    }
    std::int64_t shownEncashmentKopecks() const {
        CashScreen* screen = cashScreen();
        return screen != nullptr ? screen->view().encashmentKopecks : -1;
    }
    // An expense of the desk's shift that the administrator's desk pushes
    // straight to the stand-in: the desk's own row `model` with another id,
    // category and amount.
    void pushExpenseFromAnotherDesk(Json payload, double amount) {
        std::map<std::string, std::string> desk;
        ASSERT_NO_FATAL_FAILURE(registerAnotherDesk(desk));
        payload["id"] = "cash-other-desk";
        payload["category"] = "Хозяйственные нужды";
        payload["comment"] = "Вода";
        payload["amount"] = amount;
        const Json event{{"id", "ev-other-cash"},
                         {"entity_type", "cash_operations"},
                         {"entity_id", "cash-other-desk"},
                         {"operation", "upsert"},
                         {"payload", payload},
                         {"payload_hash", canonicalJsonSha256(payload)},
                         {"revision", 1}};
        const StandinAnswer pushed =
            callStandin(standin.baseUrl(), "POST", "/api/sync/push", Json{{"events", Json::array({event})}}, desk);
        ASSERT_EQ(pushed.body.value("applied", Json::array()).size(), 1u) << pushed.body.dump();
    }
    // The refusal as the desk tells it (the status line with its dialog);
    // a dialog shown is closed as the cashier closes it.
    bool refusalTold(std::string& text) {
        for (QWidget* top : QApplication::topLevelWidgets()) {
            auto* message =
                top->isVisible() ? top->findChild<QLabel*>(QStringLiteral("operationErrorMessage")) : nullptr;
            if (message == nullptr || !message->isVisible()) continue;
            if (auto* dialog = qobject_cast<QDialog*>(message->window())) dialog->reject();
        }
        text = view->state().statusMessage();
        return text.find("Сервер отклонил") != std::string::npos;
    }
};

// The cashier encashes the whole till offline; another desk's expense reaches
// the server first, so the server refuses the encashment when the desk is
// back. Within two seconds of the refusal being told the section shows the
// till the server holds and no longer lists the refused encashment: the
// quiet time after the cashier's last action and the refresh's debounce are
// for background changes, not for a refusal that rolled shown rows back.
TEST_F(StandinRefusedEncashmentTest, ARefusedEncashmentLeavesTheShownTillAndListAtOnce) {
    host->resize(1400, 940);
    ASSERT_NO_FATAL_FAILURE(signInAsCashier(openSeedRentals()));
    ASSERT_NO_FATAL_FAILURE(openTheDaysShift());
    ASSERT_NO_FATAL_FAILURE(syncEverything());
    ASSERT_TRUE(runWhileServed([this] { return shownEncashmentKopecks() >= 0 && !view->state().busy; }, 300));
    const Money till = storedDrawer();
    ASSERT_GT(till, Money::fromKopecks(10000));
    const std::int64_t encashedBefore = shownEncashmentKopecks();
    const std::set<std::string> before = localEncashments();

    const StandinAnswer offline = callStandin(standin.baseUrl(), "POST", "/standin/control/offline", Json::object());
    ASSERT_EQ(offline.status, 200) << offline.text;
    ASSERT_NO_FATAL_FAILURE(
        encash(QString::fromStdString(formatMoneyTwoDecimals(till)).replace(QLatin1Char('.'), QLatin1Char(','))));
    std::set<std::string> made;
    for (const std::string& id : localEncashments())
        if (!before.contains(id)) made.insert(id);
    ASSERT_EQ(made.size(), 1u);
    const std::string refused = *made.begin();
    ASSERT_TRUE(
        runWhileServed([this] { return drawerText() == QString::fromStdString(formatRublesExact(Money())); }, 100))
        << drawerText().toStdString();

    const std::optional<Json> model = tryParseJson(
        one("SELECT payload_json FROM next_entity_cache WHERE entity_type = 'cash_operations' AND entity_id = '" +
            refused + "'"));
    ASSERT_TRUE(model.has_value());
    // Back online, the other desk's expense reaches the stand-in first: the
    // desk's loop does not turn between the two.
    const StandinAnswer online = callStandin(standin.baseUrl(), "POST", "/standin/control/online", Json::object());
    ASSERT_EQ(online.status, 200) << online.text;
    ASSERT_NO_FATAL_FAILURE(pushExpenseFromAnotherDesk(*model, 100));

    // The desk delivers the encashment on its own road and is refused.
    std::string told;
    ASSERT_TRUE(runWhileServed([&] { return refusalTold(told); }, 1800))
        << ::testing::PrintToString(rows("SELECT entity_type || ' ' || status || ' ' || coalesce(last_error, '') "
                                         "FROM next_outbox_events ORDER BY rowid DESC LIMIT 5"))
        << view->state().statusMessage();
    EXPECT_NE(told.find("инкассация"), std::string::npos) << told;
    EXPECT_TRUE(standinState()["entities"]["cash_operations"].contains("cash-other-desk"));
    EXPECT_FALSE(standinState()["entities"]["cash_operations"].contains(refused));

    const QString restored = QString::fromStdString(formatRublesExact(till - Money::fromKopecks(10000)));
    const auto shownRight = [&] {
        return drawerText() == restored && shownEncashmentKopecks() == encashedBefore &&
               !localEncashments().contains(refused);
    };
    EXPECT_TRUE(runWhileServed(shownRight, 20))
        << "shown " << drawerText().toStdString() << " vs " << restored.toStdString() << ", encashed "
        << shownEncashmentKopecks() << " vs " << encashedBefore << ", stored " << storedDrawer().kopecks();
}

}  // namespace
}  // namespace nurv::testing

// Two desks at one point: the cashier's desk with the cash section open and
// the administrator's desk, whose cash rows reach the stand-in straight. What
// the other desk did shows in the cashier's till within seconds, and where
// money is counted or taken the desk reads the server's drawer as the screen
// or the dialog opens.

#include "core/text/money_format.h"

#include "standin_day_fixture.h"

namespace nurv::testing {
namespace {

class StandinOtherDeskTillTest : public StandinDayTest {
protected:
    std::string pointId() const { return seedId(SeedKind::point, 1); }
    std::string drawerKey() const { return "cash_drawer_authoritative_snapshot:" + pointId(); }
    Money storedDrawer() {
        return Money::fromRoubles(std::stod(
            one("SELECT json_extract(value, '$.current_amount') FROM app_meta WHERE key = '" + drawerKey() + "'")));
    }
    // A cash income of the day's shift that the administrator's desk pushes
    // straight to the stand-in.
    void pushIncomeFromAnotherDesk(const std::string& id, double amount) {
        std::map<std::string, std::string> desk;
        ASSERT_NO_FATAL_FAILURE(registerAnotherDesk(desk));
        const std::vector<Json> open = standinRows("cash_shifts", "status", "open");
        ASSERT_EQ(open.size(), 1u);
        const std::string now = clock.now().toUtc().toIso8601();
        const Json payload{{"id", id},
                           {"type", "income"},
                           {"category", "Прочее"},
                           {"amount", amount},
                           {"payment_method", "cash"},
                           {"payment_type_display", "cash"},
                           {"point_id", pointId()},
                           {"shift_id", open.front().at("payload").value("id", "")},
                           {"employee_id", seedId(SeedKind::employee, 1)},
                           {"comment", "Другая касса"},
                           {"created_at", now},
                           {"updated_at", now},
                           {"occurred_at", now},
                           {"date", now.substr(0, 10)},
                           {"revision", 1}};
        const Json event{{"id", "ev-" + id},   {"entity_type", "cash_operations"},
                         {"entity_id", id},    {"operation", "upsert"},
                         {"payload", payload}, {"payload_hash", canonicalJsonSha256(payload)},
                         {"revision", 1}};
        const StandinAnswer pushed =
            callStandin(standin.baseUrl(), "POST", "/api/sync/push", Json{{"events", Json::array({event})}}, desk);
        ASSERT_EQ(pushed.body.value("applied", Json::array()).size(), 1u) << pushed.body.dump();
    }
    // The day's shift open, everything delivered and the section at rest.
    void openTheDayAtRest() {
        host->resize(1400, 940);
        ASSERT_NO_FATAL_FAILURE(signInAsCashier(openSeedRentals()));
        ASSERT_NO_FATAL_FAILURE(openTheDaysShift());
        ASSERT_NO_FATAL_FAILURE(syncEverything());
        ASSERT_TRUE(
            runWhileServed([this] { return !view->state().busy && drawerText() == tillText(storedDrawer()); }, 300))
            << drawerText().toStdString() << " vs " << storedDrawer().kopecks();
    }
    static QString tillText(Money amount) { return QString::fromStdString(formatRublesExact(amount)); }
    std::size_t drawerReadsSince(std::size_t from) const {
        const std::vector<std::string> log = standin.requestLog();
        std::size_t reads = 0;
        for (std::size_t i = from; i < log.size(); ++i)
            if (log[i] == "GET /api/cash/drawer/" + pointId()) ++reads;
        return reads;
    }
};

// The administrator's desk takes 150 ₽ in cash while the cashier looks at his
// open cash section: his till shows it within seconds of fake time, well
// before the periodic sync 45 s later would bring it.
TEST_F(StandinOtherDeskTillTest, AnotherDesksIncomeReachesTheOpenCashSectionWithinSeconds) {
    ASSERT_NO_FATAL_FAILURE(openTheDayAtRest());
    const Money till = storedDrawer();
    ASSERT_NO_FATAL_FAILURE(pushIncomeFromAnotherDesk("cash-other-desk-income", 150));
    const Instant pushed = clock.now();
    const QString expected = tillText(till + Money::fromKopecks(15000));
    EXPECT_TRUE(runWhileServed([&] { return drawerText() == expected; }, 450))
        << drawerText().toStdString() << " vs " << expected.toStdString();
    EXPECT_LT(clock.now() - pushed, std::chrono::seconds(15));
}

// The cashier is in the rentals section when the other desk's income lands;
// coming back to the cash section reads the server's drawer at once.
TEST_F(StandinOtherDeskTillTest, OpeningTheCashSectionReadsTheServersDrawer) {
    ASSERT_NO_FATAL_FAILURE(openTheDayAtRest());
    const Money till = storedDrawer();
    ASSERT_NO_FATAL_FAILURE(openSectionOf(AppSection::rental));
    ASSERT_NO_FATAL_FAILURE(pushIncomeFromAnotherDesk("cash-other-desk-return", 250));
    const std::size_t before = standin.requestLog().size();
    const Instant opened = clock.now();
    ASSERT_NO_FATAL_FAILURE(openSectionOf(AppSection::cash));
    const QString expected = tillText(till + Money::fromKopecks(25000));
    EXPECT_TRUE(runWhileServed([&] { return drawerText() == expected; }, 100))
        << drawerText().toStdString() << " vs " << expected.toStdString();
    EXPECT_GE(drawerReadsSince(before), 1u);
    EXPECT_LT(clock.now() - opened, std::chrono::seconds(5));
}

// The encashment dialog opened after the other desk's income bounds the
// amount by the server's till: the whole of it, the income included, is taken.
TEST_F(StandinOtherDeskTillTest, TheEncashmentDialogReadsTheServersDrawerAsItOpens) {
    ASSERT_NO_FATAL_FAILURE(openTheDayAtRest());
    const Money till = storedDrawer();
    ASSERT_NO_FATAL_FAILURE(pushIncomeFromAnotherDesk("cash-other-desk-encash", 300));
    const std::size_t before = standin.requestLog().size();
    ASSERT_NO_FATAL_FAILURE(encash(QString::fromStdString(formatMoneyTwoDecimals(till + Money::fromKopecks(30000)))
                                       .replace(QLatin1Char('.'), QLatin1Char(','))));
    EXPECT_GE(drawerReadsSince(before), 1u);
    ASSERT_TRUE(runWhileServed([this] { return drawerText() == tillText(Money()); }, 300))
        << drawerText().toStdString() << " | " << view->state().statusMessage();
    EXPECT_EQ(view->state().statusMessage().find("больше"), std::string::npos) << view->state().statusMessage();
}

}  // namespace
}  // namespace nurv::testing

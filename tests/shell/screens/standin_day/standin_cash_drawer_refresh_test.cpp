// The cashier opens the day's shift in the cash section against the
// stand-in: the background confirmation delivers the opening, and the
// point's drawer is read again at once, not with the next periodic sync a
// minute later; the section shows the stand-in's drawer with the open shift.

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
        << view->state().statusMessage();
    const QString drawer = drawerText();
    EXPECT_EQ(shiftText(), QStringLiteral("● Смена не открыта"));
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
    EXPECT_TRUE(runWhileServed([this] { return shiftText() == QStringLiteral("● Смена открыта"); }, 100));
    EXPECT_EQ(drawerText(), drawer);
    EXPECT_TRUE(runWhileServed(
        [this] { return !cash->flows().pointCashReloading() && !cash->flows().needsPointCashReload(); }, 100));
}

}  // namespace
}  // namespace nurv::testing

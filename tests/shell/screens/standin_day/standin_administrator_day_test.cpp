// The administrator's day at the first point through the window against the
// stand-in: a shift of their own, a rental issued in cash, a used bike sold
// from the shop for "12500,50", three new bikes received and two chains moved
// to the other point, an income typed "1250,75" paid by card, cash brought in
// from the account, an expense and an encashment, a rental the cashier's
// closed shift was paid for corrected down, and the evening count short: the
// discrepancy holds the shift until the super administrator aligns the
// drawer at his desk and closes it there. The
// stand-in holds the bike sold and the stock moved; after each step every
// money row of the shift is the same on both sides; the cash section lists
// the deposit but does not count it as income, and the closed shift, the
// report and the drawer count it as cash.

#include "standin_admin_steps.h"

namespace nurv::testing {
namespace {

class StandinAdministratorDayTest : public StandinAdminShopStockTest {
protected:
    // The stand-in's bikes of the first point with the status.
    std::set<std::string> standinBikesOf(const std::string& status) const {
        std::set<std::string> ids;
        for (const Json& bike : standinRows("bikes", "point_id", seedId(SeedKind::point, 1)))
            if (bike.at("payload").value("status", "") == status) ids.insert(bike.at("payload").value("id", ""));
        return ids;
    }
    // The shop and the stock: a used bike sold in cash, three new bikes
    // received, two chains moved to «Сосновый бор»; the stand-in holds each,
    // and the shift's cash rows agree after each.
    void theShopAndTheStock(const std::string& shiftId) {
        installShopSale();
        const std::set<std::string> free = standinBikesOf("available");
        const std::string sold = sellUsedBike(QStringLiteral("12500,50"));
        ASSERT_FALSE(HasFailure());
        ASSERT_NO_FATAL_FAILURE(checkTheShiftAgreesAfter("the used bike sold", shiftId));
        const std::set<std::string> soldIds = standinBikesOf("sold");
        ASSERT_EQ(soldIds.size(), 1u) << sold;
        EXPECT_TRUE(free.contains(*soldIds.begin()));
        // Offered by its name, size and point.
        EXPECT_EQ(sold.rfind(standinPayload("bikes", *soldIds.begin()).value("name", "") + " ·", 0), 0u) << sold;
        const std::vector<Json> income = standinRows("cash_operations", "category", "Магазин: старый велосипед");
        ASSERT_EQ(income.size(), 1u);
        EXPECT_EQ(kopecksOf(income.front().at("payload"), "amount"), 1250050) << income.front().dump();
        EXPECT_EQ(income.front().at("payload").value("payment_method", ""), "cash");

        ASSERT_NO_FATAL_FAILURE(receiveNewBikes(QStringLiteral("3")));
        ASSERT_NO_FATAL_FAILURE(checkTheShiftAgreesAfter("the new bikes received", shiftId));
        EXPECT_EQ(standinPart(kNewBikeModel).value("qty", Json()), 3) << standinPart(kNewBikeModel).dump();

        ASSERT_NO_FATAL_FAILURE(transferPart(kSeedChain, QStringLiteral("Сосновый бор"), QStringLiteral("2")));
        ASSERT_NO_FATAL_FAILURE(checkTheShiftAgreesAfter("the chains moved", shiftId));
        EXPECT_EQ(standinPart(kSeedChain).value("qty", Json()), 2) << standinPart(kSeedChain).dump();
        std::vector<Json> moved;
        for (const Json& part : standinRows("parts", "point_id", seedId(SeedKind::point, 2)))
            if (part.at("payload").value("name", "") == "Цепь KMC X10") moved.push_back(part.at("payload"));
        ASSERT_EQ(moved.size(), 1u);
        EXPECT_EQ(moved.front().value("qty", Json()), 2) << moved.front().dump();
    }
};

TEST_F(StandinAdministratorDayTest, TheAdministratorsDayAgreesInTheStandinTheCashSectionTheShiftCardAndTheReport) {
    host->resize(1400, 940);
    ASSERT_NO_FATAL_FAILURE(signInAs(QStringLiteral("admin"), QStringLiteral("velo-admin"), std::nullopt));
    ASSERT_NO_FATAL_FAILURE(openTheDaysShift());
    const std::string shiftId = openShiftId();
    ASSERT_FALSE(shiftId.empty());
    ASSERT_NO_FATAL_FAILURE(checkTheShiftAgreesAfter("the shift opened", shiftId));

    // A rental the cashier took 600 ₽ for in cash in his closed shift,
    // corrected to 500 with the 100 given back in cash: the closed shift
    // keeps its rows on both sides, and this shift and the till get only the
    // refund.
    const std::string earlier = seedId(SeedKind::shift, 1);
    const std::vector<std::string> closedRows = standinCashLinesOf(earlier);
    ASSERT_FALSE(closedRows.empty());
    EXPECT_EQ(deskCashLinesOf(earlier), closedRows);
    const long long tillBefore = standinDrawerKopecks();
    ASSERT_NO_FATAL_FAILURE(lowerThePaidRentalRefundingCash(seedId(SeedKind::rental, 101), QStringLiteral("500")));
    ASSERT_NO_FATAL_FAILURE(checkTheShiftAgreesAfter("the earlier shift's rental corrected", shiftId));
    EXPECT_EQ(standinCashLinesOf(earlier), closedRows);
    EXPECT_EQ(deskCashLinesOf(earlier), closedRows);
    EXPECT_EQ(standinDrawerKopecks(), tillBefore - 10000);
    EXPECT_EQ(kopecksOf(standinPayload("rentals", seedId(SeedKind::rental, 101)), "paid_amount"), 50000);

    ASSERT_NO_FATAL_FAILURE(openSectionOf(AppSection::rental));
    ASSERT_TRUE(runWhileServed([this] { return rentalsScreen() != nullptr && !view->state().busy; }));
    ASSERT_FALSE(issueRental(QStringLiteral("2001644")).empty());
    ASSERT_FALSE(HasFatalFailure());
    ASSERT_NO_FATAL_FAILURE(checkTheShiftAgreesAfter("the rental issued", shiftId));
    ASSERT_NO_FATAL_FAILURE(theShopAndTheStock(shiftId));

    ASSERT_NO_FATAL_FAILURE(openSectionOf(AppSection::cash));
    ASSERT_NO_FATAL_FAILURE(addIncome(QStringLiteral("1250,75"), QStringLiteral("Карта")));
    ASSERT_NO_FATAL_FAILURE(checkTheShiftAgreesAfter("the income added", shiftId));
    ASSERT_NO_FATAL_FAILURE(depositCash(QStringLiteral("2000")));
    ASSERT_NO_FATAL_FAILURE(checkTheShiftAgreesAfter("the cash brought in", shiftId));
    ASSERT_NO_FATAL_FAILURE(addExpense(QStringLiteral("350,50"), QStringLiteral("Lampy")));
    ASSERT_NO_FATAL_FAILURE(checkTheShiftAgreesAfter("the expense added", shiftId));
    ASSERT_NO_FATAL_FAILURE(encash(QStringLiteral("1000")));
    ASSERT_NO_FATAL_FAILURE(checkTheShiftAgreesAfter("the encashment", shiftId));

    ASSERT_NO_FATAL_FAILURE(checkTheShiftsCashRowsAgree(
        shiftId, {"rental|income", "business_operations|income", "Доход|income", "cash_deposit|income",
                  "Хозяйственные нужды|expense", "Инкассация|expense"}));
    const std::vector<std::string> lines = standinCashLinesOf(shiftId);
    EXPECT_EQ(std::count(lines.begin(), lines.end(), "Доход|income|card|125075"), 1) << ::testing::PrintToString(lines);
    EXPECT_EQ(std::count(lines.begin(), lines.end(), "cash_deposit|income|cash|200000"), 1)
        << ::testing::PrintToString(lines);
    ASSERT_NO_FATAL_FAILURE(checkTheCashSectionOfTheDay(sum(standinCashRowsOfTheDay())));
    ASSERT_NO_FATAL_FAILURE(showTheReportOfTheDaySoFar());
    ASSERT_TRUE(view->state().selectedPoint.has_value());
    showHomeDeskFigures(view->state().selectedPoint->name);

    // The evening count 100,50 ₽ short: recorded as a discrepancy, which
    // holds the shift on both sides; a second close is refused.
    const long long expected = standinDrawerKopecks();
    const QString counted = QString::number(static_cast<double>(expected - 10050) / 100.0, 'f', 2);
    ASSERT_NO_FATAL_FAILURE(closeWithDiscrepancy(counted));
    ASSERT_NO_FATAL_FAILURE(checkTheShiftAgreesAfter("the discrepancy recorded", shiftId));
    EXPECT_EQ(standinShift(shiftId).value("status", ""), "open");
    EXPECT_EQ(standinShift(shiftId).value("close_discrepancy", Json::object()).value("status", ""), "pending_review");
    ASSERT_NO_FATAL_FAILURE(chooseMore("shift"));
    const std::string refused = takeErrorDialog();
    EXPECT_EQ(refused.rfind("Смена не закрыта: ", 0), 0u) << refused << shownWindows();
    ASSERT_TRUE(runWhileServed([this] { return !cash->flows().cashShiftTransitionInProgress(); }, 300));
    EXPECT_EQ(queuedOperations("cash_shift_close"), 1);
    ASSERT_NO_FATAL_FAILURE(checkTheShiftAgreesAfter("the second close refused", shiftId));
    EXPECT_EQ(standinDrawerKopecks(), expected);

    // The super administrator aligns the drawer to the count at his desk and
    // closes the shift there.
    ASSERT_NO_FATAL_FAILURE(superAdministratorAtTheFirstPoint());
    ASSERT_NO_FATAL_FAILURE(alignTheDrawer(counted));
    ASSERT_NO_FATAL_FAILURE(checkTheShiftAgreesAfter("the drawer aligned", shiftId));
    EXPECT_EQ(standinDrawerKopecks(), expected - 10050);

    ASSERT_NO_FATAL_FAILURE(closeTheDaysShift(shiftId));
    ASSERT_NO_FATAL_FAILURE(checkTheShiftAgreesAfter("the shift closed", shiftId));
    const long long closing = checkTheClosedShift(shiftId);
    EXPECT_EQ(closing, expected - 10050);
    ASSERT_NO_FATAL_FAILURE(checkTheEveningReport(sum(standinCashRowsOfTheDay()), closing));
    // The deposit is cash that moved outside revenue.
    EXPECT_EQ(view->runtime().lists.reportCache().periodReport->cash_movement_outside_revenue.kopecks(), 200000);
    ASSERT_NO_FATAL_FAILURE(checkTheDrawer(closing));
    saveShots(QStringLiteral("standin_administrator_day_cash"));
    // Analytics, its P&L and the PDF count the cash brought in outside
    // revenue and the corrected rental's refund within it.
    ASSERT_NO_FATAL_FAILURE(checkTheAnalyticsAndEveryFigureOfTheDay());
}

}  // namespace
}  // namespace nurv::testing

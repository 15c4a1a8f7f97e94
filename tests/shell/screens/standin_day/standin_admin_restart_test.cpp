// The administrator's day at the first point, then the application started
// again over a new empty data folder: after signing in, the cash section
// shows the till, the day's figures and the shift's money rows as the
// stand-in holds them, to the kopeck, and the rental reopened during the day
// and closed again stays closed with its bike free.

#include "standin_admin_steps.h"

namespace nurv::testing {
namespace {

class StandinAdminRestartTest : public StandinAdminStepsTest {
protected:
    // The stand-in's till: what the drawer answers, and the shift's opening
    // with the cash its rows moved; both in kopecks.
    std::pair<long long, long long> standinTill(const std::string& shiftId) const {
        const Json shift = standinState()["entities"]["cash_shifts"][shiftId]["payload"];
        const StandinDayMoney money = sum(standinCashRowsOf(shiftId));
        return {kopecksOf(standinDrawer(), "current_amount"),
                kopecksOf(shift, "opening_cash_amount") + money.cashIn - money.cashOut};
    }
    std::string deskRentalStatus(const std::string& rentalId) {
        return one(
            "SELECT json_extract(payload_json,'$.status') FROM next_entity_cache WHERE entity_type='rentals' "
            "AND entity_id='" +
            rentalId + "'");
    }
};

TEST_F(StandinAdminRestartTest, AFreshDataFolderShowsTheTillAndTheRentalsAsTheStandinHoldsThem) {
    host->resize(1400, 940);
    ASSERT_NO_FATAL_FAILURE(signInAs(QStringLiteral("admin"), QStringLiteral("velo-admin"), std::nullopt));
    ASSERT_NO_FATAL_FAILURE(openOwnShiftDelivered());
    const std::string shiftId = openShiftId();
    ASSERT_FALSE(shiftId.empty());

    // One rental issued in cash; a running one closed, reopened and closed
    // again; an expense typed "350,50".
    ASSERT_NO_FATAL_FAILURE(toRentals());
    const std::string reopened = runningRentalOf(1);
    ASSERT_FALSE(reopened.empty());
    const std::vector<Json> items = standinRows("rental_items", "rental_id", reopened);
    ASSERT_EQ(items.size(), 1u);
    const std::string bike = items.front().at("payload").value("bike_id", "");
    // Issued first: its bike is another than the running rental's.
    ASSERT_FALSE(issueRental(QStringLiteral("2001644")).empty());
    ASSERT_FALSE(HasFatalFailure());
    ASSERT_NO_FATAL_FAILURE(syncEverything());
    ASSERT_NO_FATAL_FAILURE(closeRentalAsProposed(reopened));
    ASSERT_NO_FATAL_FAILURE(reopenRental(reopened));
    ASSERT_NO_FATAL_FAILURE(syncEverything());
    ASSERT_EQ(standinPayload("rentals", reopened).value("status", ""), "active");
    ASSERT_NO_FATAL_FAILURE(closeRentalAsProposed(reopened));
    EXPECT_EQ(standinPayload("bikes", bike).value("status", ""), "available");
    ASSERT_NO_FATAL_FAILURE(openSectionOf(AppSection::cash));
    ASSERT_NO_FATAL_FAILURE(addExpense(QStringLiteral("350,50"), QStringLiteral("Lampy")));
    ASSERT_NO_FATAL_FAILURE(syncEverything());

    const auto [drawer, counted] = standinTill(shiftId);
    ASSERT_EQ(drawer, counted) << standinDrawer().dump();
    const std::vector<std::string> shiftRows = standinCashLinesOf(shiftId);
    ASSERT_FALSE(shiftRows.empty());
    ASSERT_EQ(deskCashLinesOf(shiftId), shiftRows);
    const StandinDayMoney day = sum(standinCashRowsOfTheDay());

    // The application again, over a new empty data folder.
    ASSERT_NO_FATAL_FAILURE(restartOnFreshDataFolder());
    ASSERT_NO_FATAL_FAILURE(signInAs(QStringLiteral("admin"), QStringLiteral("velo-admin"), std::nullopt));
    ASSERT_NO_FATAL_FAILURE(checkTheCashSectionOfTheDay(day));
    EXPECT_TRUE(runWhileServed([this] { return shiftText() == QStringLiteral("Смена открыта"); }, 300))
        << shiftText().toStdString();
    ASSERT_NO_FATAL_FAILURE(checkTheDrawer(drawer));
    EXPECT_EQ(deskCashLinesOf(shiftId), shiftRows);
    EXPECT_EQ(standinTill(shiftId), std::make_pair(drawer, counted));

    // The reopened rental closed again, on both sides, its bike free.
    EXPECT_EQ(standinPayload("rentals", reopened).value("status", ""), "completed");
    EXPECT_EQ(deskRentalStatus(reopened), "completed");
    EXPECT_EQ(standinPayload("bikes", bike).value("status", ""), "available");
    EXPECT_EQ(one("SELECT json_extract(payload_json,'$.status') FROM next_entity_cache WHERE entity_type='bikes' AND "
                  "entity_id='" +
                  bike + "'"),
              "available");
    saveShots(QStringLiteral("standin_admin_restart_cash"));
}

}  // namespace
}  // namespace nurv::testing

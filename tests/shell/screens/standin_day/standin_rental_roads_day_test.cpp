// The administrator's day at the first point through the window against the
// stand-in, on the roads that change a rental's money after its issue: a
// running rental of the seed closed and reopened, a rental issued in cash
// and extended paid by transfer, a rental issued and deleted, and a booking
// prepaid by card when it was made and issued as a rental; a bike of a
// running pair returned keeping the time not ridden. After each step
// the shift's cash rows are the same on both sides; then every figure of the
// day (the list's sums of those rentals, the cash section and its shift
// card, the report while the shift is open, the closed shift, the evening
// report with its payments by method, the drawer, analytics and its P&L) is
// compared with the same figure summed from the stand-in's live rows.

#include "standin_admin_steps.h"

namespace nurv::testing {
namespace {

class StandinRentalRoadsDayTest : public StandinAdminStepsTest {
protected:
    // The stand-in's live cash rows of the rental as the shift keeps them
    // ("rental|income|transfer|60000"), sorted.
    std::vector<std::string> standinCashLinesOfRental(const std::string& rentalId) const {
        std::vector<std::string> lines;
        for (const Json& row : standinRows("cash_operations", "entity_id", rentalId)) {
            if (!isLiveCashRow(row)) continue;
            const Json& payload = row.at("payload");
            lines.push_back(cashLine(entityTypeOf(payload), textOf(payload, "category"), textOf(payload, "type"),
                                     textOf(payload, "payment_method"), kopecksOf(payload, "amount")));
        }
        std::sort(lines.begin(), lines.end());
        return lines;
    }
    // The rental of the booking made for Белова Анна.
    std::string bookingsRental() const {
        const std::vector<Json> client = standinRows("clients", "full_name", "Белова Анна");
        if (client.size() != 1) return {};
        const std::vector<Json> rentals = standinRows("rentals", "client_id", client.front().at("payload").at("id"));
        return rentals.size() == 1 ? rentals.front().at("payload").value("id", "") : std::string();
    }
};

TEST_F(StandinRentalRoadsDayTest, EveryFigureOfTheDayAgreesAfterAnExtensionADeletionAReopenAndAPrepaidBooking) {
    host->resize(1400, 940);
    ASSERT_NO_FATAL_FAILURE(signInAs(QStringLiteral("admin"), QStringLiteral("velo-admin"), std::nullopt));
    ASSERT_NO_FATAL_FAILURE(openTheDaysShift());
    const std::string shiftId = openShiftId();
    ASSERT_FALSE(shiftId.empty());
    ASSERT_NO_FATAL_FAILURE(toRentals());

    // The seed's running rental of one bike closed as proposed, then put
    // back to the running ones.
    const std::string reopened = runningRentalOf(1);
    ASSERT_FALSE(reopened.empty());
    ASSERT_NO_FATAL_FAILURE(closeRentalAsProposed(reopened));
    ASSERT_NO_FATAL_FAILURE(checkTheShiftAgreesAfter("the seed's rental closed", shiftId));
    ASSERT_NO_FATAL_FAILURE(reopenRental(reopened));
    ASSERT_NO_FATAL_FAILURE(checkTheShiftAgreesAfter("the seed's rental reopened", shiftId));
    EXPECT_EQ(standinPayload("rentals", reopened).value("status", ""), "active");

    // A rental issued in cash, extended by a period paid by transfer.
    const std::string extended = issueRental(QStringLiteral("2001644"));
    ASSERT_FALSE(HasFatalFailure());
    ASSERT_FALSE(extended.empty());
    ASSERT_NO_FATAL_FAILURE(checkTheShiftAgreesAfter("the rental issued", shiftId));
    const std::vector<std::string> issued = standinCashLinesOfRental(extended);
    ASSERT_NO_FATAL_FAILURE(extendRental(extended, "transfer"));
    ASSERT_NO_FATAL_FAILURE(checkTheShiftAgreesAfter("the rental extended", shiftId));
    const std::vector<std::string> paid = standinCashLinesOfRental(extended);
    ASSERT_EQ(paid.size(), issued.size() + 1) << ::testing::PrintToString(paid);
    EXPECT_EQ(
        std::count_if(paid.begin(), paid.end(),
                      [](const std::string& line) { return line.find("|income|transfer|") != std::string::npos; }),
        1)
        << ::testing::PrintToString(paid);

    // A rental issued in cash and deleted: its rows leave both sides.
    const std::string deleted = issueRental(QStringLiteral("2001644"));
    ASSERT_FALSE(HasFatalFailure());
    ASSERT_FALSE(deleted.empty());
    ASSERT_NO_FATAL_FAILURE(checkTheShiftAgreesAfter("the second rental issued", shiftId));
    ASSERT_FALSE(standinCashLinesOfRental(deleted).empty());
    const long long tillBefore = standinDrawerKopecks();
    long long deletedCash = 0;
    for (const Json& row : standinRows("cash_operations", "entity_id", deleted))
        if (isLiveCashRow(row) && row.at("payload").value("payment_method", "") == "cash")
            deletedCash += kopecksOf(row.at("payload"), "amount");
    ASSERT_NO_FATAL_FAILURE(deleteRental(deleted));
    ASSERT_NO_FATAL_FAILURE(checkTheShiftAgreesAfter("the second rental deleted", shiftId));
    EXPECT_TRUE(standinCashLinesOfRental(deleted).empty());
    EXPECT_EQ(standinDrawerKopecks(), tillBefore - deletedCash);

    // A booking prepaid 300 ₽ by card as it was made, issued as a rental.
    ASSERT_NO_FATAL_FAILURE(bookTwoBikesForANewClient(QStringLiteral("300"), QStringLiteral("Карта")));
    ASSERT_NO_FATAL_FAILURE(checkTheShiftAgreesAfter("the booking prepaid", shiftId));
    ASSERT_NO_FATAL_FAILURE(issueBookingOf("Белова"));
    ASSERT_NO_FATAL_FAILURE(checkTheShiftAgreesAfter("the booking issued", shiftId));
    const std::string booked = bookingsRental();
    ASSERT_FALSE(booked.empty());

    // The list's sums of the rentals against the stand-in's.
    ASSERT_NO_FATAL_FAILURE(toRentals());
    showRentalSumFigure(extended, "продлённый");
    showRentalSumFigure(reopened, "возвращённый");
    showRentalSumFigure(booked, "из брони");
    ASSERT_NO_FATAL_FAILURE(
        checkEveryFigureOfTheDayOverTheClose(shiftId, QStringLiteral("standin_rental_roads_day_cash")));
}

// The seed's running rental of two bikes: one returned with «Не возвращать»
// (the time not ridden is kept), a partial close that moves no money; the
// other bike rides on.
TEST_F(StandinRentalRoadsDayTest, EveryFigureOfTheDayAgreesAfterABikeOfAPairReturnedWithoutARefund) {
    host->resize(1400, 940);
    ASSERT_NO_FATAL_FAILURE(signInAs(QStringLiteral("admin"), QStringLiteral("velo-admin"), std::nullopt));
    ASSERT_NO_FATAL_FAILURE(openTheDaysShift());
    const std::string shiftId = openShiftId();
    ASSERT_FALSE(shiftId.empty());
    ASSERT_NO_FATAL_FAILURE(toRentals());
    const std::string pair = runningRentalOf(2);
    ASSERT_FALSE(pair.empty());
    const std::vector<std::string> paid = standinCashLinesOfRental(pair);
    const Json before = standinPayload("rentals", pair);
    const std::string item = returnFirstBike(pair, QStringLiteral("Не возвращать"), "rental_partial_close");
    ASSERT_FALSE(HasFatalFailure());
    ASSERT_FALSE(item.empty());
    ASSERT_NO_FATAL_FAILURE(checkTheShiftAgreesAfter("a bike of the pair returned", shiftId));
    EXPECT_EQ(standinCashLinesOfRental(pair), paid) << "a partial close moves no money";
    const Json after = standinPayload("rentals", pair);
    EXPECT_EQ(after.value("status", ""), "active");
    EXPECT_EQ(after.value("paid_amount", Json()), before.value("paid_amount", Json()));
    EXPECT_NE(standinPayload("rental_items", item).value("status", ""), "active");
    ASSERT_NO_FATAL_FAILURE(toRentals());
    showRentalSumFigure(pair, "частично закрытый");
    ASSERT_NO_FATAL_FAILURE(
        checkEveryFigureOfTheDayOverTheClose(shiftId, QStringLiteral("standin_rental_partial_close_cash")));
}

}  // namespace
}  // namespace nurv::testing

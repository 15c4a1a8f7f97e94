// One day at the first point through the window against the stand-in, as
// the cashier: the shift is opened, a rental issued in cash, an expense of
// "350,50" and an encashment recorded (incomes are the administrator's),
// and the shift closed,
// which shows the evening report. The stand-in's closed shift counts its
// cash rows to the kopeck, and the cash section and the report show the
// figures summed here from the stand-in's rows of the day.

#include "core/json/lenient_values.h"
#include "core/text/money_format.h"

#include "standin_day_fixture.h"

namespace nurv::testing {
namespace {

long long kopecksOf(const Json& row, const char* key) { return std::llround(row.value(key, 0.0) * 100); }

// The day's money at the point summed from the stand-in's live cash rows.
struct StandinDayMoney {
    long long cashIn = 0;
    long long cashOut = 0;
    long long encashed = 0;
    long long ordinaryExpenses = 0;
    long long cashPrepaid = 0;  // cash prepayments of repairs not yet paid
};

class StandinFullDayTest : public StandinDayTest {
protected:
    void SetUp() override {
        withReports = true;
        StandinDayTest::SetUp();
    }
    // The live cash rows of the first point dated on the test's day.
    std::vector<Json> standinCashRowsOfTheDay() const {
        std::vector<Json> live;
        const std::string day = formatDateYmd(clock.now().toLocal());
        for (const Json& row : standinRows("cash_operations", "point_id", seedId(SeedKind::point, 1)))
            if (row.value("operation", "upsert") != "delete" && row.at("payload").value("date", "") == day)
                live.push_back(row.at("payload"));
        return live;
    }
    // The live cash rows of the shift on the stand-in.
    std::vector<Json> standinCashRowsOf(const std::string& shiftId) const {
        std::vector<Json> live;
        for (const Json& row : standinRows("cash_operations", "shift_id", shiftId))
            if (row.value("operation", "upsert") != "delete") live.push_back(row.at("payload"));
        return live;
    }
    static StandinDayMoney sum(const std::vector<Json>& rows) {
        StandinDayMoney money;
        for (const Json& row : rows) {
            const long long amount = kopecksOf(row, "amount");
            const bool income = row.value("type", "") == "income";
            const bool encashment = row.value("category", "") == "Инкассация";
            if (row.value("payment_method", "") == "cash") (income ? money.cashIn : money.cashOut) += amount;
            if (!income && encashment) money.encashed += amount;
            if (income && row.value("payment_method", "") == "cash" &&
                row.value("entity_type", Json()) == Json("repair_prepayment"))
                money.cashPrepaid += amount;
            if (!income && !encashment && row.value("entity_type", Json()).is_null()) money.ordinaryExpenses += amount;
        }
        return money;
    }
};

TEST_F(StandinFullDayTest, TheCashiersDayAgreesInTheStandinTheCashSectionAndTheReport) {
    host->resize(1400, 940);
    ASSERT_NO_FATAL_FAILURE(signInAsCashier(openSeedRentals()));
    ASSERT_NO_FATAL_FAILURE(openTheDaysShift());
    const std::string shiftId = standinRows("cash_shifts", "status", "open").front().at("payload").value("id", "");

    ASSERT_NO_FATAL_FAILURE(openSectionOf(AppSection::rental));
    ASSERT_TRUE(runWhileServed([this] { return rentalsScreen() != nullptr && !view->state().busy; }));
    const std::string rental = issueRental(QStringLiteral("2001644"));
    ASSERT_FALSE(HasFatalFailure());
    ASSERT_FALSE(rental.empty());

    ASSERT_NO_FATAL_FAILURE(openSectionOf(AppSection::cash));
    ASSERT_NO_FATAL_FAILURE(addExpense(QStringLiteral("350,50"), QStringLiteral("Lampy")));
    ASSERT_NO_FATAL_FAILURE(encash(QStringLiteral("1000")));
    ASSERT_NO_FATAL_FAILURE(syncEverything());

    ASSERT_NO_FATAL_FAILURE(closeTheDaysShift(shiftId));
    ASSERT_NO_FATAL_FAILURE(syncEverything());

    // The stand-in: the closed shift's cash is its opening with its cash rows.
    const Json shift = standinState()["entities"]["cash_shifts"][shiftId]["payload"];
    const std::vector<Json> shiftRows = standinCashRowsOf(shiftId);
    const StandinDayMoney money = sum(shiftRows);
    EXPECT_EQ(money.encashed, 100000);
    EXPECT_EQ(money.ordinaryExpenses, 35050);
    EXPECT_GT(money.cashIn, 0);  // the rental
    const long long closing = kopecksOf(shift, "opening_cash_amount") + money.cashIn - money.cashOut;
    EXPECT_EQ(kopecksOf(shift, "closing_cash_amount"), closing) << shift.dump();
    EXPECT_EQ(kopecksOf(shift, "cash_expected"), closing) << shift.dump();

    // The report of the day the close showed.
    ASSERT_TRUE(runWhileServed([this] {
        return view->state().selectedSection == AppSection::reports && !view->state().busy &&
               view->runtime().lists.reportCache().periodReport.has_value();
    })) << shownWindows();
    const ReportSnapshot report = *view->runtime().lists.reportCache().periodReport;
    EXPECT_EQ(std::llround(report.encashment_total * 100), money.encashed);
    EXPECT_EQ(std::llround(report.cash_closing_balance * 100), closing);
    // The day's expenses and cash incomes, the seed's of the morning too.
    const StandinDayMoney day = sum(standinCashRowsOfTheDay());
    EXPECT_EQ(std::llround(report.expense_total * 100), day.ordinaryExpenses);
    // The report's cash income is the day's cash revenue: a repair's
    // prepayment is counted once the repair is paid.
    EXPECT_EQ(std::llround(report.cash_income_total * 100), day.cashIn - day.cashPrepaid);
    EXPECT_GT(day.cashPrepaid, 0);  // the seed's ready repair
    saveShots(QStringLiteral("standin_full_day_report"));

    // The cash section shows the drawer the stand-in counted.
    ASSERT_NO_FATAL_FAILURE(openSectionOf(AppSection::cash));
    const QString drawer = QString::fromStdString(formatRublesExact(static_cast<double>(closing) / 100.0));
    EXPECT_TRUE(runWhileServed([&] { return drawerText() == drawer; }, 300))
        << drawerText().toStdString() << " vs " << drawer.toStdString();
    saveShots(QStringLiteral("standin_full_day_cash"));
}

}  // namespace
}  // namespace nurv::testing

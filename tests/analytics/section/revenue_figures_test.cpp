// One day's revenue as every analytics figure adds it up: the revenue
// composition, the payments by method, the P&L and the rental average check
// over the projection the cache's writes keep current, each day a kind of
// money the desk takes.

#include "analytics/section/analytics_fact_totals.h"
#include "analytics/section/revenue_composition.h"
#include "analytics/workbook/financial_overview_totals.h"
#include "analytics/workbook/financial_workbook_data.h"
#include "core/text/money_format.h"

#include <gtest/gtest.h>

#include "projection/projection_fixture.h"

namespace nurv::testing {
namespace {

// The arguments of one write() call of the fixture. Writes are applied in list order, and an id
// may come twice: the later payload of r3 is the one whose price counts.
struct CacheWrite {
    std::string type;
    std::string id;
    Json payload;
};

// The writes of one day together with the figures they must lead to. Payload amounts are in
// roubles and the expected ones in kopecks, so 1200.5 in a payload stands as 120050 here.
struct RevenueDay {
    const char* name;
    QDate day;
    std::vector<CacheWrite> writes;
    std::int64_t revenue = 0;        // kopecks
    std::int64_t rentalRevenue = 0;  // kopecks
    std::int64_t rentals = 0;
    // Lines that come out as zero must not be listed, since the test drops them before it compares
    // the maps.
    std::map<std::string, std::int64_t> lines;  // the composition's non-zero lines
};

// Gives the form 2026-03-02, used both as the start of the payloads' timestamps and as the key for
// business_date. The two have to agree, or a day's rows would not be found.
std::string isoDay(const QDate& day) { return day.toString(Qt::ISODate).toStdString(); }

// A rental that is both completed and paid, ended at noon of the day. Its payment as a cash row is
// a separate write that the caller has to add.
Json paidRental(const QDate& day, double price, const char* method) {
    return {{"actual_end_time", isoDay(day) + "T12:00:00"},
            {"payment_status", "paid"},
            {"total_amount", price},
            {"status", "completed"},
            {"payment_method", method},
            {"point_id", "p1"}};
}

Json cashRow(const QDate& day, const char* type, const char* category, double amount, const char* method,
             const char* entityType = nullptr, const char* entityId = nullptr) {
    Json row = {{"type", type},        {"category", category}, {"amount", amount}, {"payment_method", method},
                {"date", isoDay(day)}, {"point_id", "p1"}};
    // The link to another entity is left out entirely when not given, as for the manual income,
    // instead of being written as null.
    if (entityType) row["entity_type"] = entityType;
    if (entityId) row["entity_id"] = entityId;
    return row;
}

// Each case has a day of its own, so a day's totals hold one kind of money and a wrong figure
// points at its case.
std::vector<RevenueDay> revenueDays() {
    const QDate rentals(2026, 3, 2);
    const QDate repair(2026, 3, 3);
    const QDate shop(2026, 3, 4);
    const QDate manual(2026, 3, 5);
    const QDate correction(2026, 3, 6);
    // A rental and its cash row describe the same money and must count once: 1000 + 1200.50
    // roubles give 220050 kopecks, not twice that. The unpaid repair brings in only its prepayment
    // of 500, not its price of 1500. On the correction day the cash rows come to 600 - 100 - 100 +
    // 100 = 500, which equals the rental's corrected price, and the rental still counts once.
    return {
        {"rentals paid in cash and by card",
         rentals,
         {{"rentals", "r1", paidRental(rentals, 1000, "cash")},
          {"cash_operations", "c-r1", cashRow(rentals, "income", "Прокат", 1000, "cash", "rentals", "r1")},
          {"rentals", "r2", paidRental(rentals, 1200.5, "card")},
          {"cash_operations", "c-r2", cashRow(rentals, "income", "Прокат", 1200.5, "card", "rentals", "r2")}},
         220050,
         220050,
         2,
         {{"Прокат", 220050}}},
        {"a prepayment on a repair not yet paid",
         repair,
         {{"repairs",
           "rp1",
           {{"status", "in_progress"},
            {"payment_status", "unpaid"},
            {"created_at", isoDay(repair) + "T10:00:00"},
            {"total_amount", 1500},
            {"point_id", "p1"}}},
          {"cash_operations", "c-rp1",
           cashRow(repair, "income", "Предоплата за ремонт", 500, "cash", "repair_prepayment", "rp1")}},
         50000,
         0,
         0,
         {{"Ремонт: услуги", 50000}}},
        {"a shop sale",
         shop,
         {{"cash_operations", "c-s1",
           cashRow(shop, "income", "Магазин: аксессуары", 750, "card", "business_operations", "op-1")}},
         75000,
         0,
         0,
         {{"Продажи", 75000}}},
        {"a manual income",
         manual,
         {{"cash_operations", "c-m1", cashRow(manual, "income", "Прочий доход", 300.25, "transfer")}},
         30025,
         0,
         0,
         {{"Прочие доходы", 30025}}},
        // Paid 600, corrected to 500 with 100 given back in cash: the rows
        // the desk writes for it, the rental's own money (its price).
        {"a correction with money given back",
         correction,
         {{"rentals", "r3", paidRental(correction, 600, "cash")},
          {"cash_operations", "c-k1", cashRow(correction, "income", "Прокат", 600, "cash", "rental", "r3")},
          {"rentals", "r3", paidRental(correction, 500, "cash")},
          {"cash_operations", "c-k2",
           cashRow(correction, "expense", "Прокат", 100, "cash", "rental_financial_split", "r3")},
          {"cash_operations", "c-k3", cashRow(correction, "expense", "Прокат", 100, "cash", "rental_refund", "r3")},
          {"cash_operations", "c-k4",
           cashRow(correction, "income", "Прокат", 100, "cash", "rental_financial_reclassification", "r3")}},
         50000,
         50000,
         1,
         {{"Прокат", 50000}}},
    };
}

class RevenueFiguresTest : public ProjectionDatabaseTest {
protected:
    // Adds up however many daily rows the day has. A day without rows gives the default totals.
    AnalyticsFactTotals totalsOf(const QDate& day) {
        AnalyticsFactTotals totals;
        for (const Json& row : db().query("SELECT * FROM next_analytics_daily WHERE business_date = ?", {isoDay(day)}))
            totals = addFactTotals(totals, factTotalsFromDailyRow(row));
        return totals;
    }
};

TEST_F(RevenueFiguresTest, EveryFigureOfADayAddsUpToTheSameRevenue) {
    makeBaseline();
    const std::vector<RevenueDay> days = revenueDays();
    // All days are written before any is read, so each day is checked with the others present and
    // money that slipped into a neighbouring day would show.
    for (const RevenueDay& day : days) {
        // The loop variable hides the fixture's method of the same name, hence the explicit this.
        for (const CacheWrite& write : day.writes) this->write(write.type, write.id, write.payload);
    }
    // The writes themselves must have kept the projection current. If it were dirty, the
    // comparisons below would say nothing about the figures, so the test stops here.
    ASSERT_EQ(state()["dirty"], 0);
    const FinancialWorkbookReader workbook(*database, clock);
    for (const RevenueDay& day : days) {
        SCOPED_TRACE(day.name);
        const AnalyticsFactTotals totals = totalsOf(day.day);
        // The snapshot and the payments below are both derived from these totals, while the
        // workbook loads its data from the database by itself. The P&L check therefore compares
        // two separate ways to the same revenue.
        const ReportSnapshot s =
            snapshotFromFactTotals("", emptyPeriodSummary(day.day, day.day), "Заречье", totals, clock);
        EXPECT_EQ(s.income_total.kopecks(), day.revenue) << "Доходы";

        // The sum takes in every line, and the map keeps the non-zero ones by name. Checking both
        // catches money that is put on the wrong line while the sum still fits.
        std::int64_t composition = 0;
        std::map<std::string, std::int64_t> shown;
        for (const RevenueCompositionLine& line : revenueCompositionLines(s)) {
            composition += line.kopecks;
            if (line.kopecks != 0) shown[line.name] = line.kopecks;
        }
        EXPECT_EQ(composition, day.revenue) << "Состав выручки";
        EXPECT_EQ(shown, day.lines) << "Состав выручки, строки";

        // The methods must add up to the revenue after money given back. For the first day that is
        // 100000 in cash and 120050 by card, together 220050.
        const std::int64_t payments = totals.cash_income_minor + totals.card_income_minor +
                                      totals.transfer_income_minor + totals.bonus_income_minor;
        EXPECT_EQ(payments, day.revenue) << "Оплаты";

        // The range starts and ends on the same day, so the other days' writes must not reach this
        // total.
        const FinancialOverviewTotals pnl =
            financialOverviewTotals(workbook.loadFinancialWorkbookData(day.day, day.day, "", ""));
        EXPECT_EQ(pnl.totalRevenue, day.revenue) << "P&L, выручка";

        // The rental average check is the rental revenue per rental.
        EXPECT_EQ(s.rental_revenue.kopecks(), day.rentalRevenue) << "Прокат";
        // Both parts of the average are checked instead of the quotient, which has no value on the
        // days without rentals. The first day would give 220050 / 2 = 110025 kopecks.
        EXPECT_EQ(s.rental_count, day.rentals) << "Прокаты";
    }
}

TEST(RevenueComposition, TheLinesAddUpToTheIncomeWhateverTheSnapshotHolds) {
    // The snapshot is filled by hand with figures that don't agree with each other, something the
    // days above don't produce.
    ReportSnapshot s;
    s.rental_revenue = Money::fromRoubles(1000.5);
    s.repair_paid = Money::fromRoubles(700);
    s.repair_service_paid = Money::fromRoubles(500);
    s.repair_parts_paid = Money::fromRoubles(200.25);  // a split that overshoots the price paid
    s.part_sales = Money::fromRoubles(300);
    s.shop_bike_sales = Money::fromRoubles(12500.5);
    s.deposit_forfeited = Money::fromRoubles(1500);
    // The named lines come to 1000.50 + 500 + 200.25 + 300 + 12500.50 + 1500 = 16001.25 roubles,
    // which is 1.25 more than the income. The last line takes up the difference and so goes below
    // zero, to -125 kopecks.
    s.income_total = Money::fromRoubles(16000);
    const std::vector<RevenueCompositionLine> expected = {
        {"Прокат", 100050},      {"Ремонт: услуги", 50000},   {"Ремонт: запчасти", 20025}, {"Продажи", 30000},
        {"Велосипеды", 1250050}, {"Залоги удержано", 150000}, {"Прочие доходы", -125}};
    // Comparing the vectors also fixes the order of the lines, not only their amounts.
    EXPECT_EQ(revenueCompositionLines(s), expected);
    // repair_paid keeps its 700 while the rest goes to zero, and still no line may show money: the
    // repair lines come from the service and parts amounts alone.
    s.income_total = Money::fromRoubles(0);
    s.rental_revenue = Money::fromRoubles(0);
    s.repair_service_paid = s.repair_parts_paid = s.part_sales = s.shop_bike_sales = s.deposit_forfeited =
        Money::fromRoubles(0);
    for (const RevenueCompositionLine& line : revenueCompositionLines(s)) EXPECT_EQ(line.kopecks, 0) << line.name;
}

}  // namespace
}  // namespace nurv::testing

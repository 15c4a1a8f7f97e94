// One day of six paid rentals (5 900 ₽ taken), two of them giving money
// back through the desk's own writers: a return of both bikes of a pair with
// 200,50 ₽ refunded, and an administrative correction from 1 000 to 850,50 ₽
// of a rental paid in an earlier shift, its refund and its internal transfer
// pair beside the kept payment. Every figure of the day (the report that
// «Отчёты», the evening card and text read, the analytics composition and
// payments, the P&L of the workbook) takes the same rental revenue, 5 550 ₽,
// and none of the rentals' rows is an expense.

#include "analytics/projection/analytics_sql_support.h"
#include "analytics/section/analytics_fact_totals.h"
#include "analytics/section/revenue_composition.h"
#include "analytics/tasks/worker_tasks.h"
#include "analytics/workbook/financial_overview_totals.h"
#include "analytics/workbook/financial_workbook_data.h"
#include "core/text/money_format.h"
#include "rentals/changes/refund/build_rental_refund_operation.h"
#include "rentals/operations/bodies/build_rental_admin_correction_operation.h"
#include "rentals/operations/store/business_operation_store.h"
#include "session/records/login_record.h"

#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "report_sources_fixture.h"
#include "support/async_test.h"

namespace nurv::testing {
namespace {

constexpr const char* kPoint = "a0a0a0a0-0000-4000-8000-000000000001";
constexpr const char* kClient = "c1c1c1c1-0000-4000-8000-000000000001";
constexpr const char* kEarlierShift = "5eed0003-0000-4000-8000-000000000001";
constexpr const char* kCorrection = "0c0c0c0c-0000-4000-8000-000000000001";

// The rows' ids are server UUIDs, as the writers require: rental n, its
// item m and that item's bike.
std::string rentalId(int n) { return "d1d1d1d1-0000-4000-8000-00000000000" + std::to_string(n); }
std::string itemId(int n, int m) {
    return "11111111-0000-4000-8000-0000000000" + std::to_string(n) + std::to_string(m);
}
std::string bikeId(int n, int m) {
    return "b1b1b1b1-0000-4000-8000-0000000000" + std::to_string(n) + std::to_string(m);
}

struct SeedItem {
    std::string id;
    std::string bike;
    double price = 0;
};

class RentalRevenueDayTest : public ReportSourcesTest {
protected:
    void SetUp() override {
        ReportSourcesTest::SetUp();
        openSources("2025-03-05T15:00:00Z");
        operations = std::make_unique<BusinessOperationStore>(
            *database, [] { return std::optional<std::string>("actor-1"); },
            BusinessOperationStore::PreOperationRefresh{}, clock);
        operations->openPreparedDatabase();
        admin.role = "super_admin";
        admin.login = "anna";
        admin.fullName = "Анна Смирнова";
        admin.employeeId = 7;
        employee.id = 7;
        employee.name = "Анна";
        employee.local_ref = "eeeeeeee-0000-4000-8000-000000000001";
        point = RentalPoint{1, "Набережная", std::string(kPoint)};
        put("rental_points", kPoint, {{"id", kPoint}, {"name", "Набережная"}});
        put("clients", kClient, {{"id", kClient}, {"first_name", "Иван"}, {"phone", "+79001112233"}});
    }
    void TearDown() override {
        operations.reset();
        closeSources();
        ReportSourcesTest::TearDown();
    }

    void put(const std::string& type, const std::string& id, const Json& payload) {
        store->runEntityCacheTransaction([&](SqliteDatabase& tx) {
            store->upsertEntityCacheRow(tx, std::nullopt, id, type, payload, std::nullopt, "upsert");
        });
    }
    // A rental of the day at the point, paid in cash by one income row of
    // `shift`; finished at noon unless `active`.
    void putRental(const std::string& id, const std::vector<SeedItem>& items, bool active = false,
                   const char* shift = nullptr) {
        double total = 0;
        for (const SeedItem& item : items) total += item.price;
        Json rental = {{"id", id},
                       {"point_id", kPoint},
                       {"client_id", kClient},
                       {"tariff_type", "hourly"},
                       {"status", active ? "active" : "completed"},
                       {"total_amount", total},
                       {"paid_amount", total},
                       {"payment_method", "cash"},
                       {"payment_status", "paid"},
                       {"start_time", "2025-03-05T09:00:00Z"},
                       {"planned_end_time", "2025-03-05T13:00:00Z"},
                       {"revision", 7}};
        if (!active) rental["actual_end_time"] = "2025-03-05T12:00:00Z";
        put("rentals", id, rental);
        for (const SeedItem& item : items) {
            put("bikes", item.bike,
                {{"id", item.bike},
                 {"point_id", kPoint},
                 {"name", "Велосипед " + item.bike},
                 {"category", "adult"},
                 {"status", active ? "rented" : "available"},
                 {"revision", 3}});
            Json row = {{"id", item.id},
                        {"rental_id", id},
                        {"bike_id", item.bike},
                        {"price", item.price},
                        {"status", active ? "active" : "returned"},
                        {"revision", 2}};
            if (!active) row["actual_end_time"] = "2025-03-05T12:00:00Z";
            put("rental_items", item.id, row);
        }
        const std::string payment = "ca5ca5ca-0000-4000-8000-" + id.substr(24);
        Json income = {{"id", payment},        {"type", "income"},
                       {"amount", total},      {"payment_method", "cash"},
                       {"point_id", kPoint},   {"entity_type", "rental"},
                       {"entity_id", id},      {"category", "Прокат"},
                       {"date", "2025-03-05"}, {"created_at", "2025-03-05T09:00:00Z"}};
        if (shift) income["shift_id"] = shift;
        put("cash_operations", payment, income);
    }

    // Both bikes of the pair back early, 200,50 ₽ given back in cash.
    void returnThePairWithARefund() {
        RentalRefundInputs in;
        in.login = &admin;
        in.clientId = kClient;
        in.employee = employee;
        in.occurredAt = *Instant::parseIso8601("2025-03-05T11:00:00Z");
        in.refundAmount = Money::fromRoubles(200.5);
        in.point = point;
        in.refundMethod = "cash";
        in.rentalId = rentalId(1);
        in.itemIds = {itemId(1, 1), itemId(1, 2)};
        in.rentalRevision = 7;
        runTask(buildRentalRefundOperation(operations.get(), std::move(in)));
    }
    // The rental paid 1 000 ₽ in an earlier shift lowered to 850,50 ₽, the
    // 149,50 ₽ given back in cash.
    void correctTheEarlierRental() {
        RentalAdminCorrectionInputs in;
        in.actor = &admin;
        in.operationId = kCorrection;
        in.rentalId = rentalId(2);
        in.expectedRevision = 7;
        in.operatorEmployee = employee;
        in.point = point;
        in.reason = "Ошибка кассира";
        in.items = {RentalItemState{itemId(2, 1), bikeId(2, 1), Money::fromRoubles(850.5), "returned", std::nullopt,
                                    *Instant::parseIso8601("2025-03-05T12:00:00Z")}};
        in.totalAmount = Money::fromRoubles(850.5);
        in.paidAmount = Money::fromRoubles(850.5);
        in.currentComposition = {PaymentMethodAmount{"cash", Money::fromRoubles(1000)}};
        in.newComposition = {PaymentMethodAmount{"cash", Money::fromRoubles(850.5)}};
        in.adjustmentPaymentMethod = "cash";
        in.operationTime = *Instant::parseIso8601("2025-03-05T13:00:00Z");
        runTask(buildRentalAdminCorrectionOperation(operations.get(), in));
    }

    // The day's live cash rows of the rentals as "entity type|type|kopecks".
    std::multiset<std::string> rentalCashRows() {
        std::multiset<std::string> rows;
        for (const Json& row : database->open()->query(
                 "SELECT json_extract(payload_json, '$.entity_type') AS kind, json_extract(payload_json, '$.type') "
                 "AS direction, json_extract(payload_json, '$.amount') AS amount FROM next_entity_cache WHERE "
                 "entity_type = 'cash_operations' AND operation <> 'delete'"))
            rows.insert(row["kind"].get<std::string>() + "|" + row["direction"].get<std::string>() + "|" +
                        std::to_string(Money::fromRoubles(row["amount"].get<double>()).kopecks()));
        return rows;
    }

    ReportSnapshot reportOfTheDay() {
        const Instant day = *Instant::parseIso8601("2025-03-05T00:00:00");
        return runTask(computeReportSnapshot(&service, day, day, point, nullptr, false, false, std::nullopt));
    }
    // The projection as analytics reads it: rebuilt once the writes left it
    // behind (a bike's change does).
    ReportSnapshot analyticsOfTheDay() {
        AnalyticsSqlSupport projection(*database, analyticsProjectionWorker(), clock);
        runTask(projection.ensureAnalyticsProjectionReady());
        AnalyticsFactTotals totals;
        for (const Json& row :
             database->open()->query("SELECT * FROM next_analytics_daily WHERE business_date = '2025-03-05'"))
            totals = addFactTotals(totals, factTotalsFromDailyRow(row));
        const QDate day(2025, 3, 5);
        return snapshotFromFactTotals("", emptyPeriodSummary(day, day), "Набережная", totals, clock);
    }

    std::unique_ptr<BusinessOperationStore> operations;
    LoginRecord admin;
    EmployeeRecord employee;
    RentalPoint point;
};

TEST_F(RentalRevenueDayTest, EveryFigureTakesTheRentalsRevenueLessWhatWasGivenBackAndNoInternalMove) {
    putRental(rentalId(1), {{itemId(1, 1), bikeId(1, 1), 600}, {itemId(1, 2), bikeId(1, 2), 500}}, true);
    putRental(rentalId(2), {{itemId(2, 1), bikeId(2, 1), 1000}}, false, kEarlierShift);
    const double prices[] = {900, 1000, 950, 950};
    for (int n = 3; n <= 6; ++n) putRental(rentalId(n), {{itemId(n, 1), bikeId(n, 1), prices[n - 3]}});
    returnThePairWithARefund();
    correctTheEarlierRental();
    // The writers' rows: the six payments (5 900), the refund of the pair, and
    // beside the kept payment the correction's split given back, its refund
    // and its transfer taken in again.
    EXPECT_EQ(rentalCashRows(), (std::multiset<std::string>{
                                    "rental|income|110000", "rental|income|100000", "rental|income|90000",
                                    "rental|income|100000", "rental|income|95000", "rental|income|95000",
                                    "rental_refund|expense|20050", "rental_financial_split|expense|14950",
                                    "rental_refund|expense|14950", "rental_financial_reclassification|income|14950"}));

    const std::int64_t revenue = 555000;
    const ReportSnapshot report = reportOfTheDay();
    EXPECT_EQ(report.rental_count, 6);
    EXPECT_EQ(report.rental_revenue.kopecks(), revenue) << "Отчёты, вечерний отчёт: Прокат";
    EXPECT_EQ(report.income_total.kopecks(), revenue) << "Отчёты: доходы";
    EXPECT_EQ(report.expense_total.kopecks(), 0) << "Отчёты: расходы";
    EXPECT_EQ(report.cash_income_total.kopecks(), revenue) << "Отчёты: наличные";
    EXPECT_EQ(report.cash_expense_total.kopecks(), 0) << "Отчёты: расходы наличными";

    const ReportSnapshot analytics = analyticsOfTheDay();
    EXPECT_EQ(analytics.rental_revenue.kopecks(), revenue) << "Аналитика: Прокат";
    EXPECT_EQ(analytics.expense_total.kopecks(), 0) << "Аналитика: расходы";
    std::map<std::string, std::int64_t> composition;
    for (const RevenueCompositionLine& line : revenueCompositionLines(analytics))
        if (line.kopecks != 0) composition[line.name] = line.kopecks;
    EXPECT_EQ(composition, (std::map<std::string, std::int64_t>{{"Прокат", revenue}})) << "Состав выручки";
    EXPECT_EQ(analytics.cash_income_total.kopecks(), revenue) << "Аналитика: наличные";

    const FinancialWorkbookReader workbook(*database, clock);
    const FinancialOverviewTotals pnl =
        financialOverviewTotals(workbook.loadFinancialWorkbookData(QDate(2025, 3, 5), QDate(2025, 3, 5), "", ""));
    EXPECT_EQ(pnl.totalRevenue, revenue) << "P&L: выручка";
    EXPECT_EQ(pnl.totalOperatingExpense, 0) << "P&L: расходы";
}

}  // namespace
}  // namespace nurv::testing

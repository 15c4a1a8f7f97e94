/*
 * Checks the cash figures of the workbook at three levels: the computation over rows made in
 * memory, the decoding of one cached JSON row, and the reader that works on a real database. The
 * first two need no storage, so a failure there points at the rules and not at the loading. The
 * last one writes to the cache while the reader is between its reads, and so covers the
 * consistency of a load. Amounts are whole minor units, a hundredth of the written sum.
 */
#include "analytics/workbook/financial_workbook_data.h"
#include "core/database/main_database.h"
#include "core/errors/errors_compute.h"
#include "core/sqlite/sqlite_database.h"

#include <gtest/gtest.h>

#include "support/data_location.h"
#include "support/fake_clock.h"
#include "support/temp_dir.h"

#include <string>
#include <vector>

namespace nurv {
namespace {

// Local time in the tests is Moscow (UTC+3).
Instant workbookAt(const char* text) { return *Instant::parseIso8601(text); }

// Noon falls on the same calendar day in Moscow and in UTC, so a row made here cannot slip into a
// neighbouring day or month.
CashWorkbookSourceRow operation(const char* id, const char* day, std::string type, std::string category,
                                std::int64_t amount, std::string point = "Центр") {
    CashWorkbookSourceRow row;
    row.entity_id = id;
    row.operation_at = workbookAt((std::string(day) + "T12:00:00").c_str());
    row.created_at = row.operation_at;
    row.type = std::move(type);
    row.category = std::move(category);
    row.amount_minor = amount;
    row.point = std::move(point);
    // Profit and cash land in the same month as long as both moments agree. A test that wants them
    // apart must overwrite period_at and period_basis itself, as the rent row does.
    row.period_at = row.operation_at;
    row.period_basis = "Дата операции";
    return row;
}

// The bounds lie in the middle of January and March, yet every touched month gets a row keyed by
// its first day. The bounds still cut the operations: 20 March is dropped although March is
// listed.
TEST(FinancialWorkbookData, MonthsOfThePeriodInEitherOrder) {
    nurv::testing::FakeClock clock;
    const std::vector<CashWorkbookSourceRow> rows = {
        operation("a", "2026-01-20", "income", "Прокат", 100000),
        operation("b", "2026-02-10", "expense", "Хозтовары", 30000),
        operation("c", "2026-03-05", "expense", "Зарплата", 20000),
        operation("d", "2026-03-20", "income", "Прокат", 999),  // after the period
    };
    const FinancialWorkbookData data =
        buildFinancialWorkbookData(QDate(2026, 1, 15), QDate(2026, 3, 10), rows, "", "", clock);
    // The same bounds swapped. The builder has to put them in order before it lists months, and
    // date_from and date_to report the ordered pair.
    const FinancialWorkbookData reversed =
        buildFinancialWorkbookData(QDate(2026, 3, 10), QDate(2026, 1, 15), rows, "", "", clock);
    ASSERT_EQ(data.months.size(), 3u);
    EXPECT_EQ(data.months[0].month, QDate(2026, 1, 1));
    EXPECT_EQ(data.months[2].month, QDate(2026, 3, 1));
    EXPECT_EQ(data.months[0].revenue_minor, 100000);
    EXPECT_EQ(data.months[1].operating_expense_minor, 30000);
    EXPECT_EQ(data.months[1].cash_outflow_minor, 30000);
    // February has no income, so the net flow is 0 - 30000.
    EXPECT_EQ(data.months[1].net_cash_flow_minor, -30000);
    EXPECT_EQ(data.months[2].payroll_minor, 20000);
    // Payroll is kept apart from operating expense but still lowers the profit: 0 - 20000 =
    // -20000. Had the income of 20 March slipped in, this would be -19001.
    EXPECT_EQ(data.months[2].operating_profit_minor, -20000);
    EXPECT_EQ(reversed.date_from, QDate(2026, 1, 15));
    EXPECT_EQ(reversed.date_to, QDate(2026, 3, 10));
    ASSERT_EQ(reversed.months.size(), 3u);
    EXPECT_EQ(reversed.months[1].operating_expense_minor, 30000);
    ASSERT_EQ(data.operations.size(), 3u);
    EXPECT_EQ(data.operations[0].id, "a");
    ASSERT_EQ(data.points.size(), 1u);
    EXPECT_EQ(data.points[0].point, "Центр");
    EXPECT_EQ(data.points[0].row_type, "Точка");
    // Points are summed over the whole period rather than by month, so all three rows meet here:
    // 100000 - 30000 - 20000 = 50000.
    EXPECT_EQ(data.points[0].operating_profit_minor, 100000 - 30000 - 20000);
    EXPECT_EQ(data.points[0].net_cash_flow_minor, 100000 - 30000 - 20000);
}

TEST(FinancialWorkbookData, BusinessWideRowSelectedPointAndAccrualMonths) {
    nurv::testing::FakeClock clock;
    CashWorkbookSourceRow rent = operation("rent", "2026-05-03", "expense", "Аренда помещения", 50000, "");
    // The payment stays on 3 May while the period it pays for moves to April. Profit and loss
    // follows period_at and cash flow follows operation_at, so one row feeds two different months.
    rent.period_at = workbookAt("2026-04-15T00:00:00");
    rent.period_basis = "Структурированный период: accounting_period";
    const std::vector<CashWorkbookSourceRow> rows = {rent, operation("x", "2026-05-04", "income", "Прокат", 700)};

    const FinancialWorkbookData all =
        buildFinancialWorkbookData(QDate(2026, 4, 1), QDate(2026, 5, 31), rows, "", "", clock);
    ASSERT_EQ(all.months.size(), 2u);
    EXPECT_EQ(all.months[0].operating_expense_minor, 50000);  // April's profit and loss
    EXPECT_EQ(all.months[0].cash_outflow_minor, 0);
    EXPECT_EQ(all.months[1].operating_expense_minor, 0);
    EXPECT_EQ(all.months[1].cash_outflow_minor, 50000);  // May's cash flow
    ASSERT_EQ(all.points.size(), 2u);
    // Sorted by UTF-16 code units: О before Ц.
    EXPECT_EQ(all.points[0].point, "Общие расходы бизнеса");
    // Costs tied to no single point get a row of their own, told apart from real points by
    // row_type, so the point table still adds up to the business.
    EXPECT_EQ(all.points[0].row_type, "Общие расходы бизнеса");
    EXPECT_EQ(all.points[0].operating_expense_minor, 50000);
    EXPECT_EQ(all.points[1].point, "Центр");
    EXPECT_EQ(all.points[1].revenue_minor, 700);

    // A selected point without operations still yields one row of zeros under the given name, so
    // the table is not left blank.
    const FinancialWorkbookData quiet =
        buildFinancialWorkbookData(QDate(2026, 4, 1), QDate(2026, 5, 31), rows, "srv-park", "Парк", clock);
    EXPECT_TRUE(quiet.operations.empty());
    ASSERT_EQ(quiet.points.size(), 1u);
    EXPECT_EQ(quiet.points[0].point, "Парк");
    EXPECT_EQ(quiet.points[0].revenue_minor, 0);
    EXPECT_EQ(quiet.points[0].net_cash_flow_minor, 0);
    EXPECT_EQ(quiet.point_name, "Парк");
}

TEST(FinancialWorkbookData, CachedRowsReadWithTheirDirectories) {
    const Json row = {{"entity_id", " op-1 "},
                      {"payload_json", R"({"type":"expense","amount":"-12,50","category":" Хозтовары ",
                        "point_id":"p1","employee_id":"e1","modified_by_user_id":"u1","created_at":"2026-05-02T09:00:00Z",
                        "expense_period":"2026-04-01","payment_type":"Карта","description":"лампы"})"},
                      {"operation", "upsert"},
                      {"revision", 4},
                      {"changed_at", "2026-05-02T10:00:00Z"},
                      {"business_date", "2026-05-02"}};
    // The three directories map ids to names in the order users, employees, points: u1 becomes the
    // actor, e1 the employee and p1 the point. Swapping two of them would compile, as they have
    // the same shape.
    const CashWorkbookSourceRow source =
        readCashWorkbookSourceRow(row, {{"u1", "Админ"}}, {{"e1", "Иван"}}, {{"p1", "Центр"}});
    EXPECT_EQ(source.entity_id, "op-1");
    // The business date has no time and gives local midnight, while created_at comes from the
    // payload at 09:00 and not from changed_at at 10:00.
    EXPECT_EQ(source.operation_at, workbookAt("2026-05-02T00:00:00"));
    EXPECT_EQ(source.created_at, workbookAt("2026-05-02T09:00:00Z"));
    // The text "-12,50" has a decimal comma and a sign. The result is 1250: the sign is dropped,
    // since the type carries the direction.
    EXPECT_EQ(source.amount_minor, 1250);
    EXPECT_EQ(source.category, "Хозтовары");
    EXPECT_EQ(source.point, "Центр");
    EXPECT_EQ(source.employee, "Иван");
    // The payload names no counterparty, so the employee's name stands in.
    EXPECT_EQ(source.counterparty, "Иван");
    EXPECT_EQ(source.actor, "Админ");
    EXPECT_EQ(source.payment_method, "Карта");
    EXPECT_EQ(source.comment, "лампы");
    EXPECT_EQ(source.period_basis, "Структурированный период: expense_period");
    EXPECT_EQ(source.period_at, workbookAt("2026-04-01T00:00:00"));
    EXPECT_EQ(source.revision, 4);
    EXPECT_FALSE(source.deleted);

    // The payload is an array and not an object. The row must still be read, with a zero amount,
    // and the deletion is recognised from the operation word alone.
    const CashWorkbookSourceRow broken = readCashWorkbookSourceRow({{"entity_id", "op-2"},
                                                                    {"payload_json", "[1]"},
                                                                    {"operation", "Удалено"},
                                                                    {"changed_at", "2026-05-03T10:00:00Z"},
                                                                    {"business_date", nullptr}},
                                                                   {}, {}, {});
    EXPECT_TRUE(broken.deleted);
    EXPECT_EQ(broken.amount_minor, 0);
    EXPECT_EQ(broken.operation_at, workbookAt("2026-05-03T10:00:00Z"));  // the created moment of changed_at
    EXPECT_EQ(broken.period_basis, "Дата операции");
}

class FinancialWorkbookReaderTest : public nurv::testing::TempDirTest {
protected:
    // Writes straight to the table under a fixed date. Repeating an id leaves one row but still
    // counts as a change to the cache, which the restless reader below depends on.
    void cash(SqliteDatabase& db, const std::string& id) {
        db.execute(
            "INSERT OR REPLACE INTO next_entity_cache (entity_type, entity_id, payload_json, cached_at, business_date) "
            "VALUES ('cash_operations', ?, ?, '2026-05-02T12:00:00Z', '2026-05-02')",
            {id, R"({"type":"income","amount":10,"category":"Прокат","date":"2026-05-02"})"});
    }
    nurv::testing::FakeClock clock;
};

TEST_F(FinancialWorkbookReaderTest, AMovedGenerationRepeatsTheReadsOnceThenFails) {
    MainDatabase database(nurv::testing::dataLocationIn(tempDir()));
    cash(*database.open(), "op-1");

    int rounds = 0;
    // The hook runs once in each round of reads. Writing only in the first round makes that round
    // inconsistent and lets the second succeed.
    FinancialWorkbookReader once(database, clock, [&](SqliteDatabase& db) {
        if (rounds++ == 0) cash(db, "op-2");  // lands between the first round's reads
    });
    const FinancialWorkbookData data = once.loadFinancialWorkbookData(QDate(2026, 5, 1), QDate(2026, 5, 31), "", "");
    EXPECT_EQ(rounds, 2);
    // Both rows are present, so the result comes from the repeated round and not from the first
    // one.
    EXPECT_EQ(data.operations.size(), 2u);

    // This hook writes in every round, so the second round is disturbed as well. The reader must
    // then give up with an error instead of looping or returning mixed data.
    FinancialWorkbookReader restless(database, clock, [&](SqliteDatabase& db) { cash(db, "op-3"); });
    EXPECT_THROW(restless.loadFinancialWorkbookData(QDate(2026, 5, 1), QDate(2026, 5, 31), "", ""),
                 AnalyticsCashChangedError);
}

}  // namespace
}  // namespace nurv

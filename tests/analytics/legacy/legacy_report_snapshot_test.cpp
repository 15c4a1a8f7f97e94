/*
 * Checks the report snapshot built from the legacy cache tables against rows whose totals can be
 * worked out by hand. A test first creates the tables, then inserts rows, then builds a snapshot
 * for a period and a point, and compares its fields with literal figures. The clock is fixed, so
 * what counts as today or as late does not depend on when the tests run. Two tests rebuild the
 * tables inside a loop, because the rows of one pass would otherwise be added to the next. The
 * last test needs no tables and looks at the SQL condition that recognises cash payments.
 */
#include "analytics/legacy/legacy_report_snapshot.h"
#include "analytics/section/revenue_composition.h"

#include "core/text/money.h"
#include "core/text/money_format.h"
#include "legacy_fixture.h"

#include <gtest/gtest.h>

#include <functional>
#include <iomanip>

#include "support/fake_clock.h"

namespace nurv {
namespace legacy_report_snapshot_test {

// The text has to be valid ISO 8601, because the parse result is dereferenced without a check. The
// literals passed here carry no zone suffix.
Instant local(const char* text) { return *Instant::parseIso8601(text); }

// Adds the table layout, a fixed clock and a short build call to the exec and database members of
// the base fixture. The tables are not created in SetUp, since a test has to choose the expense
// layout first.
class LegacyReportSnapshotTest : public testing::LegacyCacheTest {
protected:
    // Needs a database without these tables, as the statements are plain CREATE TABLE and fail on
    // a second run. The flag decides whether expense_cache has a category column, so a positional
    // INSERT into it takes nine values with the column and eight without. Amounts, part prices and
    // shift cash are declared without a type, so SQLite keeps a number given as text as text;
    // tests rely on this to feed in '50' or '6637,36'.
    void createCaches(bool expenseCategory) {
        exec(std::string("CREATE TABLE clients (id INTEGER, name TEXT, cached_at TEXT);"
                         "CREATE TABLE inventory_cache (id INTEGER, point_name TEXT, status TEXT, cached_at TEXT);"
                         "CREATE TABLE rental_cache (id INTEGER, point_name TEXT, status TEXT, tariff_type TEXT,"
                         " start_time TEXT, end_time TEXT, closed_at TEXT, created_at TEXT, price REAL,"
                         " has_card INTEGER, client_id INTEGER, cached_at TEXT);"
                         "CREATE TABLE repair_cache (id INTEGER, point_name TEXT, price REAL, payment_status TEXT,"
                         " status TEXT, created_at TEXT, closed_at TEXT, updated_at TEXT, cached_at TEXT);"
                         "CREATE TABLE parts_cache (id INTEGER, point_name TEXT, quantity, selling_price,"
                         " cached_at TEXT);"
                         "CREATE TABLE income_cache (id INTEGER, point_name TEXT, amount, payment_type TEXT,"
                         " category TEXT, comment TEXT, date TEXT, cached_at TEXT);"
                         "CREATE TABLE expense_cache (id INTEGER, point_name TEXT, amount, payment_type TEXT,") +
             (expenseCategory ? " category TEXT," : "") +
             " comment TEXT, employee_id INTEGER, date TEXT, cached_at TEXT);"
             "CREATE TABLE shifts_cache (id INTEGER, point_name TEXT, status TEXT, date TEXT, cash_start,"
             " cash_expected, cash_end, cached_at TEXT);"
             "CREATE TABLE outbox_operations (id INTEGER, status TEXT);"
             "CREATE TABLE client_photo_outbox (id INTEGER, status TEXT);");
    }
    // An empty optional leaves that side of the period open. The point defaults to the one most
    // rows belong to, and an empty string takes in rows of every point, as the expense test shows
    // with its advances.
    ReportSnapshot build(std::optional<Instant> from, std::optional<Instant> to, const char* point = "Центр") {
        return buildLegacyReportSnapshot(CatalogEngineStore(*database), from, to, point, clock);
    }
    // Now is 15:00 on 7 March 2024. The title "Сегодня" and the late rental count both hang on
    // this value, so moving it changes expected results in several tests.
    nurv::testing::FakeClock clock{local("2024-03-07T15:00:00")};
};

// Bounds act by calendar day and not by time of day. The income rows hold a bare date, yet the row
// of 1 March is found by a period that both starts and ends at 09:00 on that day.
TEST_F(LegacyReportSnapshotTest, TitlesAndPeriodBounds) {
    createCaches(true);
    exec(
        "INSERT INTO income_cache VALUES (1, 'Центр', 100, 'Наличные', 'Прокат', '', '2024-03-07', NULL),"
        " (2, 'Центр', 50, 'card', 'Прокат', '', '2024-03-01', NULL)");
    // One period with the title and the income in roubles it should give. With 100 on 7 March and
    // 50 on 1 March, the income alone tells which of the two rows the period let in.
    struct Case {
        std::optional<Instant> from;
        std::optional<Instant> to;
        std::string title;
        double income;
    };
    // The cases cover both sides open, today, only a start, only an end, and a single day that is
    // not today. A start on 2 March leaves out the 50, giving 100; an end on 2 March leaves out
    // the 100, giving 50.
    const std::vector<Case> cases{
        {std::nullopt, std::nullopt, "Все время", 150},
        {local("2024-03-07T09:00:00"), local("2024-03-07T20:00:00"), "Сегодня", 100},
        {local("2024-03-02T09:00:00"), std::nullopt, "с 02.03.2024", 100},
        {std::nullopt, local("2024-03-02T09:00:00"), "до 02.03.2024", 50},
        {local("2024-03-01T09:00:00"), local("2024-03-01T09:00:00"), "01.03.2024", 50},
    };
    for (const Case& c : cases) {
        const ReportSnapshot s = build(c.from, c.to);
        EXPECT_EQ(s.period_title, c.title);
        EXPECT_DOUBLE_EQ(s.income_total.roubles(), c.income) << c.title;
        EXPECT_EQ(s.date_from.has_value(), c.from.has_value());
    }
    // The open period takes both rows, so the split by payment shows: 'Наличные' goes to cash with
    // 100 and 'card' to card with 50.
    const ReportSnapshot all = build(std::nullopt, std::nullopt);
    EXPECT_DOUBLE_EQ(all.cash_income_total.roubles(), 100);
    EXPECT_DOUBLE_EQ(all.card_income_total.roubles(), 50);
    EXPECT_EQ(all.point_name, "Центр");
}

// Mixes figures bound to the period with figures describing the current state. Stock, active
// rentals, active shifts, queued operations, clients and parts are counted whatever the period;
// rental revenue and shift cash follow it.
TEST_F(LegacyReportSnapshotTest, RentalsInventoryAndCountsOutsideThePeriod) {
    createCaches(true);
    // The rows hold one trap per rule: a unit at another point, a deleted rental, an empty end
    // time, statuses in Russian and in English, a status with a capital letter, and numbers stored
    // as text. Clients 7 and 8 have two rentals apiece that count, while client 9 has only the
    // deleted one.
    exec(
        "INSERT INTO inventory_cache (id, point_name, status) VALUES (1, 'Центр', NULL), (2, 'Центр', ''),"
        " (3, 'Центр', 'repair'), (4, 'Центр', 'rented'), (5, 'Заречье', 'free');"
        "INSERT INTO rental_cache (id, point_name, status, tariff_type, start_time, end_time, price, has_card,"
        " client_id) VALUES"
        " (1, 'Центр', 'rented', 'hourly', '2024-01-01T10:00:00', '2024-03-07T14:59:00', 300, 1, 7),"
        " (2, 'Центр', 'открыт', 'night', '2024-03-07T10:00:00', '', 500, 0, 7),"
        " (3, 'Центр', 'active', 'day', '2024-03-07T10:00:00', '2024-03-07T15:30:00', 200, 0, 8),"
        " (4, 'Центр', 'deleted', 'day', '2024-03-07T10:00:00', '2024-03-07T11:00:00', 900, 0, 9),"
        " (5, 'Центр', 'closed', 'сутки', '2024-03-06T10:00:00', '2024-03-07T10:00:00', 1000, 1, 8);"
        "INSERT INTO shifts_cache VALUES (1, 'Центр', 'Active', '2024-03-01', 100, 200, 300, NULL),"
        " (2, 'Центр', 'closed', '2024-03-07', 10, 20, '30', '2024-03-07T20:00:00');"
        "INSERT INTO outbox_operations VALUES (1, 'Pending'), (2, 'Failed'), (3, 'Pending');"
        "INSERT INTO client_photo_outbox VALUES (1, 'Pending');"
        "INSERT INTO clients VALUES (1, 'А', '2024-03-05T10:00:00'), (2, 'Б', NULL);"
        "INSERT INTO parts_cache VALUES (1, 'Центр', 1, 100, '2024-03-06T10:00:00'), (2, 'Центр', 3, '50', NULL)");
    const ReportSnapshot today = build(local("2024-03-07T00:00:00"), local("2024-03-07T00:00:00"));
    EXPECT_EQ(today.period_title, "Сегодня");
    EXPECT_EQ(today.inventory_total, 4);
    EXPECT_EQ(today.inventory_free, 2);  // NULL and empty status
    // Busy is whatever is not free, so the unit under repair is counted here and again in the
    // repair figure: 4 in total less 2 free gives 2.
    EXPECT_EQ(today.inventory_busy, 2);
    EXPECT_EQ(today.inventory_repair, 1);
    EXPECT_EQ(today.active_rentals, 3);  // rented, открыт, active; the dates do not matter
    EXPECT_EQ(today.late_rentals, 1);    // ended 14:59 as text before 15:00
    EXPECT_EQ(today.rental_count, 4);    // 2 and 3 by start, 5 by closed end, 1 by its end
    // Rentals 1 and 5 have the card flag set.
    EXPECT_EQ(today.loyalty_rental_count, 2);
    EXPECT_EQ(today.night_rental_bikes, 1);
    // 'day' and 'сутки' both mean a daily tariff, so rentals 3 and 5 count; the deleted rental 4
    // is a daily one too but stays out.
    EXPECT_EQ(today.daily_rental_bikes, 2);
    // 300 + 500 + 200 + 1000. The 900 of the deleted rental is left out, and rentals still running
    // add their full price.
    EXPECT_DOUBLE_EQ(today.rental_revenue.roubles(), 2000);
    EXPECT_EQ(today.repeat_rental_client_count, 2);
    // Shift 1 is dated 1 March, outside the period, and still counts as active. Its cash does not
    // enter the sums below, which come from shift 2 alone: 10 at the start and the text '30' read
    // as 30 at the end.
    EXPECT_EQ(today.active_shifts, 1);
    EXPECT_DOUBLE_EQ(today.shift_cash_start.roubles(), 10);
    EXPECT_DOUBLE_EQ(today.shift_cash_end.roubles(), 30);
    EXPECT_EQ(today.pending_operations, 2);
    EXPECT_EQ(today.failed_operations, 1);
    EXPECT_EQ(today.pending_photos, 1);
    EXPECT_EQ(today.clients_total, 2);
    EXPECT_EQ(today.parts_total, 2);
    EXPECT_EQ(today.parts_low, 1);
    // 1 × 100 + 3 × 50, the second price being stored as text.
    EXPECT_DOUBLE_EQ(today.parts_retail_value.roubles(), 250);
    // The latest cached_at found across the tables, here from the closed shift; the client's 5
    // March and the part's 6 March are older, and NULL values do not get in the way.
    EXPECT_EQ(today.last_cache_at, "2024-03-07T20:00:00");
}

// Repair 1 falls on the day, repair 2 is an old one still open, and repair 3 was finished and paid
// a month earlier. The day's count and money come from repair 1 only, while the open and overdue
// counts still see repair 2, created on 1 March.
TEST_F(LegacyReportSnapshotTest, RepairsPaidUnpaidAndTheirSplit) {
    createCaches(true);
    exec(
        "INSERT INTO repair_cache (id, point_name, price, payment_status, status, created_at, closed_at) VALUES"
        " (1, 'Центр', 1000, 'Оплачено', 'done', '2024-03-07T09:00:00', '2024-03-07T11:00:00'),"
        " (2, 'Центр', 400, 'unpaid', 'pending', '2024-03-01T09:00:00', NULL),"
        " (3, 'Центр', 700, 'paid', 'done', '2024-02-01T09:00:00', '2024-02-02T09:00:00')");
    const ReportSnapshot today = build(local("2024-03-07T00:00:00"), local("2024-03-07T00:00:00"));
    EXPECT_EQ(today.repair_count, 1);
    EXPECT_EQ(today.paid_repair_count, 1);
    EXPECT_EQ(today.open_repairs, 1);
    EXPECT_EQ(today.overdue_repair_count, 1);
    EXPECT_DOUBLE_EQ(today.repair_paid.roubles(), 1000);
    // Repair 1 runs from 09:00 to 11:00.
    EXPECT_DOUBLE_EQ(today.average_repair_hours, 2);
    EXPECT_DOUBLE_EQ(today.repair_service_paid.roubles(), 1000);  // parts prices usable, no parts
    EXPECT_DOUBLE_EQ(today.repair_parts_paid.roubles(), 0);
    // With no bounds the paid sum gains repair 3, 1000 + 700, and the unpaid sum is the 400 of
    // repair 2.
    const ReportSnapshot all = build(std::nullopt, std::nullopt);
    EXPECT_DOUBLE_EQ(all.repair_paid.roubles(), 1700);
    EXPECT_DOUBLE_EQ(all.repair_unpaid.roubles(), 400);
}

// A prepayment on a repair not yet paid is repair money, split by the
// repair's own shares, as the main report counts it; one on a paid repair is
// in its price and one on a cancelled repair is neither work nor parts.
TEST_F(LegacyReportSnapshotTest, APrepaymentOnARepairNotPaidIsItsWorkAndPartsNotOtherIncome) {
    // The columns that link an income to a repair and a repair to its parts are not in the common
    // layout, so they are added after the tables exist and before any row uses them. The other
    // tests run without them, which keeps both layouts covered.
    createCaches(true);
    exec(
        "ALTER TABLE income_cache ADD COLUMN entity_type TEXT; ALTER TABLE income_cache ADD COLUMN entity_id TEXT;"
        "ALTER TABLE repair_cache ADD COLUMN parts_ids TEXT;"
        "INSERT INTO parts_cache VALUES (5, 'Центр', 3, 100, NULL);"
        "INSERT INTO repair_cache (id, point_name, price, payment_status, status, created_at, closed_at, parts_ids)"
        " VALUES (1, 'Центр', 1000, 'paid', 'done', '2024-03-07T09:00:00', '2024-03-07T11:00:00', ''),"
        " (2, 'Центр', 400, 'unpaid', 'pending', '2024-03-07T09:00:00', NULL, '5'),"
        " (3, 'Центр', 600, 'unpaid', 'cancelled', '2024-03-07T09:00:00', NULL, '');"
        "INSERT INTO income_cache (id, point_name, amount, payment_type, category, comment, date, entity_type,"
        " entity_id) VALUES (1, 'Центр', 1000, 'Наличные', 'Ремонт', '', '2024-03-07', 'repair_prepayment', '1'),"
        " (2, 'Центр', 200, 'Карта', 'Ремонт', '', '2024-03-07', 'repair_prepayment', '2'),"
        " (3, 'Центр', 150, 'Наличные', 'Ремонт', '', '2024-03-07', 'repair_prepayment', '3'),"
        " (4, 'Центр', 70, 'Наличные', 'Прочее', 'аренда стойки', '2024-03-07', NULL, NULL)");
    const ReportSnapshot s = build(local("2024-03-07T00:00:00"), local("2024-03-07T00:00:00"));
    // Total income takes the four income rows as they are, 1000 + 200 + 150 + 70, whatever they
    // are later assigned to.
    EXPECT_DOUBLE_EQ(s.income_total.roubles(), 1420);
    EXPECT_DOUBLE_EQ(s.repair_paid.roubles(), 1000);
    // The paid repair's 1000 and 150 of the 200 on the second (its work is
    // 300 of 400), its parts the other 50; the cancelled repair's 150 stays
    // other income with the manual 70.
    EXPECT_DOUBLE_EQ(s.repair_service_paid.roubles(), 1150);
    // Part 5 sells for 100 and the second repair costs 400, so a quarter of its 200 prepayment
    // goes to parts.
    EXPECT_DOUBLE_EQ(s.repair_parts_paid.roubles(), 50);
    const std::vector<RevenueCompositionLine> lines = revenueCompositionLines(s);
    ASSERT_FALSE(lines.empty());
    // The line's amount is in kopecks: 150 + 70 roubles is 22000. The manual income stays here
    // although its comment contains the word "аренда". The check above it keeps back() from being
    // called on an empty list.
    EXPECT_EQ(lines.back(), (RevenueCompositionLine{"Прочие доходы", 22000}));
}

TEST_F(LegacyReportSnapshotTest, ExpensesWithAndWithoutACategoryColumn) {
    // The order matters. The first pass finds an empty database and creates the tables; the second
    // drops them by name without IF EXISTS, so it relies on the first having run. The expense
    // table is dropped above for both passes.
    for (const bool category : {true, false}) {
        SCOPED_TRACE(category);
        exec("DROP TABLE IF EXISTS expense_cache");
        if (category) {
            createCaches(true);
            exec(
                "INSERT INTO expense_cache VALUES"
                " (1, 'Центр', 100, 'Наличные', 'Хозтовары', '', NULL, '2024-03-07', NULL),"
                " (2, 'Центр', 1000, 'Наличные', 'Инкассация', '', NULL, '2024-03-07', NULL),"
                " (3, 'Центр', 300, 'card', 'Аванс', 'Анна', NULL, '2024-03-07', NULL),"
                " (4, 'Заречье', 200, 'Наличные', 'Аванс', 'Борис', NULL, '2024-03-07', NULL)");
        } else {
            exec(
                "DROP TABLE clients; DROP TABLE inventory_cache; DROP TABLE rental_cache; DROP TABLE repair_cache;"
                " DROP TABLE parts_cache; DROP TABLE income_cache; DROP TABLE shifts_cache;"
                " DROP TABLE outbox_operations; DROP TABLE client_photo_outbox");
            createCaches(false);
            exec(
                "INSERT INTO expense_cache VALUES (1, 'Центр', 100, 'Наличные', '', NULL, '2024-03-07', NULL),"
                " (2, 'Центр', 1000, 'Наличные', '', NULL, '2024-03-07', NULL),"
                " (3, 'Центр', 300, 'card', 'Анна', NULL, '2024-03-07', NULL),"
                " (4, 'Центр', 5, 'cash', '', NULL, '2024-03-01', NULL)");
        }
        const ReportSnapshot s = build(local("2024-03-07T00:00:00"), local("2024-03-07T00:00:00"));
        if (category) {
            // 100 + 300. The 1000 of encashment has its own total and is kept out of expenses, yet
            // it did leave the till, so the cash figure below is 100 + 1000. The advance at the
            // other point is excluded until the point is left empty, when the advances become 300
            // + 200.
            EXPECT_DOUBLE_EQ(s.expense_total.roubles(), 400);  // advances are ordinary expenses
            EXPECT_DOUBLE_EQ(s.encashment_total.roubles(), 1000);
            EXPECT_DOUBLE_EQ(s.cash_expense_total.roubles(), 1100);
            EXPECT_DOUBLE_EQ(s.payroll_advance_total.roubles(), 300);
            ASSERT_EQ(s.payroll_advance_lines.size(), 1u);
            // Without a point all advances count.
            EXPECT_DOUBLE_EQ(build(std::nullopt, std::nullopt, "").payroll_advance_total.roubles(), 500);
        } else {
            // Without a category an encashment cannot be told from an expense, so the 1000 joins
            // the total: 100 + 1000 + 300. The 5 dated 1 March is outside the period. Encashment
            // and advances come out as zero, not as an error.
            EXPECT_DOUBLE_EQ(s.expense_total.roubles(), 1400);
            EXPECT_DOUBLE_EQ(s.cash_expense_total.roubles(), 1100);
            EXPECT_DOUBLE_EQ(s.encashment_total.roubles(), 0);
            EXPECT_DOUBLE_EQ(s.payroll_advance_total.roubles(), 0);
            EXPECT_TRUE(s.payroll_advance_lines.empty());
        }
    }
}

// Three amounts whose exact sum is 13 933,50, while adding them as doubles
// gives 13 933,499999999998: each figure is that sum exactly to the kopeck,
// so its one rounding to whole roubles gives 13 934. Differences end in
// ,50 the same way; the stock's value multiplies a price of ten kopecks by
// 3 (0,30000000000000004 as doubles) and reads a price typed with a comma.
TEST_F(LegacyReportSnapshotTest, EveryMoneyFigureIsExactToTheKopeck) {
    // One figure with the rows that feed it and a way to read it from the snapshot. The expected
    // value is held in whole kopecks, so it carries no rounding error of its own. The
    // expenseCategory flag must match the layout the rows were written for.
    struct Case {
        const char* figure;
        bool expenseCategory;
        std::string rows;
        std::function<double(const ReportSnapshot&)> value;
        std::int64_t kopecks;
    };
    // The amounts are strings so that they reach the SQL exactly as written, without a trip
    // through double formatting. Category and payment are pasted between quotes, so they must not
    // contain a quote themselves.
    auto incomes = [](const char* category, const char* payment) {
        std::string rows = "INSERT INTO income_cache VALUES";
        const char* amounts[] = {"5175.33", "6637.36", "2120.81"};
        for (int i = 0; i < 3; ++i) {
            rows += std::string(i == 0 ? "" : ",") + " (" + std::to_string(i + 1) + ", 'Центр', " + amounts[i] + ", '" +
                    payment + "', '" + category + "', '', '2024-03-07', NULL)";
        }
        return rows;
    };
    // The last argument has to agree with the case's expenseCategory, as it decides between nine
    // and eight positional values. The category text is ignored when it is false.
    auto expenses = [](const char* category, const char* payment, bool withCategory) {
        std::string rows = "INSERT INTO expense_cache VALUES";
        const char* amounts[] = {"5175.33", "6637.36", "2120.81"};
        for (int i = 0; i < 3; ++i) {
            rows += std::string(i == 0 ? "" : ",") + " (" + std::to_string(i + 1) + ", 'Центр', " + amounts[i] + ", '" +
                    payment + "', " + (withCategory ? std::string("'") + category + "', " : "") +
                    "'Анна', NULL, '2024-03-07', NULL)";
        }
        return rows;
    };
    const std::string rentals =
        "INSERT INTO rental_cache (id, point_name, status, tariff_type, start_time, end_time, price) VALUES"
        " (1, 'Центр', 'closed', 'hourly', '2024-03-07T10:00:00', '2024-03-07T11:00:00', 5175.33),"
        " (2, 'Центр', 'closed', 'hourly', '2024-03-07T10:00:00', '2024-03-07T11:00:00', 6637.36),"
        " (3, 'Центр', 'closed', 'hourly', '2024-03-07T10:00:00', '2024-03-07T11:00:00', 2120.81)";
    // The same three repairs serve the paid, work and unpaid figures; only the payment word
    // differs. They have no parts, so the work share is the full price.
    auto repairs = [](const char* payment) {
        return std::string(
                   "INSERT INTO repair_cache (id, point_name, price, payment_status, status, created_at, closed_at)"
                   " VALUES (1, 'Центр', 5175.33, '") +
               payment + "', 'done', '2024-03-07T09:00:00', '2024-03-07T11:00:00'), (2, 'Центр', 6637.36, '" + payment +
               "', 'done', '2024-03-07T09:00:00', '2024-03-07T11:00:00'), (3, 'Центр', 2120.81, '" + payment +
               "', 'done', '2024-03-07T09:00:00', '2024-03-07T11:00:00')";
    };
    // The second closing amount is text with a decimal comma, so shift_cash_end also checks that
    // such text is read as 6637.36 and not cut at the comma.
    const std::string shifts =
        "INSERT INTO shifts_cache VALUES (1, 'Центр', 'closed', '2024-03-07', 5175.33, 5175.33, 5175.33, NULL),"
        " (2, 'Центр', 'closed', '2024-03-07', 6637.36, 6637.36, '6637,36', NULL),"
        " (3, 'Центр', 'closed', '2024-03-07', 2120.81, 2120.81, 2120.81, NULL)";
    // Whatever the figure, its rows add up to 13 933,50. In the parts case this is 5175.33 +
    // 6637.36 + 3 × 0.1 + 2120.51.
    const std::vector<Case> cases = {
        {"income_total", true, incomes("Прокат", "card"), [](auto& s) { return s.income_total.roubles(); }, 1393350},
        {"cash_income_total", true, incomes("Прокат", "Наличные"),
         [](auto& s) { return s.cash_income_total.roubles(); }, 1393350},
        {"card_income_total", true, incomes("Прокат", "card"), [](auto& s) { return s.card_income_total.roubles(); },
         1393350},
        {"transfer_income_total", true, incomes("Прокат", "transfer"),
         [](auto& s) { return s.transfer_income_total.roubles(); }, 1393350},
        {"part_sales", true, incomes("Запчасти", "card"), [](auto& s) { return s.part_sales.roubles(); }, 1393350},
        {"rental_revenue", true, rentals, [](auto& s) { return s.rental_revenue.roubles(); }, 1393350},
        {"repair_paid", true, repairs("paid"), [](auto& s) { return s.repair_paid.roubles(); }, 1393350},
        {"repair_service_paid", true, repairs("paid"), [](auto& s) { return s.repair_service_paid.roubles(); },
         1393350},
        {"repair_unpaid", true, repairs("unpaid"), [](auto& s) { return s.repair_unpaid.roubles(); }, 1393350},
        {"expense_total", true, expenses("Хозтовары", "card", true), [](auto& s) { return s.expense_total.roubles(); },
         1393350},
        {"cash_expense_total", true, expenses("Хозтовары", "Наличные", true),
         [](auto& s) { return s.cash_expense_total.roubles(); }, 1393350},
        {"encashment_total", true, expenses("Инкассация", "Наличные", true),
         [](auto& s) { return s.encashment_total.roubles(); }, 1393350},
        {"payroll_advance_total", true, expenses("Аванс", "Наличные", true),
         [](auto& s) { return s.payroll_advance_total.roubles(); }, 1393350},
        {"expense_total without a category", false, expenses("", "card", false),
         [](auto& s) { return s.expense_total.roubles(); }, 1393350},
        {"cash_expense_total without a category", false, expenses("", "Наличные", false),
         [](auto& s) { return s.cash_expense_total.roubles(); }, 1393350},
        {"shift_cash_start", true, shifts, [](auto& s) { return s.shift_cash_start.roubles(); }, 1393350},
        {"shift_cash_expected", true, shifts, [](auto& s) { return s.shift_cash_expected.roubles(); }, 1393350},
        {"shift_cash_end", true, shifts, [](auto& s) { return s.shift_cash_end.roubles(); }, 1393350},
        {"parts_retail_value", true,
         "INSERT INTO parts_cache VALUES (1, 'Центр', 1, 5175.33, NULL), (2, 'Центр', 1, 6637.36, NULL),"
         " (3, 'Центр', 3, 0.1, NULL), (4, 'Центр', 1, '2120,51', NULL)",
         [](auto& s) { return s.parts_retail_value.roubles(); }, 1393350},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.figure);
        // The rows reuse ids and would add to the previous case's sums, and the expense layout can
        // change between cases, so the tables are dropped and created anew. IF EXISTS is needed
        // for the first case, when there is nothing to drop.
        exec(
            "DROP TABLE IF EXISTS clients; DROP TABLE IF EXISTS inventory_cache; DROP TABLE IF EXISTS rental_cache;"
            " DROP TABLE IF EXISTS repair_cache; DROP TABLE IF EXISTS parts_cache; DROP TABLE IF EXISTS income_cache;"
            " DROP TABLE IF EXISTS expense_cache; DROP TABLE IF EXISTS shifts_cache;"
            " DROP TABLE IF EXISTS outbox_operations; DROP TABLE IF EXISTS client_photo_outbox");
        createCaches(c.expenseCategory);
        exec(c.rows);
        const double figure = c.value(build(local("2024-03-07T00:00:00"), local("2024-03-07T00:00:00")));
        // EXPECT_EQ is deliberate here: EXPECT_DOUBLE_EQ accepts values up to four representable
        // steps apart, and 13933.499999999998 is only one step from 13933.5, so it would pass. The
        // 17 digits make such a difference visible in the failure message.
        EXPECT_EQ(figure, Money::fromKopecks(c.kopecks).roubles()) << std::setprecision(17) << figure;
        // Half a rouble rounds up to 13934, whereas a figure just below the half would print
        // 13933, which is how a tiny error in the sum would become a whole rouble in the report.
        EXPECT_EQ(wholeRoublesText(Money::fromRoubles(figure)), std::to_string(kopecksToWholeRoubles(c.kopecks)));
    }
}

// The payment words travel as bound arguments, and the SQL holds one placeholder per argument. The
// plain word is followed by a different form of it, so rows stored either way can match.
TEST_F(LegacyReportSnapshotTest, PaymentWordsAreBoundWithTheirDoubleEncodedForms) {
    const SqlCondition cash = legacyPaymentTypeCondition(legacyCashPaymentWords());
    EXPECT_EQ(cash.sql, "(payment_type = ? OR payment_type = ? OR payment_type = ?)");
    ASSERT_EQ(cash.arguments.size(), 3u);
    EXPECT_EQ(cash.arguments[1], Json("Наличные"));
    EXPECT_NE(cash.arguments[2], Json("Наличные"));
    // An apostrophe reaches the argument unchanged, neither doubled nor escaped, because the word
    // is never pasted into the SQL text.
    EXPECT_EQ(legacyPaymentTypeCondition({"it's"}).arguments[0], Json("it's"));
}

}  // namespace legacy_report_snapshot_test
}  // namespace nurv

/*
 * Checks the staff pay figures of the legacy cache: salaries for finished shifts, shares of
 * repairs, shares of part and bike sales, and their accrued sum. Each test creates the cache
 * tables it needs with plain SQL, then calls the figure functions on a store over that database
 * and compares money values. Tables differ in columns from test to test, and some are absent, so
 * the figures are also exercised on incomplete schemas. "Today" comes from a fixed clock, which
 * keeps the shift cut-off independent of the day the tests run.
 */
#include "analytics/legacy/legacy_staff_pay.h"

#include "core/text/money_format.h"
#include "legacy_fixture.h"

#include <gtest/gtest.h>

#include <functional>
#include <iomanip>

#include "support/fake_clock.h"

namespace nurv {
namespace legacy_staff_pay_test {

// The text must be a valid ISO time, because the parse result is dereferenced without a check.
Instant local(const char* text) { return *Instant::parseIso8601(text); }

class LegacyStaffPayTest : public testing::LegacyCacheTest {
protected:
    // Builds a new store over the fixture's database on every call, so a figure is asked for after
    // the SQL that precedes it has run.
    CatalogEngineStore store() { return CatalogEngineStore(*database); }
    // Fixes today as 7 March 2024 for the salary tests: a shift dated the 7th counts and one dated
    // the 8th does not.
    nurv::testing::FakeClock clock{local("2024-03-07T15:00:00")};
};

TEST_F(LegacyStaffPayTest, SalaryPerShiftCountsFinishedShiftsUpToToday) {
    exec(
        "CREATE TABLE employees_cache (id INTEGER, name TEXT, salary_per_shift);"
        "INSERT INTO employees_cache VALUES (1, 'Анна', 1000), (2, 'Борис', 1500);"
        "CREATE TABLE shifts_cache (id INTEGER, employee_id INTEGER, status TEXT, date TEXT, started_at TEXT,"
        " completed_at TEXT, point_name TEXT);"
        "INSERT INTO shifts_cache VALUES"
        " (1, 1, 'closed', '2024-03-07', NULL, NULL, 'Центр'),"         // today: counts
        " (2, 1, 'closed', '2024-03-08', NULL, NULL, 'Центр'),"         // tomorrow: no
        " (3, 1, 'Open', '2024-03-06', NULL, NULL, 'Центр'),"           // still open: no
        " (4, 2, 'active', '2024-03-06', NULL, NULL, 'Центр'),"         // no
        " (5, 2, 'closed', '', '2024-03-05T09:00:00', NULL, 'Центр'),"  // started_at: counts
        " (6, 9, 'closed', '2024-03-05', NULL, NULL, 'Центр'),"         // unknown employee: 0
        " (7, 2, 'closed', NULL, NULL, NULL, 'Центр'),"                 // no day: left out
        " (8, 1, 'closed', '2024-03-01', NULL, NULL, 'Заречье')");
    // The spaces around the point name are ignored. Shift 1 brings 1000 and shift 5 brings 1500,
    // which makes 2500; shift 6 is finished at this point too but adds nothing, as employee 9 has
    // no row.
    EXPECT_DOUBLE_EQ(legacySalaryPerShiftTotal(store(), " Центр ", {}, clock).roubles(), 2500);
    // An empty point name means all points, so shift 8 at the other point adds Анна's 1000 to the
    // 2500.
    EXPECT_DOUBLE_EQ(legacySalaryPerShiftTotal(store(), "", {}, clock).roubles(), 3500);
    // Both ends are the same noon, yet shift 5, started at 09:00, is still counted: the period is
    // compared by calendar day and not by time of day.
    const LegacyReportPeriod march5(local("2024-03-05T12:00:00"), local("2024-03-05T12:00:00"));
    EXPECT_DOUBLE_EQ(legacySalaryPerShiftTotal(store(), "", march5, clock).roubles(), 1500);  // shifts 5 and 6
}

TEST_F(LegacyStaffPayTest, RepairSharesUsePercentagesOfTheRepairingEmployee) {
    exec(
        "CREATE TABLE repair_cache (id INTEGER, price REAL, payment_status TEXT, status TEXT, employee_id INTEGER,"
        " admin_name TEXT, parts_ids TEXT);"
        "CREATE TABLE employees_cache (id INTEGER, name TEXT, repair_percent, parts_percent);"
        "INSERT INTO employees_cache VALUES (1, 'Анна', 40, 10), (2, 'ВЕРА', 0, NULL);"
        "CREATE TABLE parts_cache (id INTEGER, selling_price REAL);"
        "INSERT INTO parts_cache VALUES (5, 500)");
    // Fills only the fields that decide a share: who did the repair, by id or by name, and how the
    // price divides into labour and parts. With explicitSplit false the two amounts are passed as
    // 0 and the division has to come from the price and the part ids.
    auto repair = [](std::optional<std::int64_t> employee, const char* admin, double price, double labour, double parts,
                     bool explicitSplit, const char* ids) {
        RepairRecord r;
        r.employee_id = employee;
        r.admin_name = admin;
        r.price = Money::fromRoubles(price);
        r.labor_amount = Money::fromRoubles(labour);
        r.parts_amount = Money::fromRoubles(parts);
        r.amount_split_explicit = explicitSplit;
        r.parts_ids = ids;
        return r;
    };
    struct Case {
        RepairRecord repair;
        double expected;
    };
    // The first case uses the stated split: 40 % of 1000 labour is 400 and 10 % of 400 parts is
    // 40, together 440. In the last case neither id 7 nor the name matches an employee, so the
    // repair earns nothing and no default percentage applies.
    const std::vector<Case> cases{
        {repair(1, "", 1400, 1000, 400, true, ""), 440},
        // Implicit split: parts 500 from the ids, labour 1000.
        {repair(1, "", 1500, 0, 0, false, "5"), 1000 * 0.4 + 500 * 0.1},
        // Matched by name (Unicode case folding); percentages 0 and NULL fall back to 50 and 10.
        {repair(std::nullopt, " вера ", 1500, 0, 0, false, "5"), 1000 * 0.5 + 500 * 0.1},
        {repair(7, "Никто", 1500, 0, 0, false, ""), 0},
    };
    // Each repair is passed alone, so a wrong share cannot be hidden by another one in the sum.
    for (const Case& c : cases) EXPECT_EQ(legacyRepairShares(store(), {c.repair}), Money::fromRoubles(c.expected));
    EXPECT_EQ(legacyRepairShares(store(), {}), Money());
}

TEST_F(LegacyStaffPayTest, SaleSharesTellBikeSalesFromPartSales) {
    exec(
        "CREATE TABLE employees_cache (id INTEGER, name TEXT, parts_percent);"
        "INSERT INTO employees_cache VALUES (1, 'Анна', 20);"
        "CREATE TABLE income_cache (id INTEGER, amount, employee_id INTEGER, actor_name TEXT, point_name TEXT,"
        " category TEXT, comment TEXT, date TEXT)");
    struct Case {
        const char* category;
        const char* comment;
        double parts;
        double bikes;
    };
    // The amount is 1000 in each case. A part sale pays the employee's own 20 %, which is 200.
    // Bike sales pay fixed rates that the employee row does not hold: 10 % for a used bike, 5 %
    // for a new one. The bike and its condition may be named in the comment while the category
    // only says that it was a sale.
    const std::vector<Case> cases{
        {"магазин", "старый велосипед", 0, 100},
        {"Продажа", "велосипед новый", 0, 50},
        {"shop", "new bike", 0, 50},
        {"запчасти", "", 200, 0},
        {"Велосипед", "", 0, 0},  // SQLite folds ASCII letters only
        {"PARTS", "", 200, 0},
    };
    for (const Case& c : cases) {
        // The sums run over the whole table, so the previous case's row has to go first.
        exec("DELETE FROM income_cache");
        db().execute("INSERT INTO income_cache VALUES (1, 1000, 1, '', 'Центр', ?, ?, '2024-03-07')",
                     {Json(c.category), Json(c.comment)});
        EXPECT_EQ(legacyPartsSaleShares(store(), "Центр", {}), Money::fromRoubles(c.parts))
            << c.category << ' ' << c.comment;
        EXPECT_EQ(legacyBikeSaleShares(store(), "Центр", {}), Money::fromRoubles(c.bikes))
            << c.category << ' ' << c.comment;
    }
    // The row of the last case is still stored under 'Центр', so the zero here comes from the
    // point filter and not from an empty table.
    EXPECT_EQ(legacyPartsSaleShares(store(), "Заречье", {}), Money());
}

TEST_F(LegacyStaffPayTest, AnIncomeMatchingTwoEmployeesEarnsOneCommission) {
    // The income table has no point, comment or date column here; with an empty point and an open
    // period the shares are still computed from the remaining columns.
    exec(
        "CREATE TABLE employees_cache (id INTEGER, name TEXT, parts_percent);"
        "INSERT INTO employees_cache VALUES (1, 'Анна', 20), (2, 'Борис', 30), (3, 'Борис', 40);"
        "CREATE TABLE income_cache (id INTEGER, amount, employee_id INTEGER, actor_name TEXT, category TEXT);"
        // By id Анна, by name Борис: Анна's percentage, once.
        "INSERT INTO income_cache VALUES (1, 1000, 1, 'Борис', 'запчасти'),"
        // Two employees named Борис: the first one, once.
        " (2, 100, NULL, ' борис ', 'запчасти'),"
        " (3, 1000, 3, 'Борис', 'продажа велосипед б/у')");
    // lower() folds ASCII only, so ' борис ' does not meet 'Борис'; row 2 has no employee.
    EXPECT_EQ(legacyPartsSaleShares(store(), "", {}), Money::fromKopecks(20000));
    exec("UPDATE income_cache SET actor_name = 'Борис' WHERE id = 2");
    // Row 2 now meets both employees named Борис and takes the first one's 30 %: 30 roubles of
    // 100, or 3000 kopecks. Counting both would add another 4000 for the 40 %.
    EXPECT_EQ(legacyPartsSaleShares(store(), "", {}), Money::fromKopecks(20000 + 3000));
    // Row 3 matches employee 3 by id and employees 2 and 3 by name. The fixed 10 % of 1000 roubles
    // is paid once, and the 40 % of employee 3 plays no part.
    EXPECT_EQ(legacyBikeSaleShares(store(), "", {}), Money::fromKopecks(10000));  // one used-bike share, not two
}

TEST_F(LegacyStaffPayTest, WithoutEmployeesEveryPartIsZero) {
    // The employees table is not created at all, which goes further than an empty one. The shift,
    // the income and the repair all name employee 1, so each would earn something if that employee
    // could be found.
    exec(
        "CREATE TABLE shifts_cache (id INTEGER, employee_id INTEGER, status TEXT, date TEXT);"
        "INSERT INTO shifts_cache VALUES (1, 1, 'closed', '2024-03-07');"
        "CREATE TABLE income_cache (id INTEGER, amount, employee_id INTEGER, category TEXT);"
        "INSERT INTO income_cache VALUES (1, 1000, 1, 'запчасти');"
        "CREATE TABLE repair_cache (id INTEGER, price REAL, payment_status TEXT, status TEXT, employee_id INTEGER)");
    RepairRecord repair;
    repair.employee_id = 1;
    repair.price = Money::fromKopecks(100000);
    EXPECT_EQ(legacyAccruedStaffPay(store(), "", {}, {repair}, clock), Money());
}

// Each share sum is counted in hundredths of a kopeck and rounded once:
// 10 % of 1 234,55 is 123,455 and gives 123,46 (as doubles it stayed
// 123,455, no amount of money); the salaries add up to the kopeck, and the
// accrued pay is the sum of the rounded figures.
TEST_F(LegacyStaffPayTest, EverySharesSumIsRoundedOnceToTheKopeck) {
    exec(
        "CREATE TABLE employees_cache (id INTEGER, name TEXT, salary_per_shift, repair_percent, parts_percent);"
        "INSERT INTO employees_cache VALUES (1, 'Анна', 5175.33, 40, 10), (2, 'Борис', 6637.36, 40, 10),"
        " (3, 'Вера', 2120.81, 40, 10);"
        "CREATE TABLE shifts_cache (id INTEGER, employee_id INTEGER, status TEXT, date TEXT, started_at TEXT,"
        " completed_at TEXT, point_name TEXT);"
        "INSERT INTO shifts_cache VALUES (1, 1, 'closed', '2024-03-07', NULL, NULL, 'Центр'),"
        " (2, 2, 'closed', '2024-03-07', NULL, NULL, 'Центр'), (3, 3, 'closed', '2024-03-07', NULL, NULL, 'Центр');"
        "CREATE TABLE repair_cache (id INTEGER, price REAL, payment_status TEXT, status TEXT, employee_id INTEGER);"
        "CREATE TABLE income_cache (id INTEGER, amount, employee_id INTEGER, point_name TEXT, category TEXT,"
        " comment TEXT, date TEXT)");
    RepairRecord repair;
    repair.employee_id = 1;
    // Price and parts are equal and the split is explicit, so the whole repair is parts: 10 % of
    // 123455 kopecks is 12345.5, which rounds up to 12346.
    repair.price = Money::fromKopecks(123455);
    repair.parts_amount = Money::fromKopecks(123455);
    repair.amount_split_explicit = true;
    struct Case {
        const char* figure;
        std::string incomes;
        // The figure is held as a function and not as a value, because it may be computed only
        // after the loop has stored the incomes of its case.
        std::function<Money()> value;
        std::int64_t kopecks;
    };
    // The two-row case shows where rounding happens: each row earns half a kopeck, for different
    // employees, and the sum is 1, while rounding row by row would give 2. For the bikes, 11728.25
    // and 23456.5 make 35184.75, so 35185. Accrued pay goes the other way: the unrounded 12345.5
    // and 23456.5 would add up to 35802, but the rounded figures give 35803.
    const std::vector<Case> cases{
        {"salary per shift", "", [&] { return legacySalaryPerShiftTotal(store(), "Центр", {}, clock); }, 1393350},
        {"repair shares", "", [&] { return legacyRepairShares(store(), {repair}); }, 12346},
        {"parts sale shares", "(1, 2345.65, 1, 'Центр', 'запчасти', '', '2024-03-07')",
         [&] { return legacyPartsSaleShares(store(), "Центр", {}); }, 23457},
        {"parts sale shares of two rows",
         "(1, 0.05, 1, 'Центр', 'запчасти', '', '2024-03-07'),"
         " (2, 0.05, 2, 'Центр', 'запчасти', '', '2024-03-07')",
         [&] { return legacyPartsSaleShares(store(), "Центр", {}); }, 1},
        {"bike sale shares",
         "(1, 2345.65, 1, 'Центр', 'продажа', 'новый велосипед', '2024-03-07'),"
         " (2, 2345.65, 1, 'Центр', 'продажа', 'велосипед б/у', '2024-03-07')",
         [&] { return legacyBikeSaleShares(store(), "Центр", {}); }, 35185},
        {"accrued pay", "(1, 2345.65, 1, 'Центр', 'запчасти', '', '2024-03-07')",
         [&] { return legacyAccruedStaffPay(store(), "Центр", {}, {repair}, clock); }, 1393350 + 12346 + 23457},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.figure);
        exec("DELETE FROM income_cache");
        // A case without incomes leaves the table empty; VALUES with no row after it would be a
        // syntax error.
        if (!c.incomes.empty()) exec("INSERT INTO income_cache VALUES " + c.incomes);
        const Money value = c.value();
        EXPECT_EQ(value, Money::fromKopecks(c.kopecks)) << value.kopecks();
    }
}

}  // namespace legacy_staff_pay_test
}  // namespace nurv

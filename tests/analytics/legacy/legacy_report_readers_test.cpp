#include "analytics/legacy/legacy_report_readers.h"

#include "analytics/reports/report_snapshot_aggregation.h"
#include "core/base/errors.h"
#include "core/text/money_format.h"

#include "legacy_fixture.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <iomanip>

namespace nurv {
namespace legacy_readers_test {

Instant local(const char* text) { return *Instant::parseIso8601(text); }

LegacyReportPeriod days(const char* from, const char* to) {
    return LegacyReportPeriod(from ? std::optional<Instant>(local(from)) : std::nullopt,
                              to ? std::optional<Instant>(local(to)) : std::nullopt);
}

class LegacyReportReadersTest : public testing::LegacyCacheTest {
protected:
    CatalogEngineStore store() { return CatalogEngineStore(*database); }
};

TEST_F(LegacyReportReadersTest, ProbesAreExactAndAMissingTableHasNoColumns) {
    exec("CREATE TABLE income_cache (id INTEGER, Date TEXT, amount REAL)");
    EXPECT_TRUE(legacyTableExists(db(), "income_cache"));
    EXPECT_FALSE(legacyTableExists(db(), "expense_cache"));
    EXPECT_TRUE(legacyColumnExists(db(), "income_cache", "amount"));
    EXPECT_FALSE(legacyColumnExists(db(), "income_cache", "date"));  // case-sensitive
    EXPECT_FALSE(legacyColumnExists(db(), "expense_cache", "amount"));
    EXPECT_THROW(legacyColumnExists(db(), "income_cache); DROP TABLE income_cache; --", "amount"),
                 std::invalid_argument);
    EXPECT_TRUE(legacyTableExists(db(), "income_cache"));
}

TEST_F(LegacyReportReadersTest, DateRangeConditionsCompareTheFirstTenCharactersAsText) {
    exec(
        "CREATE TABLE income_cache (id INTEGER, cached_at TEXT, amount REAL);"
        "CREATE TABLE expense_cache (id INTEGER, amount REAL);"
        "CREATE TABLE shifts_cache (id INTEGER, date TEXT, started_at TEXT)");
    struct Case {
        const char* table;
        const char* alias;
        LegacyReportPeriod period;
        std::vector<std::string> conditions;
        std::vector<Json> parameters;
    };
    const std::vector<Case> cases{
        {"income_cache", "", days(nullptr, nullptr), {}, {}},
        {"expense_cache", "", days("2024-03-01T10:00:00", nullptr), {}, {}},
        {"income_cache",
         "",
         days("2024-03-07T18:00:00", "2024-03-01T09:00:00"),
         {"substr(COALESCE(NULLIF(cached_at, ''), ''), 1, 10) >= ?",
          "substr(COALESCE(NULLIF(cached_at, ''), ''), 1, 10) <= ?"},
         {"2024-03-01", "2024-03-07"}},
        {"shifts_cache",
         " s ",
         days(nullptr, "2024-03-07T10:00:00"),
         {"substr(COALESCE(NULLIF(s.date, ''), NULLIF(s.started_at, ''), ''), 1, 10) <= ?"},
         {"2024-03-07"}},
    };
    for (const Case& c : cases) {
        std::vector<std::string> conditions;
        std::vector<Json> parameters;
        const std::vector<std::string>& candidates =
            std::string(c.table) == "shifts_cache" ? legacyShiftDateColumns() : legacyCashDateColumns();
        addLegacyDateRangeConditions(parameters, candidates, db(), c.period, c.table, conditions, c.alias);
        EXPECT_EQ(conditions, c.conditions) << c.table;
        EXPECT_EQ(parameters, c.parameters) << c.table;
    }

    // A day written as 07.03.2024 is compared as text and falls outside.
    exec(
        "INSERT INTO income_cache VALUES (1, '2024-03-07T12:00:00', 10), (2, '07.03.2024', 20),"
        " (3, '2024-03-08', 40)");
    const std::vector<CashIncomeRecord> incomes =
        store().listLegacyPeriodIncomes("", days("2024-03-01T00:00:00", "2024-03-07T00:00:00"));
    ASSERT_EQ(incomes.size(), 1u);
    EXPECT_EQ(incomes[0].id, 1);
}

TEST_F(LegacyReportReadersTest, DeletedRentalsAreLeftOutByEveryColumnThatExists) {
    exec(
        "CREATE TABLE rental_cache (id INTEGER, point_name TEXT, status TEXT, tariff_type TEXT, start_time TEXT,"
        " created_at TEXT, end_time TEXT, closed_at TEXT, deleted_at TEXT, local_state TEXT);"
        "INSERT INTO rental_cache (id, point_name, status, start_time, deleted_at, local_state) VALUES"
        " (1, 'Центр', 'active', '2024-03-07T10:00:00', NULL, ''),"
        " (2, 'Центр', 'Deleted', '2024-03-07T10:00:00', NULL, ''),"
        " (3, 'Центр', 'удалена', '2024-03-07T10:00:00', NULL, ''),"
        " (4, 'Центр', 'closed', '2024-03-07T10:00:00', '2024-03-08', ''),"
        " (5, 'Центр', 'closed', '2024-03-07T10:00:00', '', 'pending_delete'),"
        " (6, 'Центр', 'cancelled', '2024-03-07T10:00:00', NULL, ''),"
        " (7, 'Заречье', 'closed', '2024-03-07T10:00:00', NULL, ''),"
        " (8, 'Центр', 'closed', NULL, NULL, '')");
    std::vector<std::string> conditions;
    addLegacyRentalDeletionExclusion(db(), conditions);
    EXPECT_EQ(conditions.size(), 3u);  // status, deleted_at, local_state; no is_deleted column
    EXPECT_EQ(store().countLegacyRows("rental_cache", joinLegacyConditions(conditions), {}), 4);  // 1, 6, 7, 8

    std::vector<std::int64_t> ids;
    for (const RentalRecord& r : store().loadLegacyPeriodRentals(" Центр ", {})) ids.push_back(r.id);
    EXPECT_EQ(ids, (std::vector<std::int64_t>{1, 8}));
    // A bounded period drops the rental without a parseable moment.
    ids.clear();
    for (const RentalRecord& r :
         store().loadLegacyPeriodRentals("", days("2024-03-07T00:00:00", "2024-03-07T00:00:00")))
        ids.push_back(r.id);
    EXPECT_EQ(ids, (std::vector<std::int64_t>{1, 7}));
}

TEST_F(LegacyReportReadersTest, RentalBusinessMomentDependsOnTheTariffWord) {
    exec(
        "CREATE TABLE rental_cache (id INTEGER, status TEXT, tariff_type TEXT, start_time TEXT, closed_at TEXT);"
        "INSERT INTO rental_cache VALUES (1, 'closed', 'сутки', '2024-03-06T10:00:00', '2024-03-07T10:00:00'),"
        " (2, 'closed', ' Day ', '2024-03-06T10:00:00', '2024-03-07T10:00:00')");
    std::vector<std::int64_t> ids;
    for (const RentalRecord& r :
         store().loadLegacyPeriodRentals("", days("2024-03-07T00:00:00", "2024-03-07T00:00:00")))
        ids.push_back(r.id);
    EXPECT_EQ(ids, (std::vector<std::int64_t>{1}));
}

TEST_F(LegacyReportReadersTest, RentalsWithNamedColumnsReadOnlyThoseTheTableHas) {
    exec(
        "CREATE TABLE rental_cache (id INTEGER, point_name TEXT, status TEXT, tariff_type TEXT, start_time TEXT,"
        " closed_at TEXT, price REAL, client_name TEXT);"
        "INSERT INTO rental_cache VALUES (1, 'Центр', 'closed', 'day', '2024-03-07T10:00:00', NULL, 300, 'Иван'),"
        " (2, 'Центр', 'closed', 'hourly', '2024-03-06T10:00:00', '2024-03-08T10:00:00', 200, 'Пётр'),"
        " (3, 'Заречье', 'closed', 'day', '2024-03-07T10:00:00', NULL, 100, 'Анна'),"
        " (4, 'Центр', 'cancelled', 'day', '2024-03-07T10:00:00', NULL, 50, 'Олег')");
    const std::vector<std::string> columns{"tariff_type", "start_time", "closed_at", "price", "has_card"};
    const auto all = store().loadLegacyPeriodRentals("Центр", {}, columns);
    ASSERT_EQ(all.size(), 2u);
    EXPECT_EQ(all[0].tariff_type, "day");
    EXPECT_EQ(all[1].price, Money::fromRoubles(200));
    EXPECT_EQ(all[1].closed_at, std::optional<std::string>("2024-03-08T10:00:00"));
    EXPECT_EQ(all[0].id, 0);                  // not named
    EXPECT_TRUE(all[0].client_name.empty());  // not named
    // The period applies as with every column read.
    const auto march7 =
        store().loadLegacyPeriodRentals("", days("2024-03-07T00:00:00", "2024-03-07T00:00:00"), columns);
    std::vector<double> prices;
    for (const RentalRecord& r : march7) prices.push_back(r.price.roubles());
    EXPECT_EQ(prices, (std::vector<double>{300, 100}));
    // No named column in the table still reads the rows.
    EXPECT_EQ(store().loadLegacyPeriodRentals("Центр", {}, {"has_card"}).size(), 2u);
}

// The one read of the report's rentals gives what reading every row in full
// gives: the period's rentals, each client's rentals, the active and the
// late ones, whatever rows the period refuses at a glance.
TEST_F(LegacyReportReadersTest, ReportRentalsAgreeWithReadingEveryRowInFull) {
    exec(
        "CREATE TABLE rental_cache (id INTEGER, point_name TEXT, status TEXT, tariff_type TEXT, start_time TEXT,"
        " end_time TEXT, closed_at TEXT, created_at TEXT, price REAL, has_card INTEGER, client_id, client_phone TEXT,"
        " client_name TEXT, deleted_at TEXT);"
        "INSERT INTO rental_cache VALUES"
        " (1, 'Центр', 'closed', 'hourly', '2024-03-07T10:00:00', '2024-03-07T12:00:00', '2024-03-07T12:00:00',"
        "  NULL, 100, 1, 5, NULL, NULL, NULL),"
        " (2, 'Центр', 'closed', 'day', '2024-03-01T10:00:00', '2024-03-02T10:00:00', '2024-03-02T10:00:00', NULL,"
        "  200, 0, 5, NULL, NULL, NULL),"
        " (3, 'Центр', 'active', 'night', '2024-03-06T22:00:00', '2024-03-07T08:00:00', NULL, NULL, 300, 0, NULL,"
        "  '+7 (900) 111', NULL, NULL),"
        " (4, 'Центр', 'открыта', 'hourly', '2024-02-01T10:00:00', '2099-01-01T10:00:00', NULL, NULL, 400, 0, NULL,"
        "  '7900111', NULL, NULL),"
        " (5, 'Центр', 'closed', 'hourly', NULL, NULL, '2024-03-08T00:30:00+05:00', NULL, 500, 1, NULL, NULL,"
        "  ' Иван ', NULL),"
        " (6, 'Центр', 'closed', 'hourly', '2024-01-10T10:00:00', NULL, '2024-01-10 garbage', NULL, 600, 0, NULL,"
        "  NULL, 'иван', NULL),"
        " (7, 'Центр', 'closed', 'hourly', ' 2024-01-10T10:00:00', NULL, NULL, NULL, 700, 0, '5', NULL, NULL, NULL),"
        " (8, 'Центр', 'cancelled', 'hourly', '2024-03-07T10:00:00', NULL, NULL, NULL, 800, 0, 5, NULL, NULL, NULL),"
        " (9, 'Центр', 'active', 'hourly', '2024-03-07T10:00:00', NULL, NULL, NULL, 900, 0, 5, NULL, NULL,"
        "  '2024-03-08'),"
        " (10, 'Заречье', 'active', 'hourly', '2024-03-07T10:00:00', NULL, NULL, NULL, 1000, 0, 5, NULL, NULL, NULL),"
        " (11, 'Центр', 'closed', 'hourly', NULL, NULL, NULL, NULL, 1100, 0, 6, NULL, NULL, NULL),"
        " (12, 'Центр', 'closed', 'hourly', '2024-05-20T10:00:00', NULL, NULL, '2024-02-30T10:00:00', 1200, 0, 6,"
        "  NULL, NULL, NULL)");
    const std::vector<std::string> columns{"start_time", "end_time", "closed_at", "created_at",   "tariff_type",
                                           "price",      "has_card", "client_id", "client_phone", "client_name"};
    const std::string now = "2024-03-07T09:00:00";
    std::vector<std::string> active{"point_name = ?",
                                    "(lower(COALESCE(status, '')) IN ('active', 'open', 'started', 'rented') OR "
                                    "COALESCE(status, '') LIKE '%актив%' OR COALESCE(status, '') LIKE '%откры%')"};
    addLegacyRentalDeletionExclusion(db(), active);
    const std::int64_t activeCount = store().countLegacyRows("rental_cache", joinLegacyConditions(active), {"Центр"});
    active.push_back("COALESCE(end_time, '') != '' AND end_time < ?");
    const std::int64_t lateCount =
        store().countLegacyRows("rental_cache", joinLegacyConditions(active), {Json("Центр"), Json(now)});
    ASSERT_EQ(activeCount, 2);  // 3 and 4
    ASSERT_EQ(lateCount, 1);    // 3

    const std::vector<RentalRecord> all = store().loadLegacyPeriodRentals("Центр", {}, columns);
    std::map<std::string, std::int64_t> perClient;
    for (const RentalRecord& rental : all) {
        if (const std::string key = reportRentalClientKey(rental); !key.empty()) ++perClient[key];
    }
    EXPECT_EQ(perClient,
              (std::map<std::string, std::int64_t>{{"id:5", 3}, {"id:6", 2}, {"phone:7900111", 2}, {"name:иван", 2}}));
    for (const LegacyReportPeriod& period :
         {days(nullptr, nullptr), days("2024-03-07T00:00:00", "2024-03-07T00:00:00"),
          days("2024-03-01T00:00:00", nullptr), days(nullptr, "2024-02-01T00:00:00"),
          days("2024-05-20T00:00:00", "2024-05-20T00:00:00"), days("2024-01-10T00:00:00", "2024-01-10T00:00:00")}) {
        SCOPED_TRACE((period.from ? reportDateKey(*period.from) : "-") + " " +
                     (period.to ? reportDateKey(*period.to) : "-"));
        std::vector<double> expected;
        for (const RentalRecord& rental : all) {
            if (rentalFallsInLegacyPeriod(rental, period)) expected.push_back(rental.price.roubles());
        }
        // With the zone reloaded for each text and read once, as a snapshot
        // reads it.
        for (const bool zoneLoadedOnce : {false, true}) {
            std::optional<LoadedReportZone> zone;
            if (zoneLoadedOnce) zone.emplace();
            const LegacyReportRentals read = store().loadLegacyReportRentals("Центр", period, now);
            std::vector<double> prices;
            for (const RentalRecord& rental : read.in_period) prices.push_back(rental.price.roubles());
            EXPECT_EQ(prices, expected);
            EXPECT_EQ(read.rows_per_client, perClient);
            EXPECT_EQ(read.active, activeCount);
            EXPECT_EQ(read.late, lateCount);
        }
    }
    // From 7 March: 1 by its close, 4 by its end, 5 by its close (7 or 8
    // March locally) and 12 by its start; 3 by its start the day before.
    std::vector<double> fromMarch7;
    for (const RentalRecord& rental :
         store().loadLegacyReportRentals("Центр", days("2024-03-07T00:00:00", nullptr), now).in_period)
        fromMarch7.push_back(rental.price.roubles());
    EXPECT_EQ(fromMarch7, (std::vector<double>{100, 400, 500, 1200}));
}

// The LIKE tests of the status words keep and count the rows that the
// tests of the lowered texts do, in every case of their letters.
TEST_F(LegacyReportReadersTest, StatusWordsAgreeWithTheirLoweredForms) {
    exec(
        "CREATE TABLE rental_cache (id INTEGER, point_name TEXT, status TEXT, local_state TEXT, end_time TEXT,"
        " price REAL)");
    const std::vector<const char*> statuses{"active",  "ACTIVE",   "Open",          "started ", "Rented",    "активна",
                                            "Открыта", "открыта",  "cancelled",     "CANCELED", "Cancelled", "delete",
                                            "DELETED", "Removed",  "removed ",      "удалена",  "Удалена",   "closed",
                                            "",        "xdeletex", "pending_delete"};
    const std::vector<const char*> states{"", "DELETE", "Removed", "Pending_Delete", "pendingXdelete", "synced"};
    std::int64_t id = 0;
    for (const char* status : statuses) {
        for (const char* state : states) {
            ++id;
            db().execute("INSERT INTO rental_cache VALUES (?, 'Центр', ?, ?, '2024-01-01T10:00:00', ?)",
                         {Json(id), Json(status), Json(state), Json(id)});
        }
    }
    db().execute("INSERT INTO rental_cache VALUES (?, 'Центр', NULL, NULL, NULL, ?)", {Json(id + 1), Json(id + 1)});
    const std::string lowered =
        "lower(COALESCE(status, '')) NOT IN ('cancelled', 'canceled') AND lower(COALESCE(status, '')) NOT IN "
        "('delete', 'deleted', 'removed') AND lower(COALESCE(status, '')) NOT LIKE '%delete%' AND "
        "lower(COALESCE(status, '')) NOT LIKE '%удал%' AND lower(COALESCE(local_state, '')) NOT IN ('delete', "
        "'deleted', 'removed', 'pending_delete') AND lower(COALESCE(local_state, '')) NOT LIKE '%delete%'";
    const std::string loweredActive =
        "(lower(COALESCE(status, '')) IN ('active', 'open', 'started', 'rented') OR COALESCE(status, '') LIKE "
        "'%актив%' OR COALESCE(status, '') LIKE '%откры%')";
    std::vector<double> expected;
    for (const Json& row : db().query("SELECT price FROM rental_cache WHERE " + lowered + " ORDER BY id"))
        expected.push_back(row.value("price", 0.0));
    ASSERT_EQ(expected.size(), 25u);  // 12 kept statuses with 2 kept states, and the row without either
    std::vector<double> kept;
    for (const RentalRecord& rental : store().loadLegacyPeriodRentals("", {}, {"price"}))
        kept.push_back(rental.price.roubles());
    EXPECT_EQ(kept, expected);
    const LegacyReportRentals read = store().loadLegacyReportRentals("", {}, "2030-01-01T00:00:00");
    EXPECT_EQ(read.active, store().countLegacyRows("rental_cache", lowered + " AND " + loweredActive, {}));
    EXPECT_EQ(read.active, 12);  // active, ACTIVE, Open, Rented, активна and открыта with 2 kept states
    EXPECT_EQ(read.late, read.active);
}

// A row of a wrong kind fails the read even when the period would refuse
// it; so does a missing table, as the count of active rentals always did.
TEST_F(LegacyReportReadersTest, ReportRentalsOfAWrongKindFailTheRead) {
    const LegacyReportPeriod march7 = days("2024-03-07T00:00:00", "2024-03-07T00:00:00");
    EXPECT_ANY_THROW(store().loadLegacyReportRentals("", march7, "2024-03-07T09:00:00"));
    exec(
        "CREATE TABLE rental_cache (id INTEGER, point_name TEXT, status TEXT, tariff_type, start_time, end_time TEXT,"
        " client_name);"
        "INSERT INTO rental_cache VALUES (1, 'Центр', 'closed', 'hourly', '2024-01-01T10:00:00', NULL, NULL)");
    EXPECT_EQ(store().loadLegacyReportRentals("", march7, "2024-03-07T09:00:00").rows_per_client.size(), 0u);
    for (const char* update : {"UPDATE rental_cache SET tariff_type = 3", "UPDATE rental_cache SET start_time = 5",
                               "UPDATE rental_cache SET client_name = 7"}) {
        SCOPED_TRACE(update);
        exec("UPDATE rental_cache SET tariff_type = 'hourly', start_time = '2024-01-01T10:00:00', client_name = NULL");
        exec(update);
        EXPECT_THROW(store().loadLegacyPeriodRentals("", march7, {"tariff_type", "start_time", "client_name"}),
                     FormatError);
        EXPECT_THROW(store().loadLegacyReportRentals("", march7, "2024-03-07T09:00:00"), FormatError);
    }
}

// The point's expenses of the one read are those of the point's own read,
// in their order; all of them those of the all-point read.
TEST_F(LegacyReportReadersTest, ExpensesOfAPointComeWithThoseOfAllPoints) {
    exec(
        "CREATE TABLE expense_cache (id INTEGER, point_name, amount, category TEXT, date TEXT);"
        "INSERT INTO expense_cache VALUES (1, 'Центр', 10, 'Аванс', '2024-03-07'), (2, 'Заречье', 20, 'Аванс',"
        " '2024-03-07'), (3, NULL, 30, 'Хозтовары', '2024-03-07'), (4, 'Центр', 40, 'Хозтовары', '2024-03-07'),"
        " (5, 'Центр', 50, 'Хозтовары', '2024-03-09'), (6, 'центр', 60, 'Хозтовары', '2024-03-07'),"
        " (7, 'Центр ', 70, 'Хозтовары', '2024-03-07')");
    const auto ids = [](const std::vector<CashOperationRecord>& expenses) {
        std::vector<std::int64_t> result;
        for (const CashOperationRecord& expense : expenses) result.push_back(expense.id);
        return result;
    };
    for (const LegacyReportPeriod& period :
         {days(nullptr, nullptr), days("2024-03-07T00:00:00", "2024-03-07T00:00:00")}) {
        const LegacyPeriodExpenses read = store().listLegacyPeriodExpensesOfPoint(" Центр ", period);
        EXPECT_EQ(ids(read.at_point), ids(store().listLegacyPeriodExpenses("Центр", period)));
        EXPECT_EQ(ids(read.all), ids(store().listLegacyPeriodExpenses("", period)));
    }
    EXPECT_EQ(ids(store().listLegacyPeriodExpensesOfPoint("Центр", {}).at_point), (std::vector<std::int64_t>{1, 4, 5}));
}

TEST_F(LegacyReportReadersTest, CountAndSumReadLenientlyAndAnEmptySumIsZero) {
    exec(
        "CREATE TABLE expense_cache (id INTEGER, amount, point_name TEXT);"
        "INSERT INTO expense_cache VALUES (1, 100.5, 'Центр'), (2, '20', 'Центр'), (3, NULL, 'Центр'), (4, 7, 'Б')");
    EXPECT_EQ(store().countLegacyRows("expense_cache", "point_name = ?", {Json("Центр")}), 3);
    EXPECT_DOUBLE_EQ(store().sumLegacyAmount("expense_cache", {"point_name = ?"}, {Json("Центр")}).roubles(), 120.5);
    EXPECT_DOUBLE_EQ(store().sumLegacyAmount("expense_cache", {}, {}).roubles(), 127.5);
    EXPECT_DOUBLE_EQ(store().sumLegacyAmount("expense_cache", {"point_name = ?"}, {Json("нет")}).roubles(), 0.0);
}

TEST_F(LegacyReportReadersTest, ListsOfAMissingTableAreEmpty) {
    EXPECT_TRUE(store().listLegacyPeriodIncomes("Центр", days("2024-03-01T00:00:00", nullptr)).empty());
    EXPECT_TRUE(store().listLegacyPeriodExpenses("", {}).empty());
    EXPECT_TRUE(store().loadLegacyReportRepairs("").empty());
    EXPECT_TRUE(store().loadLegacyPeriodRentals("", {}).empty());
    EXPECT_TRUE(store().loadLegacyEmployeeNameMap().empty());
    EXPECT_TRUE(loadLegacyPartPrices(db()).empty());
    exec("CREATE TABLE employees_cache (id INTEGER, name TEXT)");
    EXPECT_TRUE(store().loadEmployeePointNames().empty());  // no point_name column
}

TEST_F(LegacyReportReadersTest, AdvancesFollowTheirEmployeesPoint) {
    exec(
        "CREATE TABLE employees_cache (id INTEGER, name TEXT, point_name TEXT);"
        "INSERT INTO employees_cache VALUES (1, ' Анна ', 'Центр'), (2, 'Борис', 'Заречье'), ('x', 'Нет', 'Центр')");
    const CatalogEngineStore s = store();
    const auto names = s.loadLegacyEmployeeNameMap();
    EXPECT_EQ(names.at(1), "Анна");
    EXPECT_EQ(names.at(0), "Нет");
    EXPECT_EQ(s.loadEmployeePointNames().count(0), 0u);

    auto expense = [](std::int64_t id, const char* category, const char* point, std::optional<std::int64_t> employee,
                      const char* comment = "") {
        CashOperationRecord e;
        e.id = id;
        e.category = category;
        e.point_name = point;
        e.employee_id = employee;
        e.comment = comment;
        return e;
    };
    const std::vector<CashOperationRecord> all{
        expense(1, "Аванс", "Заречье", 1),          // Анна of Центр recorded elsewhere: counts
        expense(2, "Аванс", "Центр", 2),            // Борис of Заречье recorded here: does not
        expense(3, "Аванс", "Заречье", 9, "анна"),  // unknown employee, comment names Анна
        expense(4, "Аванс", "Центр", 9),            // unknown employee, employees known: no
        expense(5, "Хозтовары", "Центр", std::nullopt),
    };
    const std::vector<CashOperationRecord> point{all[1], all[3], all[4]};
    std::vector<std::int64_t> ids;
    for (const auto& e : s.mergePointAdvances(all, names, point, "Центр")) ids.push_back(e.id);
    EXPECT_EQ(ids, (std::vector<std::int64_t>{5, 1, 3}));

    ids.clear();
    for (const auto& e : s.mergePointAdvances(all, names, point, "  ")) ids.push_back(e.id);
    EXPECT_EQ(ids, (std::vector<std::int64_t>{1, 2, 3, 4, 5}));
}

RepairRecord repair(double price, double labour, double parts, bool explicitSplit, const char* ids) {
    RepairRecord r;
    r.price = Money::fromRoubles(price);
    r.labor_amount = Money::fromRoubles(labour);
    r.parts_amount = Money::fromRoubles(parts);
    r.amount_split_explicit = explicitSplit;
    r.parts_ids = ids;
    return r;
}

TEST_F(LegacyReportReadersTest, RepairRevenueSplitsWithAndWithoutPartPrices) {
    EXPECT_EQ(store().splitLegacyRepairRevenue({}), LegacyRepairRevenueSplit{});
    // No parts_cache: only explicit splits count.
    EXPECT_EQ(store().splitLegacyRepairRevenue({repair(1500, 0, 0, false, "12")}), LegacyRepairRevenueSplit{});
    EXPECT_EQ(store().splitLegacyRepairRevenue({repair(1500, 0, 400, true, ""), repair(900, 0, 0, false, "")}),
              (LegacyRepairRevenueSplit{Money::fromKopecks(110000), Money::fromKopecks(40000)}));

    exec(
        "CREATE TABLE parts_cache (id INTEGER, selling_price);"
        "INSERT INTO parts_cache VALUES (12, 100), (7, '50,5'), ('bad', 3)");
    const PartPriceMap prices = loadLegacyPartPrices(db());
    EXPECT_EQ(prices.at(7), Money::fromKopecks(5050));
    EXPECT_DOUBLE_EQ(legacyPartsCostFromIds("[12, 12, 7]", prices).roubles(), 250.5);
    EXPECT_DOUBLE_EQ(legacyPartsCostFromIds("", prices).roubles(), 0);

    struct Case {
        std::vector<RepairRecord> repairs;
        double service, parts;
    };
    const std::vector<Case> cases{
        // Implicit split only: total minus parts.
        {{repair(1500, 0, 0, false, "12,12")}, 1300, 200},
        // Explicit labour plus the implicit repair's price minus its parts.
        {{repair(1000, 600, 400, true, ""), repair(500, 0, 0, false, "7")}, 600 + 449.5, 400 + 50.5},
        // Explicit split whose labour sums to 0 falls back to total minus parts.
        {{repair(0, 0, 300, true, ""), repair(1000, 0, 0, false, "12")}, 600, 400},
    };
    for (const Case& c : cases) {
        const LegacyRepairRevenueSplit split = store().splitLegacyRepairRevenue(c.repairs);
        EXPECT_EQ(split.service, Money::fromRoubles(c.service));
        EXPECT_EQ(split.parts, Money::fromRoubles(c.parts));
    }
}

// The split's sums and differences in whole kopecks: 19 783,51 − 5 195,01
// is 14 588,50 (14 588,499999999998 as doubles), three prices of ten
// kopecks are 0,30, and the sum of the three labours is 13 933,50.
TEST_F(LegacyReportReadersTest, RepairRevenueSplitIsExactToTheKopeck) {
    struct Case {
        const char* name;
        std::vector<RepairRecord> repairs;
        std::int64_t service;
        std::int64_t parts;
    };
    const std::vector<Case> cases{
        {"explicit parts, labour the difference", {repair(19783.51, 0, 5195.01, true, "")}, 1458850, 519501},
        {"parts from the ids", {repair(1, 0, 0, false, "[9, 9, 9]")}, 70, 30},
        {"explicit labours summed",
         {repair(6000, 5175.33, 1, true, ""), repair(7000, 6637.36, 1, true, ""), repair(3000, 2120.81, 1, true, "")},
         1393350,
         300},
        {"implicit split: total minus parts",
         {repair(5175.33, 0, 0, false, "9"), repair(6637.36, 0, 0, false, ""), repair(2120.91, 0, 0, false, "")},
         1393350,
         10},
    };
    for (const bool partPrices : {false, true}) {
        if (partPrices)
            exec("CREATE TABLE parts_cache (id INTEGER, selling_price); INSERT INTO parts_cache VALUES (9, 0.1)");
        for (const Case& c : cases) {
            SCOPED_TRACE(std::string(c.name) + (partPrices ? " with part prices" : " without"));
            const bool anyExplicit = std::any_of(c.repairs.begin(), c.repairs.end(),
                                                 [](const RepairRecord& r) { return r.amount_split_explicit; });
            // Without part prices only explicit splits count, with their own parts.
            if (!partPrices && !anyExplicit) continue;
            const LegacyRepairRevenueSplit split = store().splitLegacyRepairRevenue(c.repairs);
            EXPECT_EQ(split.service, Money::fromKopecks(c.service)) << split.service.kopecks();
            EXPECT_EQ(split.parts, Money::fromKopecks(c.parts)) << split.parts.kopecks();
        }
    }
    exec(
        "DROP TABLE parts_cache; CREATE TABLE parts_cache (id INTEGER, selling_price);"
        " INSERT INTO parts_cache VALUES (9, 0.1), (4, '2120,51')");
    EXPECT_EQ(legacyPartsCostFromIds("[9, 9, 9, 4]", loadLegacyPartPrices(db())).roubles(), 2120.81);
}

}  // namespace legacy_readers_test
}  // namespace nurv

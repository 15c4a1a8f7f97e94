/*
 * Compares the workbook reader with a separate Python computation over the same database file.
 * SetUp creates the database, seed fills it through the cache store, and the test then asks both
 * sides for the same periods and points. The answers are flattened into JSON arrays and compared
 * as text, so the column order in monthsOf and pointsOf must match what the script prints. Seeding
 * has to be finished before the script starts, because it opens the file from another process.
 */
#include "analytics/workbook/financial_workbook_data.h"
#include "cache/store/entity_cache_store.h"
#include "core/database/main_database.h"
#include "core/sqlite/sqlite_database.h"

#include <gtest/gtest.h>

#include "support/child_process.h"
#include "support/data_location.h"
#include "support/fake_clock.h"
#include "support/temp_dir.h"

#include <QProcess>

#include <string>
#include <vector>

namespace nurv {
namespace {

// About sixty cash operations over March to May at two points and none, with
// the cases the workbook must judge: accounting periods in another month,
// deletions, late entries, duplicates 10, 16 and 20 minutes apart, bonus and
// balance payments, reallocations, owner movements, reconciliation and the
// legacy sources. A Python script recomputes the month and point rows from
// the file; the reader's rows must equal them to the kopeck.
class FinancialWorkbookOracleTest : public nurv::testing::TempDirTest {
protected:
    // The base class must run first, since the database is placed in the temporary directory it
    // provides.
    void SetUp() override {
        nurv::testing::TempDirTest::SetUp();
        database = std::make_unique<MainDatabase>(nurv::testing::dataLocationIn(tempDir()));
    }

    // Give each row an id of its own: writing a known id of the same type again updates the
    // earlier row, and the case it stood for is lost. The last two parameters exist for the rows
    // that test another stored type name or a deletion.
    void cash(const std::string& id, const std::string& changedAt, Json payload,
              const std::string& type = "cash_operations", const std::string& operation = "upsert") {
        EntityCacheStore store(*database);
        store.upsertEntityCacheRow(*database->open(), changedAt, id, type, payload, 1, operation);
    }

    // Writes 66 rows: 30 generated ones for bulk and 36 named ones, each aimed at a rule. The test
    // checks that at least 60 arrived, so removing more than six rows here breaks it.
    void seed() {
        const char* const points[] = {"Центр", "Парк", ""};
        const char* const categories[] = {"Прокат", "Ремонт", "Хозтовары", "Зарплата", "Реклама", "Запчасти"};
        for (int i = 0; i < 30; ++i) {
            // The month and the point both follow i % 3, so the generated rows of Центр are all in
            // March, those of Парк in April, and those without a point in May.
            const int month = 3 + i % 3;
            // Days stay within 1 to 28, so the date is valid in any month. For example, i = 4
            // gives 1 + 28 % 28 = 1, and i = 29 gives 1 + 203 % 28 = 8.
            const int day = 1 + (i * 7) % 28;
            char date[16];
            std::snprintf(date, sizeof date, "2026-%02d-%02d", month, day);
            // Every fourth row is an expense, which makes 8 of 30. The categories cycle by six
            // regardless of the type, so odd pairs arise on purpose of the arithmetic, such as
            // income under Зарплата at i = 3 and an expense under Прокат at i = 0.
            Json payload = {{"type", i % 4 == 0 ? "expense" : "income"},
                            {"amount", 150 + i * 37.5},
                            {"category", categories[i % 6]},
                            {"date", date},
                            {"comment", "запись " + std::to_string(i)}};
            const std::string point = points[i % 3];
            if (!point.empty()) payload["point_name"] = point;
            // Only half of the Парк rows carry the id (i = 4, 10, 16, 22, 28); the others have
            // just the name. A query for this point must therefore match by either one.
            if (point == "Парк" && i % 2 == 0) payload["point_id"] = "p-park";
            cash("gen-" + std::to_string(i), std::string(date) + "T15:00:00Z", payload);
        }
        const Json center = {{"point_name", "Центр"}};
        // Lays the given fields over a payload that already names Центр; a field in both is taken
        // from the argument. Rows for another point, or for none, are written out in full instead.
        const auto at = [&](Json extra) {
            Json payload = center;
            payload.update(extra);
            return payload;
        };
        // An accounting period in the month before the payment, and a row
        // dated before the period whose accounting period lies inside it.
        cash("rent-may", "2026-05-03T08:00:00Z",
             at({{"type", "expense"},
                 {"amount", 50000},
                 {"category", "Аренда помещения"},
                 {"date", "2026-05-03"},
                 {"accounting_period", "2026-04-01"}}));
        // Choosing rows by payment date alone would miss this one: the cash left in February, but
        // the cost belongs to March.
        cash("rent-feb", "2026-02-27T08:00:00Z",
             at({{"type", "expense"},
                 {"amount", 40000},
                 {"category", "Аренда помещения"},
                 {"date", "2026-02-27"},
                 {"expense_period", "2026-03-15"}}));
        // Lies after the latest end of all the cases, 31 May, so it must not appear in any result.
        cash("june", "2026-06-02T08:00:00Z",
             at({{"type", "income"}, {"amount", 999}, {"category", "Прокат"}, {"date", "2026-06-02"}}));
        // Deletions three ways.
        cash("del-op", "2026-04-10T08:00:00Z",
             at({{"type", "income"}, {"amount", 7000}, {"category", "Прокат"}, {"date", "2026-04-10"}}),
             "cash_operations", "delete");
        // The store operation is an ordinary upsert here; only the flag inside the payload marks
        // the row as deleted.
        cash("del-flag", "2026-04-11T08:00:00Z",
             at({{"type", "expense"},
                 {"amount", 800},
                 {"category", "Хозтовары"},
                 {"date", "2026-04-11"},
                 {"deleted", true}}));
        // The same again, but marked by a status word, so the text has to be recognised.
        cash("del-status", "2026-04-12T08:00:00Z",
             at({{"type", "expense"},
                 {"amount", 900},
                 {"category", "Хозтовары"},
                 {"date", "2026-04-12"},
                 {"status", "Удалена"}}));
        // Entered three days late, and the next day.
        cash("late-3", "2026-04-05T09:00:00Z",
             at({{"type", "expense"},
                 {"amount", 1200},
                 {"category", "Реклама"},
                 {"date", "2026-04-02"},
                 {"created_at", "2026-04-05T09:00:00Z"}}));
        // A delay of one day is not counted as backdating. The check at the end expects a single
        // backdated row for March to May, which leaves late-3.
        cash("late-1", "2026-04-03T09:00:00Z",
             at({{"type", "expense"},
                 {"amount", 1300},
                 {"category", "Реклама"},
                 {"date", "2026-04-02"},
                 {"created_at", "2026-04-03T09:00:00Z"}}));
        // Three equal entries 10 and 20 minutes apart, two 16 minutes apart.
        for (const char* created : {"2026-05-06T07:00:00Z", "2026-05-06T07:10:00Z", "2026-05-06T07:30:00Z"}) {
            // The creation time is part of the id, so equal entries stay separate rows instead of
            // overwriting each other.
            cash(std::string("dup-") + created, created,
                 at({{"type", "income"},
                     {"amount", 2500},
                     {"category", "Прокат"},
                     {"date", "2026-05-06"},
                     {"employee_name", "Иван"},
                     {"comment", "час"},
                     {"created_at", created}}));
        }
        // Another day and another amount keep this pair from being matched with the three entries
        // above.
        for (const char* created : {"2026-05-07T07:00:00Z", "2026-05-07T07:16:00Z"}) {
            cash(std::string("apart-") + created, created,
                 at({{"type", "income"},
                     {"amount", 2600},
                     {"category", "Прокат"},
                     {"date", "2026-05-07"},
                     {"employee_name", "Иван"},
                     {"comment", "час"},
                     {"created_at", created}}));
        }
        // Bonus and balance payments move no cash.
        cash("bonus", "2026-04-20T09:00:00Z",
             at({{"type", "income"},
                 {"amount", 300},
                 {"category", "Магазин"},
                 {"date", "2026-04-20"},
                 {"payment_method", "Бонусы"}}));
        // Uses the other payment field and a machine word, where the bonus row has payment_method
        // and a Russian word. Both spellings must lead to the same treatment.
        cash("balance", "2026-04-21T09:00:00Z",
             at({{"type", "income"},
                 {"amount", 350},
                 {"category", "Магазин"},
                 {"date", "2026-04-21"},
                 {"payment_type", "client_balance"}}));
        // A reallocation between payment methods and a sale correction.
        cash("realloc", "2026-04-22T09:00:00Z",
             at({{"type", "income"},
                 {"amount", 1000},
                 {"date", "2026-04-22"},
                 {"entity_type", "shop_sale_correction_reallocation_card"}}));
        // There is no category here, so source_type is the only hint at what the row is.
        cash("topup", "2026-04-22T10:00:00Z",
             at({{"type", "income"},
                 {"amount", 450},
                 {"date", "2026-04-22"},
                 {"source_type", "shop_sale_correction_top_up"}}));
        // The type says expense while the source speaks of an income correction, so the reader and
        // the script must settle the conflict in the same way.
        cash("corr-in", "2026-04-23T10:00:00Z",
             at({{"type", "expense"},
                 {"amount", 120},
                 {"date", "2026-04-23"},
                 {"source_type", "cash_correction_income_cash"}}));
        // Owner movements, one written the wrong way round.
        cash("owner-in", "2026-03-12T09:00:00Z",
             {{"type", "income"},
              {"amount", 100000},
              {"category", "Внесение собственных средств"},
              {"date", "2026-03-12"}});
        cash("owner-in-wrong", "2026-03-13T09:00:00Z",
             {{"type", "expense"},
              {"amount", 5000},
              {"category", "Внесение собственных средств"},
              {"date", "2026-03-13"}});
        // Nothing but the comment tells that this is an owner movement, so the classification has
        // to look at free text too.
        cash("owner-out", "2026-05-14T09:00:00Z",
             {{"type", "expense"}, {"amount", 30000}, {"comment", "Изъятие владельца"}, {"date", "2026-05-14"}});
        // Reconciliation, collection, financing and capital expenditure.
        cash("recon", "2026-03-20T19:00:00Z",
             at({{"type", "reconciliation"}, {"amount", 640}, {"date", "2026-03-20"}}));
        cash("collect", "2026-03-21T19:00:00Z",
             at({{"type", "expense"}, {"amount", 20000}, {"category", "Инкассация"}, {"date", "2026-03-21"}}));
        // A loan repayment that names no point, so it concerns the business as a whole.
        cash("loan", "2026-04-25T09:00:00Z",
             {{"type", "expense"}, {"amount", 15000}, {"category", "Погашение кредита"}, {"date", "2026-04-25"}});
        cash("capex", "2026-04-26T09:00:00Z",
             at({{"type", "expense"},
                 {"amount", 80000},
                 {"comment", "покупка велосипеда для проката"},
                 {"date", "2026-04-26"}}));
        // Repeats the purchase wording of the row above as income. The words alone must not
        // decide: the type has to be weighed with them.
        cash("capex-in", "2026-04-26T10:00:00Z",
             at({{"type", "income"},
                 {"amount", 8000},
                 {"comment", "покупка велосипеда для проката"},
                 {"date", "2026-04-26"}}));
        // Payroll with a period in its comment, with a structured period, and
        // an advance at the other point.
        cash("salary-march", "2026-04-01T09:00:00Z",
             at({{"type", "expense"},
                 {"amount", 45000},
                 {"category", "Зарплата"},
                 {"comment", "за март"},
                 {"date", "2026-04-01"}}));
        // March is named both in the comment and in payroll_period_start, while the row above has
        // it in the comment alone. Together they show whether a structured period is treated
        // differently from one in free text.
        cash("salary-period", "2026-04-01T10:00:00Z",
             at({{"type", "expense"},
                 {"amount", 46000},
                 {"category", "Зарплата"},
                 {"comment", "за 03.2026"},
                 {"date", "2026-04-01"},
                 {"payroll_period_start", "2026-03-01"}}));
        // Carries both the name and the id of Парк, so it is found whichever of the two a query
        // goes by.
        cash("advance", "2026-05-15T10:00:00Z",
             {{"type", "expense"},
              {"amount", 5000},
              {"category", "Аванс"},
              {"date", "2026-05-15"},
              {"point_name", "Парк"},
              {"point_id", "p-park"}});
        // The legacy sources without a type word, amounts as texts and in the
        // other amount fields, the other stored type name, no type at all.
        cash("legacy-in", "2026-03-25T09:00:00Z",
             {{"amount", "1234,50"}, {"date", "2026-03-25"}, {"source_type", "legacy_income"}, {"point_name", "Парк"}});
        // The decimal comma gives 9990 kopecks, and the direction can come only from source_type,
        // as there is no type field.
        cash("legacy-out", "2026-03-26T09:00:00Z",
             {{"amount", "99,90"}, {"date", "2026-03-26"}, {"source_type", "legacy_expense"}});
        cash("original", "2026-05-16T09:00:00Z",
             at({{"type", "income"}, {"original_amount", 777}, {"category", "Прокат"}, {"date", "2026-05-16"}}));
        // A text with a decimal point in yet another field: "12.5" is 1250 kopecks.
        cash("final", "2026-05-17T09:00:00Z",
             at({{"type", "expense"}, {"final_amount", "12.5"}, {"category", "Хозтовары"}, {"date", "2026-05-17"}}));
        // Stored under the other type name, so a query for cash_operations alone would lose 610
        // from May.
        cash("slash-type", "2026-05-18T09:00:00Z",
             at({{"type", "income"}, {"amount", 610}, {"category", "Прокат"}, {"date", "2026-05-18"}}),
             "cash/operations");
        cash("typeless", "2026-05-19T09:00:00Z", at({{"amount", 555}, {"category", "Прочее"}, {"date", "2026-05-19"}}));
        // An array instead of an object must neither stop the load nor upset the totals.
        cash("not-a-map", "2026-05-19T10:00:00Z", Json::array({1, 2}));
    }

    // Runs the script on the database file and returns its parsed output. The arguments are
    // positional: file, start, end, point reference, point name. The bounds are passed as given,
    // even when reversed, so the script has to order them itself. It needs python3 on the path.
    Json oracle(const QDate& from, const QDate& to, const std::string& reference, const std::string& name) {
        QProcess python;
        python.start(QStringLiteral("python3"),
                     {QStringLiteral(NURV_ANALYTICS_TEST_DIR "/workbook/financial_workbook_oracle.py"),
                      QString::fromStdString(database->filePath()->string()), from.toString(Qt::ISODate),
                      to.toString(Qt::ISODate), QString::fromStdString(reference), QString::fromStdString(name)});
        // The exit code and the output are complete only once the process has ended. These are
        // EXPECT checks because ASSERT cannot be used in a function that returns a value; if the
        // script printed no JSON, the parse below throws and fails the test.
        EXPECT_TRUE(testing::waitUntilEnded(python));
        EXPECT_EQ(python.exitCode(), 0) << python.readAllStandardError().toStdString();
        return Json::parse(python.readAllStandardOutput().toStdString());
    }

    // One array per month, with values identified only by position. A column added or moved here
    // needs the same change in the script.
    static Json monthsOf(const FinancialWorkbookData& data) {
        Json months = Json::array();
        for (const FinancialMonthRow& m : data.months) {
            months.push_back({m.month.toString(Qt::ISODate).toStdString(), m.revenue_minor, m.operating_expense_minor,
                              m.payroll_minor, m.operating_profit_minor, m.capex_minor, m.internal_movement_minor,
                              m.financing_minor, m.owner_movement_minor, m.cash_inflow_minor, m.cash_outflow_minor,
                              m.net_cash_flow_minor, m.review_count, m.backdated_count, m.duplicate_count});
        }
        return months;
    }

    // Has fewer columns than the month rows and ends with row_type, which also verifies that
    // general costs are labelled as such.
    static Json pointsOf(const FinancialWorkbookData& data) {
        Json points = Json::array();
        for (const FinancialPointRow& p : data.points) {
            points.push_back({p.point, p.revenue_minor, p.operating_expense_minor, p.payroll_minor,
                              p.operating_profit_minor, p.capex_minor, p.net_cash_flow_minor, p.review_count,
                              p.row_type});
        }
        return points;
    }

    // Held by pointer because it can be made only in SetUp, once the directory exists.
    std::unique_ptr<MainDatabase> database;
    nurv::testing::FakeClock clock;
};

TEST_F(FinancialWorkbookOracleTest, MonthAndPointRowsEqualAnIndependentComputation) {
    seed();
    ASSERT_GE(database->open()->queryValue("SELECT COUNT(*) FROM next_entity_cache").get<int>(), 60);
    const FinancialWorkbookReader reader(*database, clock);
    struct Case {
        QDate from;
        QDate to;
        std::string reference;
        std::string name;
    };
    // The cases cover bounds in mid-month, bounds in reverse, a point given by id and name, and a
    // point given by name alone.
    const Case cases[] = {
        {QDate(2026, 3, 10), QDate(2026, 5, 20), "", ""},
        {QDate(2026, 5, 31), QDate(2026, 3, 1), "", ""},
        {QDate(2026, 3, 1), QDate(2026, 5, 31), "p-park", "Парк"},
        {QDate(2026, 4, 1), QDate(2026, 4, 30), "", "Центр"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.from.toString(Qt::ISODate).toStdString() + " " + c.name);
        const FinancialWorkbookData data = reader.loadFinancialWorkbookData(c.from, c.to, c.reference, c.name);
        const Json expected = oracle(c.from, c.to, c.reference, c.name);
        // Text comparison is strict about order and number form: 100 and 100.0 differ, so the
        // script must print whole numbers. On a failure the message shows both tables in full.
        EXPECT_EQ(monthsOf(data).dump(), expected["months"].dump());
        EXPECT_EQ(pointsOf(data).dump(), expected["points"].dump());
    }
    // The fixture reaches the rules it is made for.
    const FinancialWorkbookData all = reader.loadFinancialWorkbookData(QDate(2026, 3, 1), QDate(2026, 5, 31), "", "");
    // If both sides ignored duplicates or late entries, they would still agree. These fixed totals
    // make sure the seeded cases really take effect.
    int duplicates = 0;
    int backdated = 0;
    for (const FinancialMonthRow& m : all.months) {
        duplicates += m.duplicate_count;
        backdated += m.backdated_count;
    }
    // These are the entries of 07:00 and 07:10 on 6 May. The one at 07:30 comes 20 minutes after
    // its neighbour and the pair on 7 May is 16 minutes apart, which is too far.
    EXPECT_EQ(duplicates, 2);
    EXPECT_EQ(backdated, 1);
    // General costs, Парк and Центр, in that sorted order.
    ASSERT_EQ(all.points.size(), 3u);
    EXPECT_EQ(all.points[0].point, "Общие расходы бизнеса");
}

}  // namespace
}  // namespace nurv

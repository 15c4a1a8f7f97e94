// The local payroll rows of a season's busiest month: 40 employees, 10 000
// repairs, 5 000 parts, 30 000 income rows, 30 000 expense rows and 5 000
// schedule shifts. "PayrollRows/ours" computes the rows as the payroll
// screen does (fresh caches); "PayrollRows/raw" is one plain SQL aggregate of
// the same figures per employee over the same rows in SQLite (the part
// estimate from repair texts left out of both: every repair carries its
// split). "PayrollRebuild/ours" is a rebuild over unchanged inputs (the memo)
// and "PayrollRebuild/raw" the computation it saves, so their ratio is the
// share of a computation a rebuild costs. Both sides' figures are checked
// equal before the timing. A salary paid out on the 1st of a month with no
// shift or document linked is the month before's pay and counts there: the
// aggregate shifts such a row's day back by one, as the payroll does (here
// the rows dated 1 October, 51 600 ₽ of the 1 599 910 ₽ of «Зарплата»
// expenses, which leaves 1 548 310 ₽ paid out in October).

#include "staff/payroll/payroll_rows.h"

#include "ratio_reporter.h"

#include <benchmark/benchmark.h>
#include <sqlite3.h>

#include <QCoreApplication>

#include <array>
#include <cmath>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

namespace {

// The documents are dealt out by i % 40, so these counts also set how many rows an employee gets:
// 250 repairs, 750 incomes, 750 expenses and 125 shifts.
constexpr int kEmployees = 40;
constexpr int kRepairs = 10000;
constexpr int kParts = 5000;
constexpr int kIncomes = 30000;
constexpr int kExpenses = 30000;
constexpr int kShifts = 5000;

// A clock that stands at the evening of the month's last day, so the figures do not depend on when
// the bench is run. Time never passes on it, and a callback handed to it is dropped without being
// called.
class StillClock final : public nurv::Clock {
public:
    nurv::Instant now() const override { return *nurv::Instant::parseIso8601("2026-10-31T18:00:00"); }
    nurv::Duration monotonic() const override { return nurv::Duration(0); }
    nurv::TimerId callAfter(nurv::Duration, std::function<void()>) override { return 0; }
    void cancel(nurv::TimerId) override {}
};

// Wraps within the month: 0 gives the 1st, 30 the 31st and 31 the 1st again. The zero-padded form
// lets the SQL compare dates as text.
std::string octoberDay(int n) {
    char text[16];
    std::snprintf(text, sizeof text, "2026-10-%02d", 1 + n % 31);
    return text;
}

// The same rows in two forms: the shared lists that the payroll computation takes and the tables
// that the aggregate reads.
struct SeasonMonth {
    nurv::PayrollRowInputs inputs;
    sqlite3* db = nullptr;
};

// Built at the first call, from inside a benchmark but before its loop, and shared by all of them.
// Both forms are filled from the same vectors, so a change to the seeding reaches both sides.
SeasonMonth& seasonMonth() {
    static SeasonMonth month = [] {
        SeasonMonth m;
        auto employees = std::make_shared<std::vector<nurv::EmployeeRecord>>();
        for (int i = 1; i <= kEmployees; ++i) {
            nurv::EmployeeRecord e;
            e.id = i;
            e.name = "Сотрудник " + std::to_string(i);
            e.salary_per_shift = nurv::Money::fromKopecks(150000);
            // Every third employee has no percentage of their own. The aggregate then takes 50, so
            // employee 3 is figured at 50 percent and employee 1 at 40; both branches are in the
            // compared sums.
            e.repair_percent = i % 3 == 0 ? 0 : 40;
            e.point_name = i % 2 ? "Центр" : "Парк";
            employees->push_back(e);
        }
        auto repairs = std::make_shared<std::vector<nurv::RepairRecord>>();
        for (int i = 0; i < kRepairs; ++i) {
            nurv::RepairRecord r;
            r.id = i + 1;
            r.employee_id = 1 + i % kEmployees;
            r.client_name = "Клиент " + std::to_string(i);
            r.price = nurv::Money::fromKopecks((1000 + i % 7 * 250) * 100);
            r.amount_split_explicit = true;
            // Parts can cost more than the repair: for i = 14 the price is 1000 roubles and the
            // parts are 1200. The aggregate caps them at the price, which leaves nothing for the
            // bonus. For i = 1 it is 1250 less 300, so 950, and employee 2 gets 40 percent of
            // that, 380 roubles.
            r.parts_amount = nurv::Money::fromKopecks(i % 5 * 300 * 100);
            // Every ninth repair is unpaid and has to drop out of the bonus.
            r.payment_status = i % 9 == 0 ? "unpaid" : "paid";
            r.status = "done";
            // The closing time carries an hour, so the aggregate cuts it to its first ten
            // characters before comparing days.
            r.closed_at = octoberDay(i) + "T17:00:00";
            repairs->push_back(r);
        }
        // The catalogue goes to the payroll computation alone; the database gets no table for it.
        auto parts = std::make_shared<std::vector<nurv::PartStockRecord>>();
        for (int i = 0; i < kParts; ++i) {
            nurv::PartStockRecord p;
            p.id = i + 1;
            p.name = "Деталь " + std::to_string(i);
            p.sku = "SKU-" + std::to_string(i);
            p.selling_price = nurv::Money::fromRoubles(100 + i % 50);
            parts->push_back(p);
        }
        const char* categories[] = {"Прокат", "Магазин: аксессуары", "Магазин: старый велосипед",
                                    "Магазин: новый велосипед", "Ремонт"};
        auto incomes = std::make_shared<std::vector<nurv::CashIncomeRecord>>();
        for (int i = 0; i < kIncomes; ++i) {
            nurv::CashIncomeRecord row;
            row.id = i + 1;
            row.date = octoberDay(i);
            // As 40 is a multiple of 5, an employee's incomes all fall into one category: employee
            // 3 sells nothing but old bicycles. The bicycle bonus is therefore zero for all but 16
            // of the 40.
            row.category = categories[i % 5];
            row.amount = nurv::Money::fromKopecks((500 + i % 11 * 100) * 100);
            row.employee_id = 1 + i % kEmployees;
            incomes->push_back(row);
        }
        auto expenses = std::make_shared<std::vector<nurv::CashOperationRecord>>();
        for (int i = 0; i < kExpenses; ++i) {
            nurv::CashOperationRecord row;
            row.id = i + 1;
            row.date = octoberDay(i);
            // Three kinds against 40 employees share no factor, so each employee has pay, advances
            // and household costs. The last kind is in neither sum and has to be left out by both
            // sides.
            row.category = i % 3 == 0 ? "Зарплата" : (i % 3 == 1 ? "Аванс" : "Хозрасходы");
            row.amount = nurv::Money::fromKopecks((100 + i % 13 * 10) * 100);
            row.employee_id = 1 + i % kEmployees;
            row.local_expense_id = "expense-" + std::to_string(i);
            expenses->push_back(row);
        }
        auto shifts = std::make_shared<std::vector<nurv::EmployeeShiftRecord>>();
        for (int i = 0; i < kShifts; ++i) {
            nurv::EmployeeShiftRecord s;
            s.id = i + 1;
            s.employee_id = 1 + i % kEmployees;
            // The day moves on after all 40 employees have had their shift. The 5000 shifts make
            // 125 days, four rounds of October and one day more, so an employee has four or five
            // shifts on the same date and the days must be counted once.
            s.date = octoberDay(i / kEmployees);
            // At most one of an employee's shifts on a date is cancelled, so all 31 days still
            // count: 31 times 1500 is 46500 roubles each and 1860000 for the 40.
            s.status = i % 17 == 0 ? "cancelled" : "planned";
            s.schedule_source = "work_schedule";
            shifts->push_back(s);
        }
        // The inputs share these lists and nothing changes them later, which is what makes the
        // calls in rebuildOurs a rebuild over unchanged inputs.
        m.inputs.employees = employees;
        m.inputs.repairs = repairs;
        m.inputs.partCatalogue = parts;
        m.inputs.incomeRows = incomes;
        m.inputs.expenseRows = expenses;
        m.inputs.shiftRows = shifts;
        m.inputs.month = *nurv::Instant::parseIso8601("2026-10-01T00:00:00");

        sqlite3_open(":memory:", &m.db);
        // Amounts are kept as real numbers in roubles; kopecksText brings both sides back to whole
        // kopecks.
        sqlite3_exec(
            m.db,
            "CREATE TABLE employees(id INTEGER PRIMARY KEY, rate REAL, repair_percent REAL, parts_percent REAL);"
            "CREATE TABLE shifts(employee_id INTEGER, date TEXT, status TEXT, source TEXT);"
            "CREATE TABLE repairs(employee_id INTEGER, price REAL, parts REAL, paid TEXT, status TEXT, "
            "closed_at TEXT);"
            "CREATE TABLE incomes(employee_id INTEGER, date TEXT, category TEXT, amount REAL);"
            "CREATE TABLE expenses(employee_id INTEGER, date TEXT, category TEXT, amount REAL);",
            nullptr, nullptr, nullptr);
        // One transaction around all the inserts, so that the rows are not committed one by one.
        sqlite3_exec(m.db, "BEGIN", nullptr, nullptr, nullptr);
        sqlite3_stmt* insert = nullptr;
        sqlite3_prepare_v2(m.db, "INSERT INTO employees VALUES(?,?,?,?)", -1, &insert, nullptr);
        for (const nurv::EmployeeRecord& e : *employees) {
            sqlite3_bind_int64(insert, 1, e.id);
            sqlite3_bind_double(insert, 2, e.salary_per_shift.roubles());
            sqlite3_bind_double(insert, 3, e.repair_percent);
            sqlite3_bind_double(insert, 4, e.parts_percent);
            sqlite3_step(insert);
            // A statement has to be reset before it can be bound and stepped again; the next row
            // binds all its places anew.
            sqlite3_reset(insert);
        }
        // Finalized before the variable is used for the next table's statement, otherwise the old
        // one would be lost.
        sqlite3_finalize(insert);
        sqlite3_prepare_v2(m.db, "INSERT INTO shifts VALUES(?,?,?,?)", -1, &insert, nullptr);
        for (const nurv::EmployeeShiftRecord& s : *shifts) {
            sqlite3_bind_int64(insert, 1, *s.employee_id);
            // The transient flag makes SQLite take its own copy of the text, so the binding does
            // not lean on the record's string.
            sqlite3_bind_text(insert, 2, s.date.c_str(), -1, SQLITE_TRANSIENT);
            sqlite3_bind_text(insert, 3, s.status.c_str(), -1, SQLITE_TRANSIENT);
            sqlite3_bind_text(insert, 4, s.schedule_source.c_str(), -1, SQLITE_TRANSIENT);
            sqlite3_step(insert);
            sqlite3_reset(insert);
        }
        sqlite3_finalize(insert);
        sqlite3_prepare_v2(m.db, "INSERT INTO repairs VALUES(?,?,?,?,?,?)", -1, &insert, nullptr);
        for (const nurv::RepairRecord& r : *repairs) {
            sqlite3_bind_int64(insert, 1, *r.employee_id);
            sqlite3_bind_double(insert, 2, r.price.roubles());
            sqlite3_bind_double(insert, 3, r.parts_amount.roubles());
            sqlite3_bind_text(insert, 4, r.payment_status.c_str(), -1, SQLITE_TRANSIENT);
            sqlite3_bind_text(insert, 5, r.status.c_str(), -1, SQLITE_TRANSIENT);
            sqlite3_bind_text(insert, 6, r.closed_at->c_str(), -1, SQLITE_TRANSIENT);
            sqlite3_step(insert);
            sqlite3_reset(insert);
        }
        sqlite3_finalize(insert);
        // Incomes and expenses have tables of the same shape, so one pass serves each; the number
        // picks the list. The table's name is joined into the text because SQL parameters cannot
        // stand for names.
        for (const auto& [table, rows] :
             {std::pair<const char*, int>{"incomes", 0}, std::pair<const char*, int>{"expenses", 1}}) {
            sqlite3_prepare_v2(m.db, (std::string("INSERT INTO ") + table + " VALUES(?,?,?,?)").c_str(), -1, &insert,
                               nullptr);
            // The statement's pointer is captured by value, so this has to come after the
            // preparation above and be made anew in each pass; an earlier copy would point to a
            // finalized statement.
            const auto put = [insert](std::int64_t employee, const std::string& date, const std::string& category,
                                      double amount) {
                sqlite3_bind_int64(insert, 1, employee);
                sqlite3_bind_text(insert, 2, date.c_str(), -1, SQLITE_TRANSIENT);
                sqlite3_bind_text(insert, 3, category.c_str(), -1, SQLITE_TRANSIENT);
                sqlite3_bind_double(insert, 4, amount);
                sqlite3_step(insert);
                sqlite3_reset(insert);
            };
            if (rows == 0)
                for (const nurv::CashIncomeRecord& i : *incomes)
                    put(*i.employee_id, i.date, i.category, i.amount.roubles());
            else
                for (const nurv::CashOperationRecord& x : *expenses)
                    put(*x.employee_id, x.date, x.category, x.amount.roubles());
            sqlite3_finalize(insert);
        }
        sqlite3_exec(m.db, "COMMIT", nullptr, nullptr, nullptr);
        return m;
    }();
    return month;
}

// The same figures per employee in one statement.
constexpr const char* kAggregate = R"sql(
SELECT e.id,
  (SELECT COUNT(DISTINCT date) FROM shifts s WHERE s.employee_id = e.id AND s.source = 'work_schedule'
     AND s.status NOT IN ('cancelled','canceled','deleted','active','open') AND s.date BETWEEN ?1 AND ?2) * e.rate,
  (SELECT TOTAL(price - MIN(MAX(parts, 0), price)) FROM repairs r WHERE r.employee_id = e.id
     AND r.paid IN ('paid','closed') AND substr(r.closed_at, 1, 10) BETWEEN ?1 AND ?2)
     * (CASE WHEN e.repair_percent > 0 THEN e.repair_percent ELSE 50 END) / 100,
  (SELECT TOTAL(MIN(MAX(parts, 0), price)) FROM repairs r WHERE r.employee_id = e.id
     AND r.paid IN ('paid','closed') AND substr(r.closed_at, 1, 10) BETWEEN ?1 AND ?2),
  (SELECT TOTAL(CASE WHEN category LIKE '%старый велосипед%' THEN amount * 0.10
                     WHEN category LIKE '%новый велосипед%' THEN amount * 0.05 ELSE 0 END) FROM incomes i
     WHERE i.employee_id = e.id AND i.date BETWEEN ?1 AND ?2),
  (SELECT TOTAL(amount) FROM incomes i WHERE i.employee_id = e.id AND i.date BETWEEN ?1 AND ?2
     AND category LIKE '%Магазин%' AND category NOT LIKE '%велосипед%'),
  (SELECT TOTAL(amount) FROM expenses x WHERE x.employee_id = e.id AND x.category = 'Аванс'
     AND x.date BETWEEN ?1 AND ?2),
  (SELECT TOTAL(amount) FROM expenses x WHERE x.employee_id = e.id AND x.category = 'Зарплата'
     AND (CASE WHEN substr(x.date, 9, 2) = '01' THEN date(x.date, '-1 day') ELSE x.date END) BETWEEN ?1 AND ?2)
FROM employees e ORDER BY e.id
)sql";

// The figures of the aggregate summed over the employees, in kopecks:
// shifts, repair bonus, bicycle bonus, advances and pay-outs.
std::string kopecksText(const std::array<double, 5>& sums) {
    std::string text;
    for (const double sum : sums) text += std::to_string(std::llround(sum * 100)) + " ";
    return text;
}

// Runs the aggregate once and adds its rows up over the employees. Only the month's totals are
// compared, so two errors that cancel out between employees would not show.
std::string plainFigures(SeasonMonth& month) {
    sqlite3_stmt* query = nullptr;
    sqlite3_prepare_v2(month.db, kAggregate, -1, &query, nullptr);
    // The two bounds are numbered in the statement, so each is bound once though it is used in
    // many places. Both days are included. A salary of 1 October is moved to 30 September and
    // falls out, while one of 2 October becomes the 1st and stays. The literals outlive the
    // statement, so no copy is needed.
    sqlite3_bind_text(query, 1, "2026-10-01", -1, SQLITE_STATIC);
    sqlite3_bind_text(query, 2, "2026-10-31", -1, SQLITE_STATIC);
    std::array<double, 5> sums{};
    while (sqlite3_step(query) == SQLITE_ROW) {
        // Column 0 is the employee's id; columns 3 and 5, the parts total and the shop sales, have
        // no counterpart among the five figures. The order has to stay that of the sums in
        // oursFigures.
        const int columns[] = {1, 2, 4, 6, 7};
        for (std::size_t i = 0; i < sums.size(); ++i) sums[i] += sqlite3_column_double(query, columns[i]);
    }
    sqlite3_finalize(query);
    return kopecksText(sums);
}

// The payroll side of the comparison, on a cache of its own, so the benchmark's timed calls find
// nothing prepared by it.
std::string oursFigures(SeasonMonth& month) {
    StillClock clock;
    nurv::PayrollComputationCache cache;
    std::array<double, 5> sums{};
    for (const nurv::PayrollEmployeeRow& row : *nurv::computePayrollRows(month.inputs, cache, clock)) {
        sums[0] += row.shiftsAmount.roubles();
        sums[1] += row.repairBonus.roubles();
        sums[2] += row.bikeBonus.roubles();
        sums[3] += row.advances.roubles();
        sums[4] += row.paidOut.roubles();
    }
    return kopecksText(sums);
}

// Works out both sides anew at each call. It runs before the loops, so its cost stays out of the
// times.
bool figuresDiffer(benchmark::State& state) {
    SeasonMonth& month = seasonMonth();
    return nurv::bench::sidesDiffer(state, "the month's figures in kopecks", oursFigures(month), plainFigures(month));
}

void rowsRaw(benchmark::State& state) {
    if (figuresDiffer(state)) return;
    SeasonMonth& month = seasonMonth();
    for (auto _ : state) {
        sqlite3_stmt* query = nullptr;
        // Preparing and finalizing the statement are inside the timing, so this side pays for
        // parsing its SQL in each iteration.
        sqlite3_prepare_v2(month.db, kAggregate, -1, &query, nullptr);
        sqlite3_bind_text(query, 1, "2026-10-01", -1, SQLITE_STATIC);
        sqlite3_bind_text(query, 2, "2026-10-31", -1, SQLITE_STATIC);
        // All seven figures are read and added up, also the two that the check leaves out, so each
        // computed column is fetched.
        double sum = 0;
        while (sqlite3_step(query) == SQLITE_ROW)
            for (int c = 1; c < 8; ++c) sum += sqlite3_column_double(query, c);
        sqlite3_finalize(query);
        benchmark::DoNotOptimize(sum);
    }
}

void rowsOurs(benchmark::State& state) {
    if (figuresDiffer(state)) return;
    SeasonMonth& month = seasonMonth();
    StillClock clock;
    for (auto _ : state) {
        // A new cache in each iteration keeps an earlier result from being reused; with one
        // outside the loop this would time the memo, as rebuildOurs does.
        nurv::PayrollComputationCache cache;
        benchmark::DoNotOptimize(nurv::computePayrollRows(month.inputs, cache, clock)->size());
    }
}

void rebuildOurs(benchmark::State& state) {
    SeasonMonth& month = seasonMonth();
    StillClock clock;
    nurv::PayrollComputationCache cache;
    // This untimed call fills the cache. The loop then passes the same inputs, cache and clock, so
    // what it times is the answer to a repeated question.
    nurv::computePayrollRows(month.inputs, cache, clock);
    for (auto _ : state) benchmark::DoNotOptimize(nurv::computePayrollRows(month.inputs, cache, clock)->size());
}

}  // namespace

BENCHMARK(rowsRaw)->Name("PayrollRows/raw")->Unit(benchmark::kMillisecond)->Iterations(5);
BENCHMARK(rowsOurs)->Name("PayrollRows/ours")->Unit(benchmark::kMillisecond)->Iterations(5);
// The full computation is registered a second time under another name, so that the rebuild has its
// own counterpart to be measured against.
BENCHMARK(rowsOurs)->Name("PayrollRebuild/raw")->Unit(benchmark::kMillisecond)->Iterations(5);
// The iteration counts are fixed, so the library does not search for them by entering the
// functions, and their checks, again and again. The rebuild gets 1000 where the computations get
// 5, which steadies the average of a much shorter step.
BENCHMARK(rebuildOurs)->Name("PayrollRebuild/ours")->Unit(benchmark::kMillisecond)->Iterations(1000);

// The benchmarks are registered before main starts, but the month's data is built when the first
// of them runs.
int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    return nurv::bench::runWithRatios(argc, argv);
}

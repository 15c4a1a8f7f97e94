/*
 * Builds SQL at run time for whatever columns the cache tables have, and turns the rows found into
 * money. A figure whose required tables or columns are absent comes back as zero instead of
 * failing, so the checks come before the query that relies on them. The two sale figures share one
 * path: saleIncomeShape finds how income rows meet employees, addSaleIncomeScope narrows by point
 * and period, and saleIncomeQuery assembles the statement. The repair figure instead walks records
 * given by the caller and matches employees in C++. legacyAccruedStaffPay adds the four results,
 * and no state is kept between calls.
 */
#include "analytics/legacy/legacy_staff_pay.h"
#include "core/text/money_share.h"

#include "cache/legacy/legacy_report_sql.h"
#include "core/base/text.h"
#include "core/json/lenient_values.h"
#include "core/text/money_format.h"

#include <algorithm>
#include <optional>

namespace nurv {

namespace {

// Only a percent above 0 is taken from the data. A stored 0 or a negative number gives the
// fallback, so an employee with 0 in repair_percent is counted at 50, not at nothing.
double percentOr(const Json& value, double fallback) {
    const double percent = toDoubleLenient(value);
    return percent > 0 ? percent : fallback;
}

// How the income rows of the sale shares meet employees_cache; nothing when
// a table or column they need is missing.
struct SaleIncomeShape {
    std::string saleText;  // T: lower(category || ' ' || comment)
    std::string join;      // the employee join of i and e
    bool hasPointName = false;
    bool byId = false;
    std::string nameJoin;  // the name alternative alone; empty without it
};

// Needs an amount, a way to reach the employee (by id or by name) and at least one text column to
// classify the sale. `needsPartsPercent` is set by the caller that reads the employee's percent;
// the bike figure has fixed percents and does without that column.
std::optional<SaleIncomeShape> saleIncomeShape(SqliteDatabase& db, bool needsPartsPercent) {
    if (!legacyTableExists(db, "income_cache") || !legacyTableExists(db, "employees_cache")) return std::nullopt;
    if (!legacyColumnExists(db, "income_cache", "amount")) return std::nullopt;
    if (needsPartsPercent && !legacyColumnExists(db, "employees_cache", "parts_percent")) return std::nullopt;
    const bool byId = legacyColumnExists(db, "income_cache", "employee_id");
    const bool byName =
        legacyColumnExists(db, "income_cache", "actor_name") && legacyColumnExists(db, "employees_cache", "name");
    if (!byId && !byName) return std::nullopt;
    const bool category = legacyColumnExists(db, "income_cache", "category");
    const bool comment = legacyColumnExists(db, "income_cache", "comment");
    if (!category && !comment) return std::nullopt;

    SaleIncomeShape shape;
    // A missing column is replaced by an empty literal, and COALESCE covers NULL values, because
    // in SQL one NULL operand would make the whole concatenation NULL and no LIKE would match it.
    shape.saleText = std::string("lower(") + (category ? "COALESCE(i.category, '')" : "''") + " || ' ' || " +
                     (comment ? "COALESCE(i.comment, '')" : "''") + ")";
    std::vector<std::string> alternatives;
    if (byId) alternatives.emplace_back("i.employee_id = e.id");
    if (byName) {
        // Both names must be non-blank, or an income row without an actor would match an employee
        // without a name.
        shape.nameJoin =
            "trim(COALESCE(i.actor_name, '')) != '' AND trim(COALESCE(e.name, '')) != '' AND "
            "lower(trim(COALESCE(i.actor_name, ''))) = lower(trim(COALESCE(e.name, '')))";
        alternatives.push_back(shape.nameJoin);
    }
    // With both alternatives this reads "(id test) OR (name test)" and has no parentheses around
    // the whole. It can stand alone after WHERE, but must be wrapped before anything is joined to
    // it with AND.
    shape.join = "(" + joinTexts(alternatives, ") OR (") + ")";
    shape.hasPointName = legacyColumnExists(db, "income_cache", "point_name");
    shape.byId = byId;
    return shape;
}

// A bike word alone is not enough: a condition word must be there too, so "bike used" passes and
// "bike repair" does not. The result has an OR at its top level, so callers wrap it before
// negating or combining it.
std::string bikeSaleTest(const std::string& t) {
    return "(" + t + " LIKE '%велосипед%' AND (" + t + " LIKE '%стар%' OR " + t + " LIKE '%нов%' OR " + t +
           " LIKE '%бу%' OR " + t + " LIKE '%б/у%')) OR (" + t + " LIKE '%bike%' AND (" + t + " LIKE '%old%' OR " + t +
           " LIKE '%new%' OR " + t + " LIKE '%used%'))";
}

// The point and period conditions of the sale income rows, each wrapped.
void addSaleIncomeScope(SqliteDatabase& db, const SaleIncomeShape& shape, const std::string& pointName,
                        const LegacyReportPeriod& period, std::vector<std::string>& conditions,
                        std::vector<Json>& parameters) {
    // Without a point_name column the point filter is dropped and the rows of all points count.
    if (!pointName.empty() && shape.hasPointName) {
        // The condition and its parameter are added together, since placeholders are bound by
        // position. Whoever adds a condition with a "?" must keep both lists in the same order.
        conditions.emplace_back("i.point_name = ?");
        parameters.emplace_back(pointName);
    }
    addLegacyDateRangeConditions(parameters, legacyCashDateColumns(), db, period, "income_cache", conditions, "i");
}

std::string wrappedConditions(const std::vector<std::string>& conditions) {
    std::vector<std::string> wrapped;
    // Some conditions have OR at their top level. Unwrapped, they would fall apart once joined
    // with the others, as AND binds tighter than OR.
    for (const std::string& condition : conditions) wrapped.push_back(wrapInParentheses(condition));
    return joinLegacyConditions(wrapped);
}

// The income rows of the conditions, each once, with the employee it
// belongs to: the one of its employee_id, else the first by actor name.
// `employeeColumn` is read from that employee.
std::string saleIncomeQuery(const SaleIncomeShape& shape, const std::string& selected,
                            const std::string& employeeColumn, const std::vector<std::string>& conditions) {
    std::string sql = "SELECT i.amount AS amount";
    if (!selected.empty()) sql += ", " + selected;
    if (!employeeColumn.empty()) {
        const std::string byName = "SELECT e." + employeeColumn + " FROM employees_cache e WHERE " + shape.nameJoin +
                                   " ORDER BY e.rowid LIMIT 1";
        // The CASE asks whether the id finds an employee, not whether the percent is filled. An
        // employee found by id with a NULL percent therefore stays the chosen one, and the name is
        // not tried.
        if (shape.byId) {
            sql += ", CASE WHEN EXISTS (SELECT 1 FROM employees_cache e WHERE i.employee_id = e.id) THEN (SELECT e." +
                   employeeColumn + " FROM employees_cache e WHERE i.employee_id = e.id ORDER BY e.rowid LIMIT 1)";
            // Without a name alternative no ELSE is needed: the final EXISTS then lets through
            // only rows whose id matches.
            sql += shape.nameJoin.empty() ? " END" : " ELSE (" + byName + ") END";
        } else {
            // Here the name alternative is certain to be filled, because saleIncomeShape returns
            // nothing when neither id nor name is usable.
            sql += ", (" + byName + ")";
        }
        sql += " AS " + employeeColumn;
    }
    // The row's own conditions before the employee search, which SQLite
    // would otherwise run for every income row.
    sql += " FROM income_cache i WHERE ";
    if (!conditions.empty()) sql += wrappedConditions(conditions) + " AND ";
    // EXISTS instead of a join keeps one result row per income row, even when two employees share
    // the actor's name or when id and name point to different people. A join would count the
    // amount twice.
    sql += "EXISTS (SELECT 1 FROM employees_cache e WHERE " + shape.join + ")";
    return sql;
}

}  // namespace

// Sums the employee's current salary_per_shift over the shifts that pass the filters, so a changed
// salary also changes the figure for past periods.
Money legacySalaryPerShiftTotal(const CatalogEngineStore& store, std::string_view pointName,
                                const LegacyReportPeriod& period, const Clock& clock) {
    const std::shared_ptr<SqliteDatabase> db = store.open();
    if (!legacyTableExists(*db, "employees_cache") || !legacyColumnExists(*db, "shifts_cache", "employee_id") ||
        !legacyColumnExists(*db, "employees_cache", "salary_per_shift"))
        return Money();
    // COALESCE lets a shift with a NULL status through both lists; a bare NOT IN would yield NULL
    // and drop it. NULLIF in the day test makes an empty date fall back to the start time, then to
    // the completion time. A shift with none of these is left out, as a comparison with NULL is
    // not true.
    std::vector<std::string> conditions{
        "lower(COALESCE(s.status, '')) NOT IN ('cancelled', 'canceled')",
        "lower(COALESCE(s.status, '')) NOT IN ('active', 'open', 'открыт', 'открыта')",
        // Today from the clock rather than SQLite's own, the same local day.
        "date(COALESCE(NULLIF(s.date, ''), s.started_at, s.completed_at)) <= ?",
    };
    // Today's key goes in first because its placeholder comes first; the point and the period
    // follow in the order of their conditions.
    std::vector<Json> parameters{Json(reportDateKey(clock.now().toLocal()))};
    const std::string point = trimText(pointName);
    if (!point.empty()) {
        conditions.emplace_back("s.point_name = ?");
        parameters.emplace_back(point);
    }
    addLegacyDateRangeConditions(parameters, legacyShiftDateColumns(), *db, period, "shifts_cache", conditions, "s");
    return Money::fromKopecks(
        sumLegacyMoneyColumns(*db,
                              "SELECT e.salary_per_shift FROM shifts_cache s LEFT JOIN employees_cache e ON "
                              "e.id = s.employee_id WHERE " +
                                  joinLegacyConditions(conditions),
                              parameters, 1)
            .front()
            .kopecks());
}

// Takes the repairs as given: neither point nor period nor payment is tested here, so the caller
// must pass the list already narrowed to what should count.
Money legacyRepairShares(const CatalogEngineStore& store, const std::vector<RepairRecord>& paidRepairs) {
    if (paidRepairs.empty()) return Money();
    const std::shared_ptr<SqliteDatabase> db = store.open();
    SqliteDatabase& d = *db;
    if (!legacyTableExists(d, "repair_cache") || !legacyTableExists(d, "employees_cache")) return Money();
    for (const char* column : {"price", "payment_status", "status"}) {
        if (!legacyColumnExists(d, "repair_cache", column)) return Money();
    }
    const bool byId = legacyColumnExists(d, "repair_cache", "employee_id");
    const bool byName =
        legacyColumnExists(d, "repair_cache", "admin_name") && legacyColumnExists(d, "employees_cache", "name");
    if (!byId && !byName) return Money();
    const bool hasPartsIds = legacyColumnExists(d, "repair_cache", "parts_ids");
    const bool hasRepairPercent = legacyColumnExists(d, "employees_cache", "repair_percent");
    const bool hasPartsPercent = legacyColumnExists(d, "employees_cache", "parts_percent");

    // Employees and part prices are read once before the loop, so the number of queries does not
    // grow with the number of repairs.
    const std::vector<Json> employees = d.query("SELECT * FROM employees_cache");
    if (employees.empty()) return Money();
    const PartPriceMap prices = loadLegacyPartPrices(d);

    MoneyShareTotal total;
    for (const RepairRecord& repair : paidRepairs) {
        // Takes the first matching employee in the order of the query's rows. A repair without a
        // match adds nothing to the total.
        const auto employee = std::find_if(employees.begin(), employees.end(), [&](const Json& row) {
            return matchesRepairEmployee(row, repair, byId, byName);
        });
        if (employee == employees.end()) continue;
        const Money idsCost = hasPartsIds ? legacyPartsCostFromIds(repair.parts_ids, prices) : Money();
        // An explicit split is used only where its amount is positive. Otherwise parts are priced
        // from the ids, and labour is what remains of the price.
        const Money parts =
            repair.amount_split_explicit && repair.parts_amount.isPositive() ? repair.parts_amount : idsCost;
        // The floor at zero matters when parts cost more than the repair: price 1000 with parts
        // 1500 gives labour 0, not -500. In the usual case of price 3000 and parts 1000, labour is
        // 2000, and at the default 50 and 10 percent the share is 1000 + 100 = 1100.
        const Money labour = repair.amount_split_explicit && repair.labor_amount.isPositive()
                                 ? repair.labor_amount
                                 : std::max(Money(), repair.price - parts);
        const double repairPercent = percentOr(hasRepairPercent ? employee->value("repair_percent", Json()) : Json(),
                                               kLegacyDefaultRepairPercent);
        const double partsPercent =
            percentOr(hasPartsPercent ? employee->value("parts_percent", Json()) : Json(), kLegacyDefaultPartsPercent);
        total.add(labour, repairPercent).add(parts, partsPercent);
    }
    return total.total();
}

Money legacyPartsSaleShares(const CatalogEngineStore& store, std::string_view pointName,
                            const LegacyReportPeriod& period) {
    const std::shared_ptr<SqliteDatabase> db = store.open();
    const std::optional<SaleIncomeShape> shape = saleIncomeShape(*db, true);
    if (!shape) return Money();
    const std::string& t = shape->saleText;
    // Point and period first: the cheap tests spare the word tests.
    std::vector<std::string> conditions;
    std::vector<Json> parameters;
    addSaleIncomeScope(*db, *shape, trimText(pointName), period, conditions, parameters);
    conditions.push_back(t + " LIKE '%запчаст%' OR " + t + " LIKE '%part%' OR " + t + " LIKE '%товар%' OR " + t +
                         " LIKE '%магазин%' OR " + t + " LIKE '%продаж%'");
    // Bike sales are taken out because they are paid by legacyBikeSaleShares. A text like "продажа
    // велосипед новый" matches both word tests and would otherwise be paid twice.
    conditions.push_back("NOT (" + bikeSaleTest(t) + ")");
    MoneyShareTotal total;
    for (const Json& row : db->query(saleIncomeQuery(*shape, "", "parts_percent", conditions), parameters)) {
        // The percent belongs to the row's own employee, so it is read inside the loop: 2000
        // roubles at 15 percent adds 300, and at the default of 10 adds 200.
        const double percent = percentOr(row.value("parts_percent", Json()), kLegacyDefaultPartsPercent);
        total.add(Money::fromRoubles(legacyNumber(row.value("amount", Json()))), percent);
    }
    return total.total();
}

Money legacyBikeSaleShares(const CatalogEngineStore& store, std::string_view pointName,
                           const LegacyReportPeriod& period) {
    const std::shared_ptr<SqliteDatabase> db = store.open();
    const std::optional<SaleIncomeShape> shape = saleIncomeShape(*db, false);
    if (!shape) return Money();
    std::vector<std::string> conditions;
    std::vector<Json> parameters;
    addSaleIncomeScope(*db, *shape, trimText(pointName), period, conditions, parameters);
    conditions.push_back(bikeSaleTest(shape->saleText));
    MoneyShareTotal total;
    // The classified text is selected along with the amount so that the loop can tell used from
    // new. No employee column is asked for, because the percents are fixed and an employee only
    // has to exist.
    for (const Json& row :
         db->query(saleIncomeQuery(*shape, shape->saleText + " AS sale_text", "", conditions), parameters)) {
        const Json& text = row.value("sale_text", Json());
        const std::string s = text.is_string() ? text.get<std::string>() : std::string();
        auto has = [&s](const char* word) { return s.find(word) != std::string::npos; };
        // Repeats the "used" words of bikeSaleTest, so the two word lists must change together. A
        // row that passed the query but has none of these words counts as new, and a text with
        // both kinds counts as used. For 20000 roubles that means 2000 when used and 1000 when
        // new.
        const bool used = (has("велосипед") && (has("стар") || has("бу") || has("б/у"))) ||
                          (has("bike") && (has("old") || has("used")));
        total.add(Money::fromRoubles(legacyNumber(row.value("amount", Json()))),
                  used ? kLegacyUsedBikePercent : kLegacyNewBikePercent);
    }
    return total.total();
}

// Point and period narrow the salary and sale figures only; `paidRepairs` must already be limited
// to the same point and period for the sum to be consistent. The clock affects the salary figure
// alone.
Money legacyAccruedStaffPay(const CatalogEngineStore& store, std::string_view pointName,
                            const LegacyReportPeriod& period, const std::vector<RepairRecord>& paidRepairs,
                            const Clock& clock) {
    const Money salary = legacySalaryPerShiftTotal(store, pointName, period, clock);
    return salary + legacyRepairShares(store, paidRepairs) + legacyPartsSaleShares(store, pointName, period) +
           legacyBikeSaleShares(store, pointName, period);
}

}  // namespace nurv

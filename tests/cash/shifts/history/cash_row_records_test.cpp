// The records made from cached cash rows: dates, employees, shift status,
// author names, correction notes, the salary category test and the order
// of shifts.

#include "cash/shifts/history/cash_row_records.h"

#include "cache/lists/cash_totals.h"
#include "cache/records/values/row_value_rules.h"
#include "core/json/lenient_values.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

namespace nurv {
namespace {

// The entity type is the same for every row, shift rows included; what sets the cases apart is the
// payload and, for dates, the change time.
CachedEntityRecord cashRecordRow(const std::string& id, Json payload,
                                 std::optional<std::string> changedAt = std::nullopt) {
    CachedEntityRecord row;
    row.entity_type = "cash_operations";
    row.entity_id = id;
    row.payload = std::move(payload);
    row.changed_at = std::move(changedAt);
    return row;
}

// The date field comes first, then created_at, then the row's change time. A date that is present
// but empty still wins and gives an empty result, while a created_at that cannot be read passes
// the choice on. For 22:30 UTC on 31 March, Moscow adds three hours, giving 01:30 on 1 April.
TEST(CashRowRecords, BusinessDateOfARow) {
    struct Case {
        Json payload;
        std::optional<std::string> changedAt;
        std::string date;
    };
    const std::vector<Case> cases = {
        {{{"date", "2026-05-01"}, {"created_at", "2026-04-01T10:00:00Z"}}, std::nullopt, "2026-05-01"},
        {{{"date", ""}, {"created_at", "2026-04-01T10:00:00Z"}}, std::nullopt, ""},
        // Local time (Moscow): late in the UTC evening is the next day.
        {{{"created_at", "2025-03-31T22:30:00Z"}}, std::nullopt, "2025-04-01"},
        {{{"created_at", "not a time"}}, "2026-02-02T08:00:00Z", "2026-02-02"},
        {Json::object(), std::nullopt, ""},
    };
    for (const Case& c : cases) {
        // The payload is printed on failure to show which case broke.
        EXPECT_EQ(cashRowDate(cashRecordRow("r", c.payload, c.changedAt)), c.date) << c.payload.dump();
    }
}

TEST(CashRowRecords, EmployeeNumberAndShiftStatus) {
    // A non-zero second value wins over the first, as 5 does over "17". Zero, as a number or as
    // text, means no number there, so the first value is read, with spaces trimmed.
    EXPECT_EQ(resolveEmployeeNumber(Json(17), Json(0)), 17);
    EXPECT_EQ(resolveEmployeeNumber(Json(" 17 "), Json("0")), 17);
    EXPECT_EQ(resolveEmployeeNumber(Json("17"), Json(5)), 5);
    const std::string uuid = "0f0e0d0c-0000-4000-8000-000000000001";
    // An id that is not a number is hashed, so the same id gives the same employee number each
    // time. Empty and null ids give no number instead of a hash.
    EXPECT_EQ(resolveEmployeeNumber(Json(uuid), Json()), stablePositiveHash31(uuid));
    EXPECT_EQ(resolveEmployeeNumber(Json(""), Json()), std::nullopt);
    EXPECT_EQ(resolveEmployeeNumber(Json(), Json()), std::nullopt);

    struct Case {
        const char* status;
        const char* normal;
        bool cashClosed;
    };
    // Case and outer spaces do not matter, and an empty status means active. An unknown status
    // such as "paused" is kept as it is, but its cash counts as closed: in these cases only active
    // shifts have open cash.
    for (const Case& c : std::vector<Case>{{"", "active", false},
                                           {" Open ", "active", false},
                                           {"Closed", "completed", true},
                                           {"paused", "paused", true}}) {
        const EmployeeShiftRecord shift = employeeShiftFromCashShiftRow(
            cashRecordRow("s", {{"status", c.status}, {"opening_cash_amount", "1 500"}}), {});
        EXPECT_EQ(shift.status, c.normal) << c.status;
        EXPECT_EQ(shift.is_cash_closed, c.cashClosed) << c.status;
    }
    // A null expected amount falls back to the opening cash. The comma is read as the decimal
    // sign, so "1500,5" is 1500.5 roubles.
    const EmployeeShiftRecord noExpected = employeeShiftFromCashShiftRow(
        cashRecordRow("s", {{"opening_cash_amount", "1500,5"}, {"cash_expected", nullptr}}), {});
    EXPECT_DOUBLE_EQ(noExpected.cash_expected.roubles(), 1500.5);
    // Without a date field the shift takes its day from opened_at in local time, which again falls
    // on the day after the UTC one.
    const EmployeeShiftRecord opened =
        employeeShiftFromCashShiftRow(cashRecordRow("s", {{"opened_at", "2025-03-31T22:30:00Z"}}), {});
    EXPECT_EQ(opened.date, "2025-04-01");
    // Members given as an object or as plain text instead of a list yield no members and no error.
    EXPECT_TRUE(employeeShiftFromCashShiftRow(cashRecordRow("s", {{"members", {{"a", 1}}}}), {}).members.empty());
    EXPECT_TRUE(employeeShiftFromCashShiftRow(cashRecordRow("s", {{"members", "Олег"}}), {}).members.empty());
    // Three entries give two members: the plain text one is dropped, while the object without an
    // employee id is kept with an empty id. Ids are trimmed and lower-cased, names are only
    // trimmed. An unreadable leaving time becomes no time, and the text "true" does not count as
    // pending, unlike the boolean.
    const EmployeeShiftRecord team = employeeShiftFromCashShiftRow(
        cashRecordRow("s", {{"members", Json::array({Json{{"employee_id", " E-1 "},
                                                          {"employee_name", " Олег "},
                                                          {"joined_at", "2026-01-01T08:00:00Z"},
                                                          {"left_at", "later"},
                                                          {"pending", "true"}},
                                                     "skipped", Json{{"pending", true}}})}}),
        {});
    ASSERT_EQ(team.members.size(), 2U);
    EXPECT_EQ(team.members[0].employee_id, "e-1");
    EXPECT_EQ(team.members[0].employee_name, "Олег");
    EXPECT_EQ(team.members[0].joined_at, Instant::parseIso8601("2026-01-01T08:00:00Z"));
    EXPECT_EQ(team.members[0].left_at, std::nullopt);
    EXPECT_FALSE(team.members[0].pending);
    EXPECT_TRUE(team.members[1].pending);
    EXPECT_EQ(team.members[1].employee_id, "");
}

TEST(CashRowRecords, OccurredTimeAndAuthorName) {
    UserNameLookup lookup;
    lookup.names["u-1"] = "Ирина Петрова";
    // The row has no occurred_at, so created_at stands in for it, trimmed but otherwise unchanged.
    // The user id is trimmed too, otherwise " u-1 " would miss its name.
    const CachedEntityRecord row = cashRecordRow(
        "op-1", {{"type", "income"}, {"created_at", " 2026-01-01T10:00:00Z "}, {"modified_by_user_id", " u-1 "}});
    const CashIncomeRecord income = incomeRecordFromCashRow(row, {}, lookup);
    EXPECT_EQ(income.occurred_at, "2026-01-01T10:00:00Z");
    EXPECT_EQ(income.modified_by_name, "Ирина Петрова");
    // Without a lookup the author's name stays empty; the raw user id is not shown in its place.
    EXPECT_EQ(incomeRecordFromCashRow(row, {}).modified_by_name, "");
    // The result is no time at all, not the raw text "x".
    EXPECT_EQ(occurredAtText(cashRecordRow("op", {{"occurred_at", "  "}, {"created_at", "x"}})), std::nullopt);
}

TEST(CashRowRecords, CorrectionNotes) {
    // Has every part a note can show, in the order of the expected text: time, amounts, actor,
    // reason. 07:04 UTC reads 10:04 in Moscow, and 150000 kopecks read as 1 500 roubles.
    CashCorrectionNote full;
    full.targets = {"op-1"};
    full.occurred_at = "2026-03-05T07:04:00Z";
    full.actor_user_id = "u-2";
    full.reason = "ошибка кассира";
    full.previous_amount = Money::fromKopecks(150000);
    full.amount = Money::fromKopecks(120000);
    // Only the target is set, so each missing part must drop out together with its separator,
    // leaving the single word "Исправлено".
    CashCorrectionNote bare;
    bare.targets = {"rental-9"};
    UserNameLookup lookup;
    lookup.names["u-2"] = " Олег ";
    lookup.corrections["op-1"] = full;
    lookup.corrections["rental-9"] = bare;
    // Non-breaking spaces stand between the thousands and before the rouble sign; plain spaces in
    // the expected text would not match.
    const std::string nbsp = "\u00a0";

    struct Case {
        std::string rowId;
        Json payload;
        std::string note;
    };
    // A row's own id is looked up first, after trimming. The entity id is used only for a
    // rewritten row: revision "2" finds the note of rental-9, while 1 or an unreadable "x" finds
    // nothing. Cash adjustments build their text from their own two amounts, and kopecks appear
    // only when they are not zero. The adjustment with id op-1 stays empty although the lookup
    // holds a correction for op-1.
    const std::vector<Case> cases = {
        {"op-1", Json::object(),
         "Исправлено 05.03 10:04 · было 1" + nbsp + "500" + nbsp + "₽ → стало 1" + nbsp + "200" + nbsp +
             "₽ · Олег · «ошибка кассира»"},
        {" op-1 ", Json::object(),
         "Исправлено 05.03 10:04 · было 1" + nbsp + "500" + nbsp + "₽ → стало 1" + nbsp + "200" + nbsp +
             "₽ · Олег · «ошибка кассира»"},
        // A rewritten row shows the correction of its business entity.
        {"op-2", {{"revision", "2"}, {"entity_id", "rental-9"}}, "Исправлено"},
        {"op-2", {{"revision", 1}, {"entity_id", "rental-9"}}, ""},
        {"op-2", {{"revision", "x"}, {"entity_id", "rental-9"}}, ""},
        {"op-3",
         {{"entity_type", "cash_adjustment"}, {"original_amount", 1500}, {"final_amount", "1200"}},
         "Сверка кассы: было 1" + nbsp + "500" + nbsp + "₽ → стало 1" + nbsp + "200" + nbsp + "₽"},
        // A drawer is counted to the kopeck, so are both sides of a
        // reconciliation.
        {"op-3",
         {{"entity_type", "cash_adjustment"}, {"original_amount", "4849.50"}, {"final_amount", 5000.05}},
         "Сверка кассы: было 4" + nbsp + "849,50" + nbsp + "₽ → стало 5" + nbsp + "000,05" + nbsp + "₽"},
        // A reconciliation row with one amount shows nothing, corrections
        // or not.
        {"op-1", {{"entity_type", "cash_adjustment"}, {"original_amount", 1500}}, ""},
        {"op-9", Json::object(), ""},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(correctionNoteForRow(lookup, c.rowId, c.payload), c.note) << c.rowId << " " << c.payload.dump();
    }
    const CashOperationRecord expense =
        expenseRecordFromCashRow(cashRecordRow("op-1", {{"type", "expense"}}), {}, {}, lookup);
    // A search from position 0 that must return 0 is a prefix test: it shows that the expense
    // record carries the note, without repeating its whole text.
    EXPECT_EQ(expense.correction_note.rfind("Исправлено 05.03 10:04", 0), 0u) << expense.correction_note;
}

TEST(CashRowRecords, SalaryCategories) {
    struct Case {
        const char* category;
        bool salary;
    };
    // Case, outer spaces and repeated inner spaces are ignored, and Russian and English names both
    // count. Salary advances are salary as well, while an empty category is not.
    for (const Case& c : std::vector<Case>{{"Зарплата", true},
                                           {"  выплата   зарплаты ", true},
                                           {"PAYROLL", true},
                                           {"Аванс зарплаты", true},
                                           {"Salary advance", true},
                                           {"Аренда", false},
                                           {"", false}}) {
        EXPECT_EQ(isSalaryExpenseCategory(c.category), c.salary) << c.category;
    }
}

TEST(CashRowRecords, ShiftsByRecency) {
    const auto shift = [](std::string id, std::optional<std::string> completed, std::optional<std::string> started,
                          std::string date) {
        EmployeeShiftRecord record;
        record.local_shift_id = std::move(id);
        record.completed_at = std::move(completed);
        record.started_at = std::move(started);
        record.date = std::move(date);
        return record;
    };
    // The still open shift started on 2 January, after the old one was completed on the 1st, so it
    // comes first. Shifts without any time go last.
    std::vector<EmployeeShiftRecord> shifts = {
        shift("a", std::nullopt, std::nullopt, ""),
        shift("old", "2026-01-01T18:00:00Z", "2026-01-01T08:00:00Z", "2026-01-01"),
        shift("b", std::nullopt, std::nullopt, ""),
        shift("open", std::nullopt, "2026-01-02T08:00:00Z", "2026-01-02"),
    };
    // The stable sort would leave "a" before "b" if the two compared equal. The expected "b,a"
    // therefore shows that the comparison itself settles ties, by id in descending order.
    std::stable_sort(shifts.begin(), shifts.end(), compareShiftsByRecency);
    std::string order;
    // The id is optional in the record and is dereferenced here; the helper above sets it for each
    // shift.
    for (const EmployeeShiftRecord& s : shifts) order += *s.local_shift_id + ",";
    EXPECT_EQ(order, "open,old,b,a,");
}

// Sums add kopecks of the decimal amounts: ten times 0.1 is exactly 1, and
// 1.005 counts as 1.01.
TEST(CashRowRecords, TotalsAddKopecks) {
    std::vector<CashIncomeRecord> incomes;
    // Ten additions of 0.1 as doubles end just below 1, so the exact comparison with 1.0 holds
    // only if whole kopecks are added.
    for (int i = 0; i < 10; ++i) {
        CashIncomeRecord income;
        income.amount = Money::fromKopecks(10);
        // This payment type puts the amount into the cash income total as well as the overall one,
        // so both must come to 1.
        income.payment_type = "Наличные";
        incomes.push_back(income);
    }
    CashOperationRecord expense;
    // The double nearest to 1.005 lies slightly below it, so rounding the binary value would give
    // 1.00. Rounding the decimal value gives 101 kopecks.
    expense.amount = Money::fromRoubles(1.005);
    expense.category = "Хоз";
    const CashTotals totals = computeCashTotals({expense}, incomes);
    EXPECT_EQ(totals.income_total.roubles(), 1.0);
    EXPECT_EQ(totals.cash_income_total.roubles(), 1.0);
    EXPECT_EQ(totals.expense_total.roubles(), 1.01);
    // A row's amount is read to the kopeck on its decimal value; one that is
    // not finite reads as 0.
    EXPECT_EQ(lenientMoneyOf(Json(-2.675)), Money::fromKopecks(-268));
    EXPECT_EQ(lenientMoneyOf(Json(std::numeric_limits<double>::infinity())), Money());
}

}  // namespace
}  // namespace nurv

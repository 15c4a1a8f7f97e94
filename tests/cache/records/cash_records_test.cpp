/*
 * Checks how cached rows and payloads become cash, shift and named-item records, and how a shift's
 * employee, day and open state are then worked out. Well-formed rows pass through an untyped table
 * first, so the parsers meet values as storage returns them. Rows with a wrongly typed member are
 * handed over directly and must throw. Amounts are read leniently and text members strictly, and
 * the tests hold that difference in place.
 */
#include "cache/records/expense_record.h"
#include "cache/records/income_record.h"
#include "cache/records/named_item.h"
#include "cache/records/shift_record.h"
#include "cache/records/values/strict_row_values.h"
#include "core/json/lenient_values.h"
#include "sqlite_rows.h"
#include "support/fake_clock.h"
#include "support/scoped_time_zone.h"

#include <gtest/gtest.h>

namespace nurv {
namespace {

using testing::throughUntypedTable;

TEST(CashOperationRecordFromRow, NullPaymentTypeIsCash) {
    const auto rows = throughUntypedTable(std::vector<Json>{
        {{"id", 1}, {"payment_type", nullptr}, {"amount", 250}},
        {{"id", 2}, {"payment_type", "Карта"}, {"amount", "99,9"}},
    });
    const auto cash = cashOperationRecordFromRow(rows[0]);
    // A null payment type becomes the cash label here, whereas an income record keeps it empty.
    EXPECT_EQ(cash.payment_type, "Наличные");
    // Amounts are given in roubles and held in kopecks: 250 gives 25000, and "99,9" with a decimal
    // comma gives 9990.
    EXPECT_EQ(cash.amount, Money::fromKopecks(25000));
    // A missing date stays absent, but a missing name becomes an empty string.
    EXPECT_EQ(cash.occurred_at, std::nullopt);
    EXPECT_EQ(cash.modified_by_name, "");
    const auto card = cashOperationRecordFromRow(rows[1]);
    EXPECT_EQ(card.payment_type, "Карта");
    EXPECT_EQ(card.amount, Money::fromKopecks(9990));
}

TEST(CashOperationRecordFromRow, ReadsShiftColumns) {
    const auto expense = cashOperationRecordFromRow(throughUntypedTable(Json{
        {"id", 7},
        {"date", "2024-05-03"},
        {"category", "Хоз"},
        {"employee_id", 4},
        {"local_expense_id", "local:e1"},
        {"entity_type", "repairs"},
        {"shift_id", "s1"},
        {"shift_date", "2024-05-03"},
        {"shift_employee_id", 5},
        {"shift_employee_name", "Анна"},
    }));
    EXPECT_EQ(expense.category, "Хоз");
    EXPECT_EQ(expense.employee_id, 4);
    EXPECT_EQ(expense.local_expense_id, std::optional<std::string>("local:e1"));
    EXPECT_EQ(expense.entity_type, std::optional<std::string>("repairs"));
    // The entity type was given without an id, and the two are read independently, so the id stays
    // absent.
    EXPECT_EQ(expense.entity_id, std::nullopt);
    EXPECT_EQ(expense.shift_id, std::optional<std::string>("s1"));
    EXPECT_EQ(expense.shift_employee_id, 5);
    EXPECT_EQ(expense.shift_employee_name, "Анна");
    // An employee id has to be a number; the text "5" is refused instead of converted.
    EXPECT_THROW(cashOperationRecordFromRow(Json{{"id", 7}, {"shift_employee_id", "5"}}), RowValueTypeError);
}

TEST(CashIncomeRecordFromRow, NullPaymentTypeStaysEmpty) {
    const auto income = cashIncomeRecordFromRow(
        throughUntypedTable(Json{{"id", 3}, {"payment_type", nullptr}, {"amount", 10.5}, {"entity_id", "r1"}}));
    // Unlike an operation, an income gets no default label, so an unknown payment type stays
    // visible as empty.
    EXPECT_EQ(income.payment_type, "");
    EXPECT_EQ(income.amount, Money::fromKopecks(1050));
    EXPECT_EQ(income.entity_id, std::optional<std::string>("r1"));
    EXPECT_THROW(cashIncomeRecordFromRow(Json{{"id", 3}, {"comment", 5}}), RowValueTypeError);
}

TEST(ParseEmployeeShiftRow, CashClosedFlagAndAmounts) {
    struct Case {
        Json closed;
        bool expected;
    };
    for (const Case& c :
         std::vector<Case>{{Json(1), true}, {Json("нет"), false}, {Json("да"), true}, {Json(0), false}}) {
        // The flag is read by meaning and not by mere presence: the text "нет" is false although
        // it is not empty.
        const auto shift = parseEmployeeShiftRow(throughUntypedTable(Json{{"id", 1}, {"is_cash_closed", c.closed}}));
        EXPECT_EQ(shift.is_cash_closed, c.expected) << c.closed.dump();
    }
    const auto shift = parseEmployeeShiftRow(throughUntypedTable(Json{{"id", 1},
                                                                      {"cash_start", "1 000"},
                                                                      {"cash_end", 1500.5},
                                                                      {"cash_expected", "1500,5"},
                                                                      {"employee_id", 7},
                                                                      {"local_shift_id", "local:s"}}));
    // A blank inside the number makes "1 000" unreadable, and an unreadable amount becomes 0,
    // neither 1 nor 1000. The decimal comma in "1500,5" is accepted.
    EXPECT_DOUBLE_EQ(shift.cash_start.roubles(), 0.0);
    EXPECT_DOUBLE_EQ(shift.cash_end.roubles(), 1500.5);
    EXPECT_DOUBLE_EQ(shift.cash_expected.roubles(), 1500.5);
    EXPECT_EQ(shift.employee_id, 7);
    EXPECT_EQ(shift.local_shift_id, std::optional<std::string>("local:s"));
    EXPECT_TRUE(shift.members.empty());
    EXPECT_THROW(parseEmployeeShiftRow(Json{{"id", 1}, {"status", 1}}), RowValueTypeError);
}

// Fills in the id, status and employee and leaves the rest at its defaults, since the search for
// an active shift is tested on these alone.
EmployeeShiftRecord shiftOf(std::int64_t id, std::string status, std::optional<std::int64_t> employee) {
    EmployeeShiftRecord shift;
    shift.id = id;
    shift.status = std::move(status);
    shift.employee_id = employee;
    return shift;
}

// The local id is read as the lenient readers read an optional integer: a
// number the server sent as 3.0 or "+3" is the employee 3, not the hash of
// the employee id beside it.
TEST(ResolveEmployeeNumber, TheLocalIdIsReadByTheLenientIntegerReader) {
    // This id is no number, so without a usable local id the result has to be its hash.
    const std::string uuid = "7d1e2c3b-0000-4000-8000-000000000001";
    // The fraction of 3.9 is dropped, and "0x1F" is read as hexadecimal: 16 + 15 = 31. A local id
    // of 0, a word or blanks counts as none and falls back to the hash. An employee id that is
    // itself a number, such as " 17 ", is used as it stands, and an empty one with no local id
    // gives no employee.
    const struct {
        Json employeeId;
        Json localId;
        std::optional<std::int64_t> expected;
    } cases[] = {
        {Json(uuid), Json(3.0), 3},
        {Json(uuid), Json(3.9), 3},
        {Json(uuid), Json(" +3 "), 3},
        {Json(uuid), Json("0x1F"), 31},
        {Json(uuid), Json(0), stablePositiveHash31(uuid)},
        {Json(uuid), Json("abc"), stablePositiveHash31(uuid)},
        {Json(uuid), Json("   "), stablePositiveHash31(uuid)},
        {Json(" 17 "), Json(), 17},
        {Json(""), Json(nullptr), std::nullopt},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(resolveEmployeeNumber(c.employeeId, c.localId), c.expected) << c.localId.dump();
    }
}

TEST(FindActiveShift, PrefersTheEmployeesOpenShift) {
    const std::vector<EmployeeShiftRecord> shifts = {shiftOf(1, "active", 5), shiftOf(2, "closed", 7),
                                                     shiftOf(3, "active", 7)};
    // Shift 1 is open and stands first, but it belongs to employee 5; the employee's own open
    // shift 3 goes before it.
    EXPECT_EQ(findActiveShift(shifts, 7)->id, 3);
    // Employee 9 has no shift here, so the first open one is taken, just as when no employee is
    // given. The shift found may thus belong to somebody else.
    EXPECT_EQ(findActiveShift(shifts, 9)->id, 1);
    EXPECT_EQ(findActiveShift(shifts, std::nullopt)->id, 1);
    // The status is compared without regard to case or outer blanks.
    EXPECT_EQ(findActiveShift({shiftOf(4, "Active ", 2)}, 2)->id, 4);
    // A closed shift is never a fallback, even the employee's own. The result can be empty, so a
    // caller has to check it before reading it.
    EXPECT_FALSE(findActiveShift({shiftOf(5, "closed", 2)}, 2).has_value());
    EXPECT_FALSE(findActiveShift({}, std::nullopt).has_value());
}

TEST(ShiftEffectiveDate, FirstParsableOfDateStartedAndCompleted) {
    testing::FakeClock clock;
    EmployeeShiftRecord started;
    started.started_at = "2024-05-03T09:00:00";
    const auto moment = shiftEffectiveDate(started, clock);
    ASSERT_TRUE(moment);
    // The text carries no zone, so its fields are taken as local time.
    EXPECT_EQ(*moment, *Instant::fromLocalFields({2024, 5, 3, 9, 0, 0, 0}));

    EmployeeShiftRecord dayFirst;
    // The day comes first and the year has two digits: 3 May 2024. The date also wins over the
    // start in 2020 beside it.
    dayFirst.date = "03.05.24";
    dayFirst.started_at = "2020-01-01T00:00:00";
    EXPECT_EQ(shiftEffectiveDate(dayFirst, clock), Instant::fromLocalFields({2024, 5, 3, 0, 0, 0, 0}));

    EmployeeShiftRecord completedOnly;
    // Text that is no date is skipped without an error, and the next field is tried until the
    // completion time gives a day.
    completedOnly.date = "soon";
    completedOnly.started_at = "later";
    completedOnly.completed_at = "2024-06-01";
    EXPECT_EQ(shiftEffectiveDate(completedOnly, clock), Instant::fromLocalFields({2024, 6, 1, 0, 0, 0, 0}));

    EXPECT_FALSE(shiftEffectiveDate(EmployeeShiftRecord{}, clock).has_value());
}

TEST(OpenShiftFromCashShiftEntity, TheBusinessDayIsThePointsDayOfTheOpening) {
    // The business day depends on the local zone, so the test fixes one, five hours ahead of UTC,
    // for as long as this object lives.
    const testing::ScopedTimeZone zone("Asia/Yekaterinburg");
    struct Case {
        const char* payload;
        const char* date;
    };
    // An offset in the text changes nothing, as only the moment counts: 00:30+05:00 and 19:30Z the
    // day before give the same day. A date in the payload wins over the day worked out from the
    // opening. An unreadable or missing opening leaves the date empty.
    const Case cases[] = {
        // 00:30 local on the 2nd is 19:30 UTC on the 1st.
        {R"({"opened_at": "2026-01-01T19:30:00Z"})", "2026-01-02"},
        {R"({"opened_at": "2026-01-02T00:30:00+05:00"})", "2026-01-02"},
        {R"({"opened_at": "2026-01-02T10:00:00Z"})", "2026-01-02"},
        {R"({"opened_at": "2026-01-01T19:30:00Z", "date": "2026-01-01"})", "2026-01-01"},
        {R"({"opened_at": "later"})", ""},
        {R"({})", ""},
    };
    for (const Case& c : cases) {
        CachedEntityRecord record;
        record.entity_id = "shift-1";
        record.payload = Json::parse(c.payload);
        EXPECT_EQ(openShiftFromCashShiftEntity(record, {}).date, c.date) << c.payload;
    }
    CachedEntityRecord record;
    record.payload = Json::parse(R"({"opened_at": "2026-01-01T19:30:00Z"})");
    const EmployeeShiftRecord shift = openShiftFromCashShiftEntity(record, {});
    testing::FakeClock clock(*Instant::parseIso8601("2026-01-02T12:00:00+05:00"));
    // The derived date feeds the effective date, so the answer is local midnight of 2 January and
    // not the 00:30 at which the shift opened.
    EXPECT_EQ(shiftEffectiveDate(shift, clock), Instant::fromLocalFields({2026, 1, 2, 0, 0, 0, 0}));
}

TEST(NamedItem, ReadsRowsAndLeavesEncashmentOut) {
    const auto item = namedItemFromRow(throughUntypedTable(Json{{"id", 3}, {"name", "Хоз"}}));
    EXPECT_EQ(item.id, 3);
    EXPECT_EQ(item.name, "Хоз");
    // A number is not turned into a name; the row is refused.
    EXPECT_THROW(namedItemFromRow(Json{{"id", 3}, {"name", 4}}), RowValueTypeError);

    // The whole name has to match, apart from case and outer blanks. A longer name that merely
    // starts with the word stays an ordinary category.
    EXPECT_FALSE(isOrdinaryExpenseCategory({1, "Инкассация"}));
    EXPECT_FALSE(isOrdinaryExpenseCategory({2, "  ИНКАССАЦИЯ "}));
    EXPECT_TRUE(isOrdinaryExpenseCategory({3, "Инкассация банка"}));
    EXPECT_TRUE(isOrdinaryExpenseCategory({4, "Хоз"}));
}

}  // namespace
}  // namespace nurv

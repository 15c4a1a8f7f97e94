/*
 * Checks the plain functions that build local cash rows and choose the cached shift a money
 * operation belongs to. Shift rows are made as cache records with JSON payloads and passed through
 * status normalising, the open test, the pick by query and the acceptance for a login. Times come
 * from fixed texts or a fake clock, so the results do not depend on the day of the run.
 */
#include "cash/shifts/rows/money_operation_shift.h"
#include "cash/shifts/rows/expense_cache_row.h"
#include "cash/shifts/rows/local_pending_id.h"

#include <gtest/gtest.h>

#include <regex>
#include <string>
#include <vector>

#include "support/fake_clock.h"

namespace nurv {
namespace {

// The operation is "upsert" unless a test passes "delete", which marks a row that the pick has to
// ignore.
CachedEntityRecord shiftRow(const std::string& id, Json payload, const std::string& operation = "upsert") {
    CachedEntityRecord row;
    row.entity_type = "cash_shifts";
    row.entity_id = id;
    row.payload = std::move(payload);
    row.operation = operation;
    return row;
}

// The parse result is dereferenced at once, so the text must be a valid ISO time.
Instant localTime(const char* text) { return *Instant::parseIso8601(text); }

TEST(CashLocalRows, Dates) {
    EXPECT_EQ(formatIsoDate(QDate(2026, 3, 7)), "2026-03-07");
    // Month and day are padded to two digits but the year is not: 987 stays three digits long.
    EXPECT_EQ(formatIsoDate(QDate(987, 12, 31)), "987-12-31");
    // Half an hour before midnight, a date taken in another time zone could already be the next
    // day.
    testing::FakeClock clock(localTime("2026-05-01T23:30:00"));
    EXPECT_EQ(todayIsoDate(clock), "2026-05-01");
}

TEST(CashLocalRows, LocalIdHasFourParts) {
    // The id carries milliseconds: 1767225600123999 microseconds become 1767225600123, the
    // remaining 999 being dropped.
    const Instant at = Instant::fromMicrosSinceEpoch(1767225600123999);
    const std::string id = makeLocalPendingId("expense", at);
    EXPECT_TRUE(std::regex_match(id, std::regex("^vantle_expense_1767225600123_[0-9a-f]{8}$"))) << id;
    // The same kind and instant still give another id, because the last part is random.
    EXPECT_NE(makeLocalPendingId("expense", at), id);
    // The injected generator returns 11 each time, which is the hex digit b in all eight places.
    // The time -1500 microseconds is -1.5 milliseconds and becomes -2, so the division rounds down
    // and not towards zero.
    const std::string fixed =
        makeLocalPendingId("income", Instant::fromMicrosSinceEpoch(-1500), [](std::uint32_t) { return 11U; });
    EXPECT_EQ(fixed, "vantle_income_-2_bbbbbbbb");
}

TEST(CashLocalRows, ExpenseCacheRowColumnsInTableOrder) {
    CashOperationRecord expense;
    expense.id = -1767225600000;
    expense.date = "2026-01-01";
    expense.category = "Инкассация";
    expense.amount = Money::fromKopecks(50000);
    expense.local_expense_id = "vantle_expense_1767225600000_0a0b0c0d";
    expense.local_state = "pending_create";
    const Json row = expenseCacheRow(expense, "2026-01-01T00:00:00.000Z");
    std::string keys;
    // The keys are joined in iteration order, which makes the column order itself part of the
    // check; the expected order is not alphabetical.
    for (const auto& entry : row.items()) keys += entry.key() + ",";
    EXPECT_EQ(keys,
              "id,date,category,amount,comment,payment_type,point_name,employee_id,actor_name,local_expense_id,"
              "entity_type,entity_id,local_state,cached_at,");
    // No payment type or employee was set on the record. The row still names cash, and employee_id
    // is present as an explicit null instead of being left out.
    EXPECT_EQ(row.at("payment_type"), "Наличные");
    EXPECT_TRUE(row.at("employee_id").is_null());
}

TEST(CashShiftRows, StatusAndOpenRules) {
    struct Case {
        const char* status;
        std::string normal;
    };
    // Status texts are trimmed and compared without case. An empty one counts as active, and an
    // unknown one such as "paused" passes through unchanged.
    for (const Case& c : std::vector<Case>{{" Open", "active"},
                                           {"ACTIVE", "active"},
                                           {"", "active"},
                                           {"Closed", "completed"},
                                           {"completed", "completed"},
                                           {"paused", "paused"}}) {
        EXPECT_EQ(normaliseCashShiftStatus(c.status), c.normal) << c.status;
    }
    EXPECT_TRUE(isOpenCashShiftRow(shiftRow("s", {{"status", "Open"}})));
    EXPECT_FALSE(isOpenCashShiftRow(shiftRow("s", {{"status", "paused"}})));
    // A row that comes from the work schedule is not an open shift whatever its status says; the
    // source is compared trimmed and without case.
    EXPECT_FALSE(isOpenCashShiftRow(shiftRow("s", {{"status", "open"}, {"schedule_source", "Work_Schedule "}})));
    // A closing time outweighs an open status.
    EXPECT_FALSE(isOpenCashShiftRow(shiftRow("s", {{"status", "open"}, {"closed_at", "2026-01-01T10:00:00Z"}})));
    // A local id of "0" means none, so the other field is read, with its blanks trimmed. A real
    // local id wins over employee_id, as the next check shows with 7 against 42.
    EXPECT_EQ(cashShiftRowEmployee(shiftRow("s", {{"employee_local_id", "0"}, {"employee_id", " 42 "}})), 42);
    EXPECT_EQ(cashShiftRowEmployee(shiftRow("s", {{"employee_local_id", 7}, {"employee_id", "42"}})), 7);
    EXPECT_EQ(cashShiftRowEmployee(shiftRow("s", {{"employee_id", ""}})), std::nullopt);
    // An id that is not a number is mapped to some positive number. The exact value is left open
    // here.
    EXPECT_GT(*cashShiftRowEmployee(shiftRow("s", {{"employee_id", "e-uuid"}})), 0);
}

TEST(CashShiftRows, PickTheBestRowForAMoneyOperation) {
    const std::vector<CachedEntityRecord> rows = {
        shiftRow("deleted", {{"status", "open"}, {"date", "2026-05-01"}, {"employee_id", 5}}, "delete"),
        shiftRow("closed-today", {{"status", "closed"}, {"date", "2026-05-01"}, {"employee_id", 5}}),
        shiftRow("open-first", {{"status", "open"}, {"date", "2026-05-01"}, {"employee_id", 5}}),
        shiftRow("open-second", {{"status", "open"}, {"date", "2026-05-01"}, {"employee_id", 5}}),
        shiftRow("open-other", {{"status", "open"}, {"date", "2026-05-01"}, {"employee_id", 6}}),
        shiftRow("open-old", {{"status", "open"}, {"date", "2026-04-28"}, {"employee_id", 5}}),
    };
    MoneyOperationShiftQuery query;
    query.employeeId = 5;
    query.date = "2026-05-01";
    // The deleted row stands first and would match, but it is skipped. An open row beats the
    // closed one of the same day, the matching day beats 28 April, and of two equal rows the
    // earlier in the list wins.
    EXPECT_EQ(pickShiftRowForMoneyOperation(rows, query)->entity_id, "open-first");
    query.employeeId = 6;
    EXPECT_EQ(pickShiftRowForMoneyOperation(rows, query)->entity_id, "open-other");
    query.employeeId = 9;
    // With no row of that employee the pick answers nothing instead of falling back on somebody
    // else's shift.
    EXPECT_EQ(pickShiftRowForMoneyOperation(rows, query), std::nullopt);
    // Without open rows the nearest date wins.
    const std::vector<CachedEntityRecord> closed = {
        shiftRow("far", {{"status", "closed"}, {"date", "2026-04-20"}}),
        shiftRow("near", {{"status", "closed"}, {"date", "2026-04-29"}}),
    };
    MoneyOperationShiftQuery dated;
    dated.date = "2026-05-01";
    // From 1 May the candidates are 11 and 2 days away, so the row of 29 April is taken.
    EXPECT_EQ(pickShiftRowForMoneyOperation(closed, dated)->entity_id, "near");
    dated.requireOpen = true;
    EXPECT_EQ(pickShiftRowForMoneyOperation(closed, dated), std::nullopt);
    MoneyOperationShiftQuery mine;
    // The user id is compared trimmed and without case, so "U-1" finds " u-1 ". The "current_user"
    // placeholder loses even though its row comes first.
    mine.userId = "U-1";
    const std::vector<CachedEntityRecord> openers = {
        shiftRow("placeholder", {{"status", "open"}, {"opened_by_user_id", "current_user"}}),
        shiftRow("own", {{"status", "open"}, {"opened_by_user_id", " u-1 "}}),
    };
    EXPECT_EQ(pickShiftRowForMoneyOperation(openers, mine)->entity_id, "own");
}

TEST(CashShiftRows, AnAdministratorsShiftOfYesterdayEndsAt2359) {
    LoginRecord admin;
    admin.role = "admin";
    admin.employeeId = 5;
    LoginRecord employee;
    employee.role = "employee";
    const CachedEntityRecord own = shiftRow("own", {{"status", "open"},
                                                    {"opened_at", "2026-05-01T08:00:00"},
                                                    {"employee_local_id", 5},
                                                    {"opened_by_user_id", "u-1"}});
    // The limit is 23:59 on the day of opening and belongs to the refused side: 23:58 still
    // passes.
    EXPECT_TRUE(acceptShiftRowForLogin(own, &admin, std::string("u-1"), localTime("2026-05-01T23:58:00")));
    EXPECT_FALSE(acceptShiftRowForLogin(own, &admin, std::string("u-1"), localTime("2026-05-01T23:59:00")));
    // Another user's id refuses the row even though the employee id 5 matches.
    EXPECT_FALSE(acceptShiftRowForLogin(own, &admin, std::string("u-2"), localTime("2026-05-01T12:00:00")));
    // A moment before the opening at 08:00 is refused too.
    EXPECT_FALSE(acceptShiftRowForLogin(own, &admin, std::string("u-1"), localTime("2026-05-01T07:00:00")));
    // Without a user id the employee decides, and 6 is not 5.
    LoginRecord otherAdmin = admin;
    otherAdmin.employeeId = 6;
    EXPECT_FALSE(acceptShiftRowForLogin(own, &otherAdmin, std::nullopt, localTime("2026-05-01T12:00:00")));
    LoginRecord unbound = admin;
    // With neither a user id nor an employee on the login nothing ties it to the row, so it is
    // refused. The row below is the opposite case: it names no owner at all.
    unbound.employeeId.reset();
    EXPECT_FALSE(acceptShiftRowForLogin(own, &unbound, std::nullopt, localTime("2026-05-01T12:00:00")));
    const CachedEntityRecord nobody = shiftRow("nobody", {{"status", "open"}});
    EXPECT_FALSE(acceptShiftRowForLogin(nobody, &admin, std::nullopt, localTime("2026-05-01T12:00:00")));
    // Employees get the row as found, closed or not.
    const CachedEntityRecord closed = shiftRow("closed", {{"status", "closed"}, {"date", "2026-04-01"}});
    EXPECT_EQ(acceptShiftRowForLogin(closed, &employee, std::nullopt, localTime("2026-05-01T12:00:00"))->entity_id,
              "closed");
}

}  // namespace
}  // namespace nurv

// Stand-alone incomes, expenses and encashments: the cash_operations row and
// its shift on the next backend, the legacy expense and income, and what a
// refusal or a failed write leaves in the file.

#include "cash/shifts/writes/cash_operation_row.h"
#include "cash/shifts/writes/encashment_write.h"
#include "cash/shifts/writes/legacy_expense_record.h"
#include "cash/shifts/writes/legacy_income_record.h"
#include "cash/shifts/writes/record_cash_operation.h"
#include "sync/legacy/legacy_operation_queue.h"

#include "cash/shifts/drawer/cash_drawer_snapshot_writes.h"
#include "cash/shifts/intents/offline_cash_chain.h"

#include <gtest/gtest.h>

#include "intents/cash_intents_fixture.h"
#include "support/sqlite3_cli.h"

namespace nurv {
namespace {

using testing::kIntentPoint;

// Its server id is the one SetUp stores under rental_points; tests that need a point unknown to
// the server build their own with an empty id.
const RentalPoint kCashWritesPoint{1, "Центр", kIntentPoint};

// Employee 7 is also the default of cashWritesEmployee() and openShift(), so with no arguments
// given the login, the employee and the shift belong together.
LoginRecord cashWritesLogin(const std::string& role, std::optional<std::int64_t> employee = 7) {
    LoginRecord login;
    login.id = 3;
    login.login = "anna";
    login.fullName = "Анна Смирнова";
    login.role = role;
    login.employeeId = employee;
    return login;
}

// The id is appended as the last digit of local_ref, so 7 ends it in 000000000007. Only one-digit
// ids keep the reference at the usual 36 characters.
EmployeeRecord cashWritesEmployee(std::int64_t id = 7, const std::string& name = "Анна Смирнова") {
    EmployeeRecord employee;
    employee.id = id;
    employee.name = name;
    employee.local_ref = "e0e0e0e0-0000-4000-8000-00000000000" + std::to_string(id);
    employee.point_name = "Центр";
    return employee;
}

class CashOperationWritesTest : public testing::CashIntentsTest {
protected:
    void SetUp() override {
        CashIntentsTest::SetUp();
        putRow("rental_points", kIntentPoint, {{"name", "Центр"}});
    }
    // Stores an open shift of the point. For 2026-01-01 the opening moment is 21:00 UTC of the day
    // before, so the shift's `date` and the UTC day of `opened_at` differ; other dates open at
    // 06:00 UTC of the same day. `openedBy` and `employee` together let a test store a shift that
    // is somebody else's.
    void openShift(const std::string& id, std::int64_t employee = 7, const std::string& openedBy = "u-1",
                   const std::string& date = "2026-01-01") {
        putRow("cash_shifts", id,
               {{"status", "open"},
                {"point_id", kIntentPoint},
                {"date", date},
                {"opened_at", date == "2026-01-01" ? "2025-12-31T21:00:00Z" : date + "T06:00:00Z"},
                {"employee_local_id", employee},
                {"opened_by_user_id", openedBy}});
    }
    // Category, payment type, comment and date are left unset, so a test that uses this as it is
    // also exercises their defaults. The login is kept as a pointer and has to outlive the input.
    CashOperationInput input(const LoginRecord* login, double amount = 500) {
        CashOperationInput value;
        value.login = login;
        value.employee = cashWritesEmployee();
        value.amount = Money::fromRoubles(amount);
        value.point = kCashWritesPoint;
        return value;
    }
    // Rows of the cash and outbox tables that writes touch.
    std::vector<std::int64_t> counts() {
        // Covers the tables of both backends, so a write that strays into the legacy queue or
        // cache shows up as well. Tests take the counts before and after a refused write and
        // compare the whole list.
        return {count("SELECT COUNT(*) FROM next_entity_cache WHERE entity_type = 'cash_operations'"),
                count("SELECT COUNT(*) FROM next_outbox_events"), count("SELECT COUNT(*) FROM outbox_operations"),
                count("SELECT COUNT(*) FROM expense_cache")};
    }
};

TEST_F(CashOperationWritesTest, TheRowsFieldsInOrderWithTheirDefaults) {
    const LoginRecord admin = cashWritesLogin("admin");
    struct Case {
        std::string type;
        std::string category;
        std::string payment;
        std::string comment;
        std::string storedCategory;
        std::string method;
        std::string shown;
        Json storedComment;
    };
    // A blank category becomes the name of the type, and a blank payment becomes cash. The
    // displayed names "Карта" and "Перевод" map to card and transfer; an unknown one such as " sbp
    // " is trimmed and kept as both the method and the shown text. A blank comment is stored as
    // null.
    const std::vector<Case> cases = {
        {"expense", "", "", "  ", "Expense", "cash", "Наличные", nullptr},
        {"income", " ", "Карта", "", "Income", "card", "Карта", nullptr},
        {"expense", " Хоз ", " sbp ", " лампы ", "Хоз", "sbp", "sbp", "лампы"},
        {"income", "Аренда", "Перевод", "x", "Аренда", "transfer", "Перевод", "x"},
    };
    for (const Case& c : cases) {
        CashOperationInput value = input(&admin);
        value.category = c.category;
        value.paymentType = c.payment;
        value.comment = c.comment;
        const Json row = buildCashOperationRow(*operations, value, c.type);
        // All keys are joined into one text, so a single comparison catches a missing key, an
        // extra one and a changed order. The order tested is that of insertion, not of the
        // alphabet.
        std::string keys;
        for (const auto& entry : row.items()) keys += entry.key() + ",";
        EXPECT_EQ(keys,
                  "id,shift_id,point_id,type,category,amount,payment_method,payment_type_display,comment,entity_type,"
                  "entity_id,created_at,updated_at,revision,date,employee_id,employee_local_id,employee_name,"
                  "actor_name,");
        EXPECT_EQ(row.at("category"), c.storedCategory) << c.category;
        EXPECT_EQ(row.at("payment_method"), c.method) << c.payment;
        EXPECT_EQ(row.at("payment_type_display"), c.shown) << c.payment;
        EXPECT_EQ(row.at("comment"), c.storedComment) << c.comment;
        EXPECT_EQ(row.at("type"), c.type);
        EXPECT_EQ(row.at("revision"), 1);
        // The input has no date, so the row takes the current business day of the fixture's clock.
        EXPECT_EQ(row.at("date"), "2026-01-01");
        EXPECT_EQ(row.at("created_at"), row.at("updated_at"));
        // The employee goes in twice: by the reference under employee_id and by the local number
        // under employee_local_id.
        EXPECT_EQ(row.at("employee_id"), "e0e0e0e0-0000-4000-8000-000000000007");
        EXPECT_EQ(row.at("employee_local_id"), 7);
        EXPECT_EQ(row.at("actor_name"), "Анна Смирнова");
        // The key is present with a null value; at() would throw if it were left out. The row's
        // own id is generated, so only its length of 36 characters is checked.
        EXPECT_TRUE(row.at("entity_id").is_null());
        EXPECT_EQ(row.at("id").get<std::string>().size(), 36U);
    }
}

TEST_F(CashOperationWritesTest, AnExpenseLeavesOneRowAndOnePendingEvent) {
    openShift("shift-1");
    const LoginRecord staff = cashWritesLogin("staff");
    CashOperationInput value = input(&staff, 250.5);
    value.category = "Хоз";
    value.date = "2026-01-01";
    recordCashExpense(*operations, value);
    // The columns and the payload are read side by side: the shift has to be the same in
    // cash_shift_id and inside the JSON.
    const std::vector<std::string> rows = testing::sqlite3Lines(
        file(),
        "SELECT entity_id, point_id, cash_shift_id, business_date, revision, json_extract(payload_json, "
        "'$.shift_id'), json_extract(payload_json, '$.amount') FROM next_entity_cache WHERE entity_type = "
        "'cash_operations'");
    ASSERT_EQ(rows.size(), 1U);
    // The row's id is generated, so it is cut from the first column, up to the first '|', and then
    // used to build the expected lines for the row and for its event.
    const std::string id = rows[0].substr(0, rows[0].find('|'));
    // The amount is stored in roubles, with the kopecks as a fraction: 250.5 and not 25050.
    EXPECT_EQ(rows[0], id + "|" + kIntentPoint + "|shift-1|2026-01-01|1|shift-1|250.5");
    EXPECT_EQ(testing::sqlite3Lines(file(), "SELECT entity_type, entity_id, status, revision FROM next_outbox_events"),
              (std::vector<std::string>{"cash_operations|" + id + "|Pending|1"}));
}

// An expense in cash takes no more than the till holds (the stored server
// drawer with the expenses still undelivered): one kopeck more is refused
// with nothing written; one paid otherwise does not touch the till.
TEST_F(CashOperationWritesTest, AnExpenseInCashTakesNoMoreThanTheTillHolds) {
    openShift("shift-1");
    CashDrawerSnapshot drawer = serverDrawer(300);
    // The snapshot has to name the open shift, since a drawer without one means that there is no
    // shift today and the expense would be refused for that reason instead.
    drawer.open_shift_id = "shift-1";
    saveAuthoritativeDrawerSnapshot(db(), drawer);
    const LoginRecord staff = cashWritesLogin("staff");
    // Returns the text of the refusal, or an empty text when the expense was recorded. Only
    // StateError is caught, so a failure of any other kind ends the test. A call that succeeds
    // does write its row, which makes the order of the calls below part of the test.
    const auto refusal = [&](double amount, const char* payment) -> std::string {
        CashOperationInput value = input(&staff, amount);
        value.paymentType = payment;
        try {
            recordCashExpense(*operations, value);
        } catch (const StateError& error) {
            return error.what();
        }
        return std::string();
    };
    const std::vector<std::int64_t> before = counts();
    // The till holds 300, so 300.01 in cash is refused and the same sum by card goes through
    // without lowering it. After 200 in cash 100 is left: 100.01 is refused, and exactly 100 is
    // still allowed and empties the till.
    EXPECT_EQ(refusal(300.01, "Наличные"), kCashExpenseExceedsDrawerMessage);
    EXPECT_EQ(counts(), before);
    EXPECT_EQ(refusal(300.01, "Карта"), "");
    EXPECT_EQ(refusal(200, ""), "") << "cash when blank";
    EXPECT_EQ(refusal(100.01, "Наличные"), kCashExpenseExceedsDrawerMessage) << "the undelivered expense counts";
    EXPECT_EQ(refusal(100, "Наличные"), "");
}

// A plain employee takes any open shift of the point (the one the drawer
// names today); without one the row is refused.
TEST_F(CashOperationWritesTest, RefusalsWriteNothing) {
    const LoginRecord staff = cashWritesLogin("staff");
    const LoginRecord admin = cashWritesLogin("admin");
    struct Case {
        const char* name;
        std::function<void()> write;
        std::string message;
    };
    const std::vector<Case> cases = {
        {"general cash expense",
         [&] {
             CashOperationInput value = input(&admin);
             // The payment type stays blank, and blank counts as cash, so this is refused just
             // like the next case, which names cash outright.
             value.general = true;
             value.point.reset();
             recordCashExpense(*operations, value);
         },
         kGeneralCashExpenseMessage},
        {"general expense paid in cash by name",
         [&] {
             CashOperationInput value = input(&admin);
             // The point is still set here; the general flag alone is enough to forbid cash.
             value.general = true;
             value.paymentType = "Наличные";
             recordCashExpense(*operations, value);
         },
         kGeneralCashExpenseMessage},
        {"point without server id",
         [&] {
             CashOperationInput value = input(&admin);
             // A point that has a local number and a name but no server id.
             value.point = RentalPoint{5, "Склад", std::nullopt};
             recordCashExpense(*operations, value);
         },
         kCashOperationPointWithoutIdMessage},
        {"employee without own shift", [&] { recordCashIncome(*operations, input(&staff)); },
         kCashOperationNeedsShiftMessage},
    };
    // Taken once for all cases: as no refusal may write anything, the counts have to stay the same
    // from the first case to the last.
    const std::vector<std::int64_t> before = counts();
    for (const Case& c : cases) {
        EXPECT_EQ(failureOf(c.write), c.message) << c.name;
        EXPECT_EQ(counts(), before) << c.name;
    }
}

TEST_F(CashOperationWritesTest, GeneralCardExpenseAndAdministratorWithoutShift) {
    const LoginRecord admin = cashWritesLogin("admin");
    CashOperationInput general = input(&admin);
    // General and paid by card, the combination that is allowed. The row gets neither a point nor
    // a shift.
    general.general = true;
    general.point.reset();
    general.paymentType = "Карта";
    recordCashExpense(*operations, general);
    // Another user's open shift is no shift for the administrator.
    openShift("shift-other", 7, "u-9");
    recordCashIncome(*operations, input(&admin));
    // ifnull() is needed because one NULL would turn the whole joined text into NULL. The sorting
    // makes the result independent of the generated ids.
    EXPECT_EQ(testing::sqlite3Lines(file(),
                                    "SELECT json_extract(payload_json, '$.type') || ':' || "
                                    "ifnull(json_extract(payload_json, '$.point_id'), 'null') || ':' || "
                                    "ifnull(json_extract(payload_json, '$.shift_id'), 'null') FROM next_entity_cache "
                                    "WHERE entity_type = 'cash_operations' ORDER BY 1"),
              (std::vector<std::string>{"expense:null:null", std::string("income:") + kIntentPoint + ":null"}));
}

TEST_F(CashOperationWritesTest, TheDrawersOpenShiftDecidesTodaysShift) {
    // Two open shifts at one point, one of today and one of the day before. With no drawer stored,
    // today's is chosen.
    openShift("shift-best");
    openShift("shift-drawer", 7, "u-1", "2025-12-31");
    const LoginRecord staff = cashWritesLogin("staff");
    EXPECT_EQ(findOperationShift(*operations, "2026-01-01", std::nullopt, kCashWritesPoint, true)->entity_id,
              "shift-best");
    CashDrawerSnapshot drawer = serverDrawer();
    drawer.open_shift_id = "shift-drawer";
    // The drawer names the older shift, and it now wins over the one that carries today's date.
    saveAuthoritativeDrawerSnapshot(db(), drawer);
    EXPECT_EQ(findOperationShift(*operations, "2026-01-01", std::nullopt, kCashWritesPoint, true)->entity_id,
              "shift-drawer");
    // An administrator's match must be his own.
    EXPECT_EQ(findOperationShift(*operations, "2026-01-01", cashWritesEmployee(8), kCashWritesPoint, false),
              std::nullopt);
    EXPECT_EQ(findOperationShift(*operations, "2026-01-01", cashWritesEmployee(7), kCashWritesPoint, false)->entity_id,
              "shift-drawer");
    // A drawer without an open shift means no shift today.
    saveAuthoritativeDrawerSnapshot(db(), serverDrawer());
    EXPECT_EQ(findOperationShift(*operations, "2026-01-01", std::nullopt, kCashWritesPoint, true), std::nullopt);
    // Another day ignores the drawer.
    EXPECT_EQ(findOperationShift(*operations, "2026-01-03", std::nullopt, kCashWritesPoint, true)->entity_id,
              "shift-best");
}

TEST_F(CashOperationWritesTest, AFailedStagingLeavesNeitherRowNorEvent) {
    openShift("shift-1");
    const LoginRecord staff = cashWritesLogin("staff");
    // The trigger aborts the insert of the event, so the cache row of the same operation has to be
    // rolled back with it. A row left behind would show money that is never sent to the server.
    db().execute(
        "CREATE TRIGGER writes_fail_event BEFORE INSERT ON next_outbox_events BEGIN SELECT RAISE(ABORT, 'disk "
        "full'); END");
    const std::vector<std::int64_t> before = counts();
    // failureOf() gives "none" when nothing was thrown. The exact text of the database error is
    // not part of the rule, so it is enough that there is one.
    EXPECT_NE(failureOf([&] { recordCashIncome(*operations, input(&staff)); }), "none");
    EXPECT_EQ(counts(), before);
}

// Input shared by the legacy tests; the fixtures for changing expenses and for incomes derive from
// it. The login is a member because the inputs keep a pointer to it, which has to stay valid for
// the whole test.
class LegacyExpenseWritesTest : public testing::CashIntentsTest {
protected:
    LegacyExpenseInput legacyInput() {
        LegacyExpenseInput value;
        value.login = &login;
        value.amount = Money::fromRoubles(1200);
        // The spaces around the category and the comment are there to be trimmed; the payment type
        // is left unset to show its default.
        value.category = " Хоз ";
        value.comment = " лампы ";
        value.deviceId = "vantle-1-abcdef01";
        value.employee = cashWritesEmployee();
        value.point = kCashWritesPoint;
        return value;
    }
    LoginRecord login = cashWritesLogin("staff");
};

TEST_F(LegacyExpenseWritesTest, OneQueuedCreateAndOnePendingCacheRow) {
    // The moment is 2026-01-01 00:00:00.123 UTC. It is fixed because the row's temporary id and
    // its local reference are both built from the milliseconds.
    clock.setNow(Instant::fromMillisSinceEpoch(1767225600123));
    queueExpenseRecord(*database, clock, legacyInput());
    // The last column compares the two references inside the payload and gives 1 when they are
    // equal. The employee goes to the legacy queue as the plain number 7.
    const std::vector<std::string> queued = testing::sqlite3Lines(
        file(),
        "SELECT operation_type, table_name, status, json_extract(payload_json, '$.category'), "
        "json_extract(payload_json, '$.payment_type'), json_extract(payload_json, '$.point_name'), "
        "json_extract(payload_json, '$.employee_id'), json_extract(payload_json, '$.local_ref') = "
        "json_extract(payload_json, '$.local_expense_id') FROM outbox_operations");
    EXPECT_EQ(queued, (std::vector<std::string>{"table.create|expense|Pending|Хоз|Наличные|Центр|7|1"}));
    // The temporary id is the negative of the milliseconds, so it cannot meet the positive id of a
    // delivered row. Of the reference only the first 29 characters are compared, up to the
    // underscore after the time; what follows is left out.
    const std::vector<std::string> cached = testing::sqlite3Lines(
        file(),
        "SELECT id, date, category, amount, comment, local_state, substr(local_expense_id, 1, 29) FROM "
        "expense_cache");
    EXPECT_EQ(cached, (std::vector<std::string>{"-1767225600123|2026-01-01|Хоз|1200.0|лампы|pending_create|"
                                                "vantle_expense_1767225600123_"}));
}

TEST_F(LegacyExpenseWritesTest, AFailureBetweenTheTwoWritesLeavesNeither) {
    // Makes the cache insert fail. The queued create must then vanish too, or the server would
    // receive an expense that the local list never showed.
    db().execute(
        "CREATE TRIGGER writes_fail_cache BEFORE INSERT ON expense_cache BEGIN SELECT RAISE(ABORT, 'disk full'); "
        "END");
    EXPECT_NE(failureOf([&] { queueExpenseRecord(*database, clock, legacyInput()); }), "none");
    EXPECT_EQ(count("SELECT COUNT(*) FROM outbox_operations"), 0);
    EXPECT_EQ(count("SELECT COUNT(*) FROM expense_cache"), 0);
}

TEST_F(LegacyExpenseWritesTest, EncashmentOnBothBackends) {
    // The comment names who hands the money over, then who takes it; a blank remark is dropped
    // along with its separator.
    EXPECT_EQ(encashmentComment("Олег", " ", "Анна"), "Проводит: Анна · Забирает: Олег");
    EXPECT_EQ(encashmentComment("Олег", "в банк", "Анна"), "Проводит: Анна · Забирает: Олег · Комментарий: в банк");
    EncashmentInput encashment;
    encashment.login = &login;
    encashment.amount = Money::fromRoubles(15000);
    encashment.taker = cashWritesEmployee(9, "Олег");
    encashment.hander = cashWritesEmployee();
    encashment.point = kCashWritesPoint;
    EncashmentTarget legacy;
    // The target picks the backend by which pointer is set: the database here, the next backend's
    // operations further down.
    legacy.legacy = database.get();
    legacy.deviceId = "vantle-1-abcdef01";
    // The spaces inside the amount and before the currency sign are no-break spaces, so a plain
    // space in the expected text would not match.
    EXPECT_EQ(writeEncashment(legacy, clock, encashment),
              "Инкассация проведена: 15\u00a0000\u00a0₽ · забирает Олег");
    // On the legacy side an encashment is an ordinary expense with a category of its own, so it
    // takes the same queue and the same cache table.
    EXPECT_EQ(testing::sqlite3Lines(file(), "SELECT table_name FROM outbox_operations"),
              (std::vector<std::string>{"expense"}));
    EXPECT_EQ(testing::sqlite3Lines(file(), "SELECT id < 0, category, comment FROM expense_cache"),
              (std::vector<std::string>{"1|Инкассация|Проводит: Анна Смирнова · Забирает: Олег"}));

    EncashmentTarget next;
    next.next = operations.get();
    // The legacy write needed no server id for the point, but the next backend does; this refusal
    // has its own message and leaves no event behind.
    encashment.point = RentalPoint{5, "Склад", std::nullopt};
    EXPECT_EQ(failureOf([&] { writeEncashment(next, clock, encashment); }), kEncashmentPointWithoutIdMessage);
    EXPECT_EQ(count("SELECT COUNT(*) FROM next_outbox_events"), 0);
}

}  // namespace
}  // namespace nurv

namespace nurv {
namespace {

class LegacyExpenseChangesTest : public LegacyExpenseWritesTest {
protected:
    // The cache row as the editor reads it.
    CashOperationRecord cachedRow() {
        // Expects exactly one row and reads the first one regardless, so it may be called only
        // while the table is not empty.
        const std::vector<Json> rows = db().query("SELECT * FROM expense_cache");
        EXPECT_EQ(rows.size(), 1u);
        return cashOperationRecordFromRow(rows.front());
    }
    // A row the server already has: a positive id and the state 'synced'. It comes with a pending
    // patch of the same row, so that a test can see what a later edit or deletion does with
    // changes still waiting in the queue.
    void putDeliveredRow(std::int64_t id) {
        db().execute(
            "INSERT INTO expense_cache (id, date, category, amount, comment, payment_type, point_name, local_state, "
            "cached_at) VALUES (?, '2025-12-30', 'Хоз', 900, 'старое', 'Наличные', 'Центр', 'synced', 't')",
            {id});
        db().execute(
            "INSERT INTO outbox_operations (id, device_id, operation_type, table_name, row_id, payload_json, status, "
            "created_at, updated_at, attempt_count) VALUES ('p1', 'd', 'table.patch', 'expense', ?, '{}', 'Pending', "
            "'t', 't', 0)",
            {std::to_string(id)});
    }
    // Each line is type, row id, amount and payload id, with an empty place for whatever is
    // missing. Entries of the same moment keep the order of their insertion through rowid.
    std::vector<std::string> outbox() {
        return testing::sqlite3Lines(file(),
                                     "SELECT operation_type || '|' || IFNULL(row_id, '') || '|' || "
                                     "IFNULL(json_extract(payload_json, '$.amount'), '') || '|' || "
                                     "IFNULL(json_extract(payload_json, '$.id'), '') FROM outbox_operations ORDER BY "
                                     "created_at, rowid");
    }
};

TEST_F(LegacyExpenseChangesTest, AnUndeliveredRowTakesTheEditInItsQueuedCreateAndLeavesWithoutTrace) {
    queueExpenseRecord(*database, clock, legacyInput());
    // Read before the edit, because the edit is applied by this record and its local reference has
    // to survive: the last column of the check below compares it.
    const CashOperationRecord row = cachedRow();
    LegacyExpenseInput edit = legacyInput();
    edit.amount = Money::fromRoubles(750);
    edit.comment = "лампы и провод";
    updateLegacyExpenseRecord(*database, clock, row, edit);
    // The queued create itself now holds 750 in place of 1200, and no patch is added: the server
    // does not know the row yet, so there is nothing there to patch.
    EXPECT_EQ(outbox(), (std::vector<std::string>{"table.create||750.0|"}));
    EXPECT_EQ(testing::sqlite3Lines(file(),
                                    "SELECT amount || '|' || comment || '|' || local_state || '|' || "
                                    "(local_expense_id = '" +
                                        row.local_expense_id.value_or("") + "') FROM expense_cache"),
              (std::vector<std::string>{"750.0|лампы и провод|pending_create|1"}));

    // The server never heard of this row, so dropping its create is enough, and a deletion must
    // not be queued for it.
    removeLegacyExpenseRow(*database, clock, "vantle-1-abcdef01", cachedRow());
    EXPECT_EQ(count("SELECT COUNT(*) FROM outbox_operations WHERE table_name = 'expense'"), 0);
    EXPECT_EQ(count("SELECT COUNT(*) FROM expense_cache"), 0);
}

TEST_F(LegacyExpenseChangesTest, ADeliveredRowGetsAPatchAndOneQueuedDeletion) {
    putDeliveredRow(41);
    LegacyExpenseInput edit = legacyInput();
    edit.amount = Money::fromRoubles(1000);
    updateLegacyExpenseRecord(*database, clock, cachedRow(), edit);
    // A delivered row keeps its server id 41 and moves to 'pending_patch', unlike an undelivered
    // one, which stays 'pending_create' through an edit.
    EXPECT_EQ(testing::sqlite3Lines(file(), "SELECT id || '|' || amount || '|' || local_state FROM expense_cache"),
              (std::vector<std::string>{"41|1000.0|pending_patch"}));
    // The patch stored by putDeliveredRow() has an empty payload, so it would not be counted here;
    // the single match has to carry the new amount.
    EXPECT_EQ(count("SELECT COUNT(*) FROM outbox_operations WHERE operation_type = 'table.patch' AND row_id = '41' "
                    "AND json_extract(payload_json, '$.amount') = 1000"),
              1);

    removeLegacyExpenseRow(*database, clock, "vantle-1-abcdef01", cachedRow());
    // All patches of the row are gone and one deletion is left, with 41 both as the row id and
    // inside the payload. Patching a row that is about to be deleted would be pointless.
    EXPECT_EQ(outbox(), (std::vector<std::string>{"table.delete|41||41"}));
    EXPECT_EQ(count("SELECT COUNT(*) FROM expense_cache"), 0);
}

// A row of a day whose shift at the point is closed stays as its till
// counted it: its deletion queues the counter-row of today (an income for an
// expense, an expense for an income) and deletes nothing; with the day's
// shift still active the row goes as before.
TEST_F(LegacyExpenseChangesTest, ARowOfAClosedShiftStaysAndItsMoneyComesBackToday) {
    putDeliveredRow(42);
    // Same point and same date as the stored expense, with a finished status: this is what makes
    // the row belong to a closed shift.
    db().execute(
        "INSERT INTO shifts_cache (id, point_name, date, status, cached_at) VALUES (5, 'Центр', '2025-12-30', "
        "'completed', 't')");
    removeLegacyExpenseRow(*database, clock, "d", cachedRow());
    EXPECT_EQ(count("SELECT COUNT(*) FROM expense_cache WHERE id = 42"), 1);
    // The entry p1 was put there by the fixture and is left out. What remains is a new income of
    // the same 900, by the same payment type and at the same point, but dated today.
    EXPECT_EQ(testing::sqlite3Lines(file(),
                                    "SELECT operation_type, table_name, json_extract(payload_json, '$.amount'), "
                                    "json_extract(payload_json, '$.payment_type'), json_extract(payload_json, "
                                    "'$.point_name'), json_extract(payload_json, '$.date') FROM outbox_operations "
                                    "WHERE id <> 'p1'"),
              (std::vector<std::string>{"table.create|income|900.0|Наличные|Центр|2026-01-01"}));
    EXPECT_EQ(testing::sqlite3Lines(file(), "SELECT amount, date FROM income_cache"),
              (std::vector<std::string>{"900.0|2026-01-01"}));

    const std::vector<Json> incomes = db().query("SELECT * FROM income_cache");
    ASSERT_EQ(incomes.size(), 1u);
    // Moves the income just made back to the closed day, so that removing it takes the same way in
    // the other direction: it stays, and an expense of 900 appears today.
    db().execute("UPDATE income_cache SET date = '2025-12-30'");
    removeLegacyIncomeRow(*database, clock, "d", cashIncomeRecordFromRow(db().query("SELECT * FROM income_cache")[0]));
    EXPECT_EQ(count("SELECT COUNT(*) FROM income_cache"), 1);
    // The old expense has the same amount, so the date is what tells the counter-row from it.
    EXPECT_EQ(count("SELECT COUNT(*) FROM expense_cache WHERE date = '2026-01-01' AND amount = 900"), 1);

    // Nothing about the expense itself changes, only the status of its day's shift, and now the
    // same call deletes the row.
    db().execute("UPDATE shifts_cache SET status = 'active'");
    removeLegacyExpenseRow(*database, clock, "d",
                           cashOperationRecordFromRow(db().query("SELECT * FROM expense_cache WHERE id = 42")[0]));
    EXPECT_EQ(count("SELECT COUNT(*) FROM expense_cache WHERE id = 42"), 0);
}

TEST_F(LegacyExpenseChangesTest, TheDeletionIsOneTransaction) {
    putDeliveredRow(42);
    // Fails the delete from the cache. Dropping the patch and queueing the deletion are part of
    // the same transaction, so the queue has to come back as it was, with the fixture's patch
    // alone.
    db().execute(
        "CREATE TRIGGER deletion_fails BEFORE DELETE ON expense_cache BEGIN SELECT RAISE(ABORT, 'disk full'); END");
    EXPECT_NE(failureOf([&] { removeLegacyExpenseRow(*database, clock, "d", cachedRow()); }), "none");
    EXPECT_EQ(outbox(), (std::vector<std::string>{"table.patch|42||"}));
    EXPECT_EQ(count("SELECT COUNT(*) FROM expense_cache"), 1);
}

TEST_F(LegacyExpenseChangesTest, AnEditWhileTheCreateIsBeingSentIsRefused) {
    queueExpenseRecord(*database, clock, legacyInput());
    // Marks the create as being on its way. Changing its payload now could leave the server with
    // the old values while the cache shows the new ones.
    db().execute("UPDATE outbox_operations SET status = 'Sending'");
    const std::vector<std::string> before = outbox();
    // The input repeats the stored values, so the refusal depends on the state of the queued
    // create and not on what was edited.
    EXPECT_EQ(failureOf([&] { updateLegacyExpenseRecord(*database, clock, cachedRow(), legacyInput()); }),
              kLegacyExpenseInFlightMessage);
    EXPECT_EQ(outbox(), before);
    EXPECT_EQ(testing::sqlite3Lines(file(), "SELECT local_state FROM expense_cache"),
              (std::vector<std::string>{"pending_create"}));
}

}  // namespace
}  // namespace nurv

namespace nurv {
namespace {

// The legacy income and deposit: one queued create with its pending cache
// row, and the removal of an undelivered or a delivered row.
class LegacyIncomeWritesTest : public LegacyExpenseWritesTest {
protected:
    // entityType and paymentType are left for the cases to set. The amount has kopecks, so that a
    // loss of the fraction would show as 700 or 701.
    LegacyIncomeInput incomeInput() {
        LegacyIncomeInput value;
        value.login = &login;
        value.amount = Money::fromRoubles(700.5);
        value.category = " Доход ";
        value.comment = " аренда стойки ";
        value.deviceId = "vantle-1-abcdef01";
        value.employee = cashWritesEmployee();
        value.point = kCashWritesPoint;
        return value;
    }
    CashIncomeRecord cachedIncome() {
        const std::vector<Json> rows = db().query("SELECT * FROM income_cache");
        EXPECT_EQ(rows.size(), 1u);
        // An empty table gives a default record after the recorded failure, instead of reading the
        // front of an empty vector.
        return rows.empty() ? CashIncomeRecord{} : cashIncomeRecordFromRow(rows.front());
    }
    // The table name and the status are part of each line, because these tests keep entries of
    // both tables in the queue and have to tell a waiting create from one being sent.
    std::vector<std::string> outbox() {
        return testing::sqlite3Lines(file(),
                                     "SELECT operation_type || '|' || table_name || '|' || IFNULL(row_id, '') || '|' "
                                     "|| status FROM outbox_operations ORDER BY created_at, rowid");
    }
};

TEST_F(LegacyIncomeWritesTest, AnIncomeAndADepositEachQueueOneCreateWithAPendingRow) {
    struct Case {
        const char* name;
        std::optional<std::string> entityType;
        std::string paymentType;
        std::string queued;
    };
    // In the expected line '-' stands for no entity type. The first 1 says that local_ref equals
    // local_income_id, the second that entity_id is present as an explicit null: json_type() gives
    // 'null' for that, but SQL NULL for a missing key.
    const std::vector<Case> cases = {
        {"income", std::nullopt, "Карта", "table.create|income|Pending|Доход|Карта|Центр|7|аренда стойки|-|1|1"},
        {"deposit", std::string("cash_deposit"), " ",
         "table.create|income|Pending|Доход|Наличные|Центр|7|аренда стойки|cash_deposit|1|1"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Both cases run at the same set moment and so produce the same temporary id,
        // -1767225600123; the tables have to be empty before each. The subquery over the queue
        // below also counts on a single entry.
        db().execute("DELETE FROM outbox_operations");
        db().execute("DELETE FROM income_cache");
        clock.setNow(Instant::fromMillisSinceEpoch(1767225600123));
        LegacyIncomeInput in = incomeInput();
        in.entityType = c.entityType;
        in.paymentType = c.paymentType;
        recordLegacyIncomeRow(*database, clock, in);
        EXPECT_EQ(testing::sqlite3Lines(
                      file(),
                      "SELECT operation_type, table_name, status, json_extract(payload_json, '$.category'), "
                      "json_extract(payload_json, '$.payment_type'), json_extract(payload_json, '$.point_name'), "
                      "json_extract(payload_json, '$.employee_id'), json_extract(payload_json, '$.comment'), "
                      "IFNULL(json_extract(payload_json, '$.entity_type'), '-'), json_extract(payload_json, "
                      "'$.local_ref') = json_extract(payload_json, '$.local_income_id'), json_type(payload_json, "
                      "'$.entity_id') = 'null' FROM outbox_operations"),
                  std::vector<std::string>{c.queued});
        // The reference starts with 28 characters that are known in advance, the time included.
        // The last column checks that the whole of it is the one sent in the queue, since the
        // cache row and its create are matched by it.
        EXPECT_EQ(testing::sqlite3Lines(file(),
                                        "SELECT id, date, amount, local_state, substr(local_income_id, 1, 28), "
                                        "local_income_id = (SELECT json_extract(payload_json, '$.local_ref') FROM "
                                        "outbox_operations) FROM income_cache"),
                  (std::vector<std::string>{"-1767225600123|2026-01-01|700.5|pending_create|"
                                            "vantle_income_1767225600123_|1"}));
    }
}

TEST_F(LegacyIncomeWritesTest, AFailureBetweenTheTwoWritesLeavesNeither) {
    // Fails the cache insert, after which the queued create must be gone too: either both writes
    // stay or neither does.
    db().execute(
        "CREATE TRIGGER income_fails BEFORE INSERT ON income_cache BEGIN SELECT RAISE(ABORT, 'disk full'); END");
    EXPECT_NE(failureOf([&] { recordLegacyIncomeRow(*database, clock, incomeInput()); }), "none");
    EXPECT_EQ(count("SELECT COUNT(*) FROM outbox_operations"), 0);
    EXPECT_EQ(count("SELECT COUNT(*) FROM income_cache"), 0);
}

// An undelivered income loses its queued create (an expense's create of the
// same reference stays); one whose create is on the wire is refused and
// kept, since the server may make it and no deletion would follow; a
// delivered one loses its patches and gets one queued deletion.
TEST_F(LegacyIncomeWritesTest, TheRemovalDropsTheCreateOrQueuesADeletion) {
    recordLegacyIncomeRow(*database, clock, incomeInput());
    const CashIncomeRecord fresh = cachedIncome();
    const std::string ref = fresh.local_income_id.value_or("");
    // With an empty reference the queued create could not be matched to the row, and the checks
    // below would say nothing.
    ASSERT_FALSE(ref.empty());
    // A create of an expense that carries the very same reference. It shows that the removal
    // matches by table as well as by reference.
    db().execute(
        "INSERT INTO outbox_operations (id, device_id, operation_type, table_name, payload_json, status, created_at, "
        "updated_at, attempt_count) VALUES ('x1', 'd', 'table.create', 'expense', ?, 'Pending', 't', 't', 0)",
        {Json{{"local_ref", ref}}.dump()});
    removeLegacyIncomeRow(*database, clock, "vantle-1-abcdef01", fresh);
    EXPECT_EQ(outbox(), (std::vector<std::string>{"table.create|expense||Pending"}));
    EXPECT_EQ(count("SELECT COUNT(*) FROM income_cache"), 0);

    db().execute("DELETE FROM outbox_operations");
    recordLegacyIncomeRow(*database, clock, incomeInput());
    // From this moment the create can no longer be withdrawn, so the row has to stay until the
    // outcome is known.
    db().execute("UPDATE outbox_operations SET status = 'Sending'");
    EXPECT_EQ(failureOf([&] { removeLegacyIncomeRow(*database, clock, "vantle-1-abcdef01", cachedIncome()); }),
              kUnconfirmedLegacyRowText);
    EXPECT_EQ(outbox(), (std::vector<std::string>{"table.create|income||Sending"}));
    EXPECT_EQ(count("SELECT COUNT(*) FROM income_cache"), 1);
    // The refused row was kept, and cachedIncome() expects a single row, so it is cleared before
    // the next part.
    db().execute("DELETE FROM income_cache");

    db().execute("DELETE FROM outbox_operations");
    // A positive id and an empty local state: such a row counts as delivered, just like one marked
    // 'synced' would in the expense tests.
    db().execute(
        "INSERT INTO income_cache (id, date, category, amount, point_name, local_state, cached_at) VALUES (51, "
        "'2025-12-30', 'Доход', 900, 'Центр', '', 't')");
    db().execute(
        "INSERT INTO outbox_operations (id, device_id, operation_type, table_name, row_id, payload_json, status, "
        "created_at, updated_at, attempt_count) VALUES ('p1', 'd', 'table.patch', 'income', '51', '{}', 'Pending', "
        "'t', 't', 0)");
    removeLegacyIncomeRow(*database, clock, "vantle-1-abcdef01", cachedIncome());
    EXPECT_EQ(outbox(), (std::vector<std::string>{"table.delete|income|51|Pending"}));
    // The deletion names the row inside the payload too, as the number 51, while row_id holds it
    // as text.
    EXPECT_EQ(count("SELECT COUNT(*) FROM outbox_operations WHERE json_extract(payload_json, '$.id') = 51"), 1);
    EXPECT_EQ(count("SELECT COUNT(*) FROM income_cache"), 0);
}

TEST_F(LegacyIncomeWritesTest, TheRemovalIsOneTransaction) {
    recordLegacyIncomeRow(*database, clock, incomeInput());
    // Fails the last trace of the row from leaving the cache. The queued create has to stay as
    // well; without it the kept row would wait for a delivery that never comes.
    db().execute(
        "CREATE TRIGGER income_stays BEFORE DELETE ON income_cache BEGIN SELECT RAISE(ABORT, 'disk full'); END");
    EXPECT_NE(failureOf([&] { removeLegacyIncomeRow(*database, clock, "d", cachedIncome()); }), "none");
    EXPECT_EQ(outbox(), (std::vector<std::string>{"table.create|income||Pending"}));
    EXPECT_EQ(count("SELECT COUNT(*) FROM income_cache"), 1);
}

}  // namespace
}  // namespace nurv

// The correction of a confirmed payroll advance: the source checks, the
// dialog's checks, the staged cash command with its projection (both rows,
// the moved drawer) and the refusals that leave the file unchanged.

#include "cash/shifts/corrections/payroll_advance_correction.h"

#include "cash/shifts/checks/cash_command_checks.h"
#include "core/base/text.h"

#include <gtest/gtest.h>

#include "golden/golden_payloads.h"
#include "intents/cash_intents_fixture.h"
#include "support/sqlite3_cli.h"

namespace nurv {
namespace {

using testing::kIntentPoint;

// One id serves three rows: it keys the advance, is the cash row's entity_id, and keys the
// business operation that confirmed it. The cash row has an id of its own, kAdvanceCash.
constexpr const char* kAdvance = "ad000000-0000-4000-8000-000000000001";
constexpr const char* kAdvanceCash = "ad000000-0000-4000-8000-0000000000c1";
constexpr const char* kAdvanceRecipient = "e0000000-0000-4000-8000-000000000007";
constexpr const char* kAdvanceTransaction = "f0000000-0000-4000-8000-000000000001";
// The operation id of the correction itself. After staging, the tests look for it in both rows as
// pending_correction_operation_id, in the drawer as optimistic_operation_id, and in the app_meta
// key of the command intent.
constexpr const char* kAdvanceCorrection = "c0c0c0c0-2222-4000-8000-000000000001";
constexpr const char* kAdvanceActor = "e0000000-0000-4000-8000-000000000099";

// Without an employeeId the login is an administrator account bound to no employee, which is a
// separate case in the staging checks: such a login may not name an acting employee.
LoginRecord advanceLogin(const std::string& role, std::optional<std::int64_t> employeeId = std::nullopt) {
    LoginRecord login;
    login.id = 3;
    login.login = "boss";
    login.fullName = "Иван Кассов";
    login.role = role;
    login.employeeId = employeeId;
    return login;
}

// Each test seeds a confirmed advance with putAdvance, saves a server drawer where cash matters,
// stages through input() and then reads the database file with sqlite3 queries. The expectations
// are therefore about what is stored, not about what the command object reports.
class PayrollAdvanceCorrectionTest : public testing::CashIntentsTest {
protected:
    void SetUp() override {
        CashIntentsTest::SetUp();
        // Fixed so that values stamped from this clock repeat on each run. It lies after the
        // advance's occurred_at of 2025-12-30.
        clock.setNow(Instant::fromMillisSinceEpoch(1767261600000));  // 2026-01-01T10:00:00Z
    }
    // Writes three rows that agree with each other: the advance, its cash expense and the applied
    // business operation. Amount and method go to both money rows, while extra touches the advance
    // alone, so a single override is enough to make the two disagree.
    void putAdvance(double amount = 5000, const char* method = "card", Json extra = Json::object()) {
        Json advance = {{"id", kAdvance},
                        {"point_id", kIntentPoint},
                        {"recipient_employee_id", kAdvanceRecipient},
                        {"financial_transaction_id", kAdvanceTransaction},
                        {"amount", amount},
                        {"payment_method", method},
                        {"occurred_at", "2025-12-30T09:00:00Z"},
                        {"employee_name", "Пётр Сидоров"},
                        {"comment", "на дорогу"},
                        {"revision", 1}};
        // Applied over the defaults before the row is stored, so a key here either replaces a
        // field, such as amount, or adds one, such as local_pending.
        for (const auto& [key, value] : extra.items()) advance[key] = value;
        putRow("payroll_advances", kAdvance, advance);
        // The link back to the advance is entity_type with entity_id, and employee_id repeats the
        // advance's recipient. The std::string in the display choice makes the comparison one of
        // text, not of pointers; any method other than "cash" is shown as a card.
        putRow("cash_operations", kAdvanceCash,
               {{"id", kAdvanceCash},
                {"point_id", kIntentPoint},
                {"employee_id", kAdvanceRecipient},
                {"employee_name", "Пётр Сидоров"},
                {"type", "expense"},
                {"category", "Аванс"},
                {"amount", amount},
                {"payment_method", method},
                {"payment_type_display", method == std::string("cash") ? "Наличные" : "Карта"},
                {"entity_type", "payroll_advance"},
                {"entity_id", kAdvance},
                {"revision", 1}});
        // The status must be applied for the advance to count as confirmed by the server. The
        // "creation pending" case changes just this field and is refused.
        putRow("business_operations", kAdvance, {{"id", kAdvance}, {"kind", "payroll_advance"}, {"status", "applied"}});
    }
    // The cash row as picked for correction. Its amount stays at 500000 kopecks, that is 5000
    // roubles, whatever putAdvance stored, so tests with other amounts also show that the old
    // amount is taken from the stored rows.
    CashOperationRecord advanceRow() {
        CashOperationRecord row;
        row.category = "Аванс";
        row.amount = Money::fromKopecks(500000);
        row.local_expense_id = kAdvanceCash;
        row.entity_type = "payroll_advance";
        row.entity_id = kAdvance;
        return row;
    }
    // Builds a request that holds both edit rights and a valid reason, so a test changes only what
    // it is about. The drawer is passed by the caller because it is required when the cash outflow
    // changes and refused when it does not.
    PayrollAdvanceCorrectionInput input(const LoginRecord& login, double amount, const char* method,
                                        std::optional<CashDrawerSnapshot> drawer) {
        PayrollAdvanceCorrectionInput in;
        // Kept as a pointer, so the login must outlive the input. The fixture's members and the
        // tests' named locals do; a temporary would dangle once the full expression ends.
        in.login = &login;
        in.cashEdit = true;
        in.payrollEdit = true;
        in.drawer = std::move(drawer);
        in.amount = Money::fromRoubles(amount);
        in.row = advanceRow();
        in.operationId = kAdvanceCorrection;
        in.paymentMethod = method;
        // The spaces around the text are deliberate: the stored reason is expected without them.
        in.reason = "  ошибка кассира ";
        return in;
    }
    // Captures the cached entities with their payloads, the whole of app_meta, which includes
    // drawer and intents, and the number of outbox events. Equal snapshots before and after a call
    // show that a refusal or a repeat left these as they were. The ORDER BY clauses keep the
    // comparison independent of storage order.
    std::vector<std::string> snapshot() {
        return testing::sqlite3Lines(file(),
                                     "SELECT entity_type || '|' || entity_id || '|' || revision || '|' || payload_json "
                                     "FROM next_entity_cache ORDER BY entity_type, entity_id; SELECT key || value "
                                     "FROM app_meta ORDER BY key; SELECT COUNT(*) FROM next_outbox_events");
    }
    // One line per row: table, revision column, amount, method, revision inside the payload,
    // pending correction id, display name. Both revisions are read because they must move
    // together. IFNULL is needed for the advance, which has no display name: in SQLite, joining a
    // NULL with || makes the whole line NULL. The cash row sorts first.
    std::vector<std::string> rowsAfter() {
        return testing::sqlite3Lines(
            file(),
            "SELECT entity_type || '|' || revision || '|' || json_extract(payload_json, '$.amount') || '|' || "
            "json_extract(payload_json, '$.payment_method') || '|' || json_extract(payload_json, '$.revision') || "
            "'|' || json_extract(payload_json, '$.pending_correction_operation_id') || '|' || "
            "IFNULL(json_extract(payload_json, '$.payment_type_display'), '') FROM next_entity_cache WHERE "
            "entity_type IN ('payroll_advances', 'cash_operations') ORDER BY entity_type");
    }
    // Gives the saved drawer as "amount|operation id". A snapshot straight from the server has no
    // operation id, so it reads "3000.00|"; a drawer moved by a staged correction ends with that
    // correction's id. An empty string means there is no saved drawer.
    std::string drawerAmount() {
        const std::vector<std::string> lines = testing::sqlite3Lines(
            file(),
            "SELECT printf('%.2f', json_extract(value, '$.current_amount')) || '|' || IFNULL(json_extract(value, "
            "'$.optimistic_operation_id'), '') FROM app_meta WHERE key = 'cash_drawer_authoritative_snapshot:" +
                std::string(kIntentPoint) + "'");
        return lines.empty() ? std::string() : lines.front();
    }
    // Lists the outbox payload's keys in stored order, leaving out those that begin with an
    // underscore. The ESCAPE is required because a bare _ in LIKE matches any character and would
    // drop every key. The query joins the keys of all events, so it is meant for an outbox holding
    // one.
    std::string payloadKeys() {
        const std::vector<std::string> lines =
            testing::sqlite3Lines(file(),
                                  "SELECT group_concat(key, ',') FROM (SELECT j.key FROM next_outbox_events, "
                                  "json_each(payload_json) j WHERE j.key NOT LIKE '\\_%' ESCAPE '\\')");
        return lines.empty() ? std::string() : lines.front();
    }
    // Members rather than temporaries because input() keeps their address. Neither is bound to an
    // employee.
    const LoginRecord admin = advanceLogin("admin");
    const LoginRecord superAdmin = advanceLogin("super_admin");
};

TEST_F(PayrollAdvanceCorrectionTest, TheSourceIsReadFromBothRows) {
    // Stored under the display name; the source is expected to carry the normalised "card".
    putAdvance(5000, "Карта");
    const PayrollAdvanceCorrectionSource source =
        loadPayrollAdvanceCorrectionSource(*operations, &admin, true, true, advanceRow());
    EXPECT_EQ(source.revision, 1);
    EXPECT_EQ(source.pointId, kIntentPoint);
    EXPECT_EQ(source.recipientEmployeeId, kAdvanceRecipient);
    EXPECT_EQ(source.employeeName, "Пётр Сидоров");
    EXPECT_DOUBLE_EQ(source.amount.roubles(), 5000);
    EXPECT_EQ(source.paymentMethod, "card");
    EXPECT_EQ(source.comment, "на дорогу");
}

// Moving 5000 from card to cash takes 5000 out of a drawer holding 3000. An ordinary administrator
// is refused, while a super administrator may take the drawer below zero.
TEST_F(PayrollAdvanceCorrectionTest, CardToCashNeedsTheCashInTheDrawerUnlessSuperAdministrator) {
    putAdvance();
    saveServerDrawer(3000);
    const std::vector<std::string> before = snapshot();
    EXPECT_EQ(
        failureOf([&] { stagePayrollAdvanceCorrection(*operations, input(admin, 5000, "cash", serverDrawer(3000))); }),
        kAdvanceInsufficientCashMessage);
    EXPECT_EQ(snapshot(), before);

    const StagedCashCommand staged =
        stagePayrollAdvanceCorrection(*operations, input(superAdmin, 5000, "cash", serverDrawer(3000)));
    EXPECT_FALSE(staged.alreadyStaged);
    // 3000 - 5000 = -2000, tagged with the correction that moved it.
    EXPECT_EQ(drawerAmount(), "-2000.00|" + std::string(kAdvanceCorrection));
    // Both rows go from revision 1 to 2, in the column and in the payload, and the cash row's
    // display name follows the new method.
    EXPECT_EQ(rowsAfter(), (std::vector<std::string>{
                               "cash_operations|2|5000|cash|2|" + std::string(kAdvanceCorrection) + "|Наличные",
                               "payroll_advances|2|5000|cash|2|" + std::string(kAdvanceCorrection) + "|"}));
    // The three observed_ keys are present because the cash outflow changes. There is no
    // actor_employee_id, since this login is bound to no employee.
    EXPECT_EQ(payloadKeys(),
              "id,operation_id,kind,contract_version,advance_id,expected_revision,point_id,employee_id,occurred_at,"
              "amount,payment_method,reason,observed_drawer_version,observed_drawer_hash,observed_expected_amount");
    EXPECT_EQ(
        testing::sqlite3Lines(file(),
                              "SELECT json_extract(value, '$.kind') || '|' || json_extract(value, "
                              "'$.requires_drawer') || '|' || json_extract(value, '$.summary') FROM app_meta "
                              "WHERE key = 'cash_command_intent:" +
                                  std::string(kAdvanceCorrection) + "'"),
        std::vector<std::string>{
            "payroll_advance_correction|1|Коррекция аванса · Пётр Сидоров · 5 000 ₽ · "
            "Наличные"});
    // The observed amount is the 3000 seen before the correction, not the projected -2000, and the
    // reason has been trimmed.
    EXPECT_EQ(testing::sqlite3Lines(file(),
                                    "SELECT json_extract(payload_json, '$.observed_expected_amount') || '|' || "
                                    "json_extract(payload_json, '$.reason') FROM next_outbox_events"),
              std::vector<std::string>{"3000|ошибка кассира"});

    // The same command again stages nothing.
    const std::vector<std::string> after = snapshot();
    // The rows now carry a pending correction, which the loader refuses as a source. A repeat with
    // the same operation id must still succeed and report alreadyStaged.
    EXPECT_TRUE(
        stagePayrollAdvanceCorrection(*operations, input(superAdmin, 5000, "cash", serverDrawer(3000))).alreadyStaged);
    EXPECT_EQ(snapshot(), after);
    // The same operation id with 4000 instead of 5000 is a different command, so it is refused
    // rather than taken for a repeat.
    EXPECT_EQ(failureOf([&] {
                  stagePayrollAdvanceCorrection(*operations, input(superAdmin, 4000, "cash", serverDrawer(3000)));
              }),
              kCashOperationIdReusedMessage);
    EXPECT_EQ(snapshot(), after);
}

// The delta is the cash paid out after the correction minus the cash paid out before it, counting
// any other method as zero; the drawer moves by its opposite. For 5000 cash corrected to 4000 cash
// the delta is -1000, and the drawer goes from 3000 to 4000.
TEST_F(PayrollAdvanceCorrectionTest, TheDrawerMovesByTheChangeOfTheCashOutflow) {
    struct Case {
        const char* name;
        double before;
        const char* methodBefore;
        double after;
        const char* methodAfter;
        double delta;
        std::string drawer;
    };
    for (const Case& c : std::vector<Case>{{"less cash", 5000, "cash", 4000, "cash", -1000, "4000.00"},
                                           {"cash to card", 1500.5, "cash", 1500.5, "card", -1500.5, "4500.50"},
                                           {"card to more cash", 100, "card", 250.25, "cash", 250.25, "2749.75"}}) {
        SCOPED_TRACE(c.name);
        // All rounds use the same ids, so the previous round has to be cleared away. An intent
        // left in app_meta would make the next round look like a reuse of its operation id. The
        // drawer is not deleted here, as saveServerDrawer below writes it anew.
        db().execute("DELETE FROM next_entity_cache");
        db().execute("DELETE FROM next_outbox_events");
        db().execute("DELETE FROM app_meta WHERE key LIKE 'cash_command_intent:%'");
        putAdvance(c.before, c.methodBefore);
        saveServerDrawer(3000);
        // Loaded before staging, because staging marks the rows as pending and the loader refuses
        // such rows.
        const PayrollAdvanceCorrectionSource source =
            loadPayrollAdvanceCorrectionSource(*operations, &admin, true, true, advanceRow());
        EXPECT_DOUBLE_EQ(advanceCashDelta(source, c.methodAfter, Money::fromRoubles(c.after)).roubles(), c.delta);
        stagePayrollAdvanceCorrection(*operations, input(admin, c.after, c.methodAfter, serverDrawer(3000)));
        EXPECT_EQ(drawerAmount(), c.drawer + "|" + kAdvanceCorrection);
    }
}

// Neither method is cash, so the outflow is zero before and after. A drawer snapshot is then
// refused instead of ignored, and the command is staged without one.
TEST_F(PayrollAdvanceCorrectionTest, CardToTransferTakesNoDrawer) {
    putAdvance();
    saveServerDrawer(3000);
    const std::vector<std::string> before = snapshot();
    EXPECT_EQ(failureOf([&] {
                  stagePayrollAdvanceCorrection(*operations, input(admin, 5000, "Перевод", serverDrawer(3000)));
              }),
              "Снимок кассы не должен передаваться, если наличный отток не меняется.");
    EXPECT_EQ(snapshot(), before);
    stagePayrollAdvanceCorrection(*operations, input(admin, 5000, "Перевод", std::nullopt));
    // No observed_ keys, in contrast to a correction that moves cash.
    EXPECT_EQ(payloadKeys(),
              "id,operation_id,kind,contract_version,advance_id,expected_revision,point_id,employee_id,occurred_at,"
              "amount,payment_method,reason");
    // The amount is unchanged and no operation id is attached, so the drawer still reads as the
    // server's own snapshot.
    EXPECT_EQ(drawerAmount(), "3000.00|");
    EXPECT_EQ(testing::sqlite3Lines(file(),
                                    "SELECT json_extract(value, '$.requires_drawer') FROM app_meta WHERE "
                                    "key LIKE 'cash_command_intent:%'"),
              std::vector<std::string>{"0"});
}

// Every case starts from a request that changes 5000 by card to 1000 in cash, which a drawer of
// 3000 covers, and then spoils one part of it. The expected message shows which check answered.
TEST_F(PayrollAdvanceCorrectionTest, TheStagingRefusesAndWritesNothing) {
    putAdvance();
    saveServerDrawer(3000);
    const LoginRecord boundTo7 = advanceLogin("admin", 7);
    const LoginRecord unbound = advanceLogin("admin");
    const LoginRecord cashier = advanceLogin("employee");
    // The employee has id 9, so it matches neither the login bound to 7 nor the unbound one.
    EmployeeRecord employee9;
    employee9.id = 9;
    employee9.local_ref = kAdvanceActor;
    struct Case {
        const char* name;
        std::function<void(PayrollAdvanceCorrectionInput&)> edit;
        std::string message;
    };
    // The lambdas that swap the login capture these locals by reference and store their address in
    // the input, so the logins have to live as long as the loop.
    const std::vector<Case> cases{
        {"not admin", [&](PayrollAdvanceCorrectionInput& in) { in.login = &cashier; },
         "Корректировать серверный аванс может только администратор."},
        {"no payroll right", [](PayrollAdvanceCorrectionInput& in) { in.payrollEdit = false; },
         "Для корректировки аванса нужны права редактирования кассы и зарплаты."},
        {"bad id", [](PayrollAdvanceCorrectionInput& in) { in.operationId = "x"; },
         "payroll advance correction operation id должен быть серверным UUID."},
        {"not an advance", [](PayrollAdvanceCorrectionInput& in) { in.row.entity_type = "salary_payout"; },
         "Выбранная кассовая строка не является серверным авансом."},
        {"another employee",
         [&](PayrollAdvanceCorrectionInput& in) {
             in.login = &boundTo7;
             in.employee = employee9;
         },
         "Нельзя выбрать произвольного сотрудника вместо привязки текущего аккаунта."},
        {"unbound with employee",
         [&](PayrollAdvanceCorrectionInput& in) {
             in.login = &unbound;
             in.employee = employee9;
         },
         "Нельзя выбрать произвольного сотрудника от имени непривязанного администратора."},
        {"rounds to zero", [](PayrollAdvanceCorrectionInput& in) { in.amount = Money::fromRoubles(0.001); },
         "Сумма аванса должна быть от 0,01 до 9 999 999 999,99."},
        {"online", [](PayrollAdvanceCorrectionInput& in) { in.paymentMethod = "online"; },
         "Способ выдачи аванса должен быть: наличные, карта или перевод."},
        {"short reason", [](PayrollAdvanceCorrectionInput& in) { in.reason = " ок "; },
         "Причина изменения аванса должна содержать от 3 до 500 символов."},
        {"unchanged",
         [](PayrollAdvanceCorrectionInput& in) {
             // 5000.001 becomes 5000.00 in whole kopecks and "Карта" means the stored "card", so
             // nothing has changed even though both inputs differ literally.
             in.amount = Money::fromRoubles(5000.001);
             in.paymentMethod = "Карта";
             // With no cash on either side a drawer would be a reason for refusal in its own
             // right, so it is removed to leave only the missing change.
             in.drawer.reset();
         },
         kAdvanceUnchangedMessage},
        {"no drawer", [](PayrollAdvanceCorrectionInput& in) { in.drawer.reset(); },
         "Изменение наличной части аванса требует актуальный снимок кассы."},
        {"optimistic drawer", [](PayrollAdvanceCorrectionInput& in) { in.drawer->optimistic_operation_id = "x"; },
         kNoFreshDrawerSnapshotMessage},
        {"uninitialised", [](PayrollAdvanceCorrectionInput& in) { in.drawer->initialized = false; },
         "Касса точки ещё не инициализирована."},
    };
    // Taken once for all cases: since no case may write, each one has to find the file in this
    // same state.
    const std::vector<std::string> before = snapshot();
    for (const Case& c : cases) {
        // Built afresh for each case so that one edit does not carry over into the next.
        PayrollAdvanceCorrectionInput in = input(admin, 1000, "cash", serverDrawer(3000));
        c.edit(in);
        EXPECT_EQ(failureOf([&] { stagePayrollAdvanceCorrection(*operations, in); }), c.message) << c.name;
        EXPECT_EQ(snapshot(), before) << c.name;
    }
}

// The payload names the actor by the employee's server id from local_ref, not by the numeric id 9
// that ties the login to the employee. The leading space in local_ref must be gone from the
// payload.
TEST_F(PayrollAdvanceCorrectionTest, TheActingEmployeeIsTheBoundAccountsServerId) {
    putAdvance();
    const LoginRecord bound = advanceLogin("admin", 9);
    EmployeeRecord employee9;
    employee9.id = 9;
    employee9.local_ref = std::string(" ") + kAdvanceActor;
    // Card to transfer moves no cash, hence no drawer.
    PayrollAdvanceCorrectionInput in = input(bound, 5000, "transfer", std::nullopt);
    in.employee = employee9;
    stagePayrollAdvanceCorrection(*operations, in);
    EXPECT_EQ(testing::sqlite3Lines(file(),
                                    "SELECT json_extract(payload_json, '$.actor_employee_id') FROM "
                                    "next_outbox_events"),
              std::vector<std::string>{kAdvanceActor});
}

// The loader compares the advance with its cash row and refuses on a difference. Most cases
// override one field of the advance only: an amount of 4999, for example, then stands against 5000
// in the cash row.
TEST_F(PayrollAdvanceCorrectionTest, TheSourceRefusesWhatDoesNotAgree) {
    struct Case {
        const char* name;
        Json advanceExtra;
        // Runs once the rows exist, for states that extra fields on the advance cannot express. A
        // nullptr gives an empty function, which the loop skips.
        std::function<void()> after;
        std::string message;
    };
    const std::vector<Case> cases{
        {"created offline",
         {{"local_pending", true}},
         nullptr,
         "Сначала дождитесь подтверждения предыдущей операции с авансом."},
        {"correction pending",
         {{"pending_correction_operation_id", kAdvanceCorrection}},
         nullptr,
         "Сначала дождитесь подтверждения предыдущей операции с авансом."},
        {"creation pending", Json::object(),
         [this] {
             // Alters the operation that created the advance and leaves both money rows in
             // agreement, so the refusal comes from the status alone.
             db().execute(
                 "UPDATE next_entity_cache SET payload_json = json_set(payload_json, '$.status', "
                 "'pending') WHERE entity_type = 'business_operations'");
         },
         "Сначала дождитесь подтверждения исходного аванса сервером."},
        {"other amount", {{"amount", 4999}}, nullptr, "Сумма аванса и связанной кассовой строки расходится."},
        {"other method", {{"payment_method", "cash"}}, nullptr, "Способ выдачи аванса и кассовой строки расходится."},
        {"other revision", {{"revision", 2}}, nullptr, "Ревизии аванса и кассовой строки расходятся. Обновите данные."},
        {"other recipient",
         {{"recipient_employee_id", kAdvanceActor}},
         nullptr,
         "Получатель аванса и кассовой строки не совпадает."},
        {"no date", {{"occurred_at", "вчера"}}, nullptr, "У исходного аванса отсутствует серверная дата."},
        {"no transaction",
         {{"financial_transaction_id", "42"}},
         nullptr,
         "advance financial transaction id должен быть серверным UUID."},
        {"deleted", Json::object(),
         [this] {
             // The cached row remains but is marked as deleted, and the loader must treat it as
             // not found.
             db().execute("UPDATE next_entity_cache SET operation = 'delete' WHERE entity_type = 'payroll_advances'");
         },
         "Исходный серверный аванс не найден."},
    };
    for (const Case& c : cases) {
        // Removes the changes of the previous case. Clearing the entities is enough here, because
        // these calls only load and stage no command.
        db().execute("DELETE FROM next_entity_cache");
        putAdvance(5000, "card", c.advanceExtra);
        if (c.after) c.after();
        EXPECT_EQ(failureOf([&] { loadPayrollAdvanceCorrectionSource(*operations, &admin, true, true, advanceRow()); }),
                  c.message)
            << c.name;
    }
}

// The dialog's check works on the raw text of the fields and needs no database. It returns either
// a message or a parsed choice.
TEST(PayrollAdvanceDialogCheckTest, TheDialogRefusesInItsOrder) {
    // Only the amount and the method are set, as these are what the new values are compared with.
    PayrollAdvanceCorrectionSource source;
    source.amount = Money::fromRoubles(5000);
    source.paymentMethod = "card";
    struct Case {
        const char* amount;
        const char* method;
        const char* reason;
        std::string validation;
        double chosen;
    };
    // "1e3" is refused although a general number parser would read 1000, and "10000000000" lies
    // just above the upper limit. "0,001" rounds to zero kopecks. " 5000,00 " equals the source
    // once trimmed, and "4 000" is read with its grouping space. "ок" has two characters but four
    // bytes in UTF-8, so the minimum of three must be counted in characters.
    for (const Case& c : std::vector<Case>{
             {"abc", "cash", "причина", "Укажите сумму от 0,01 до 9 999 999 999,99.", 0},
             {"1e3", "cash", "причина", "Укажите сумму от 0,01 до 9 999 999 999,99.", 0},
             {"0", "cash", "причина", "Укажите сумму от 0,01 до 9 999 999 999,99.", 0},
             {"10000000000", "cash", "причина", "Укажите сумму от 0,01 до 9 999 999 999,99.", 0},
             {" 5000,00 ", "card", "причина", kAdvanceUnchangedMessage, 0},
             {"4000", "card", "  ок ", "Укажите причину изменения от 3 до 500 символов.", 0},
             {"0,001", "card", "опечатка", "Укажите сумму от 0,01 до 9 999 999 999,99.", 0},
             {"4 000", "card", "опечатка", "", 4000},
             {"4000,5", "card", "  опечатка ", "", 4000.5},
             {"5000", "cash", "опечатка", "", 5000},
         }) {
        const PayrollAdvanceDialogCheck check =
            checkPayrollAdvanceCorrectionInput(source, c.amount, c.method, c.reason);
        EXPECT_EQ(check.validation, c.validation) << c.amount;
        // A choice exists exactly when there is no message, so a caller can rely on either one.
        EXPECT_EQ(check.choice.has_value(), c.validation.empty()) << c.amount;
        if (check.choice) {
            EXPECT_DOUBLE_EQ(check.choice->amount.roubles(), c.chosen) << c.amount;
            EXPECT_EQ(check.choice->reason, trimText(c.reason));
        }
    }
}

// The staged correction, both rows and the moved drawer over amounts whole,
// with kopecks, large and inexact as a double, byte for byte as recorded
// before the advance's money became one value.
TEST_F(PayrollAdvanceCorrectionTest, ThePayloadsAreTheRecordedOnesByteForByte) {
    // One instance is shared by all rounds, since their payloads are joined into a single text.
    testing::RandomIds ids;
    std::string payloads;
    int n = 0;
    // 0.1 + 0.2 is 0.30000000000000004 as a double, next to a plain 0.3, so the recorded text also
    // covers an amount that is not the nearest double to its decimal value.
    for (const double amount : {1500.0, 250.5, 0.01, 1234567.89, 0.3, 0.1 + 0.2}) {
        db().execute("DELETE FROM next_entity_cache");
        db().execute("DELETE FROM next_outbox_events");
        db().execute("DELETE FROM app_meta WHERE key LIKE 'cash_command_intent:%'");
        // Even rounds go from cash to card, odd ones from card to cash. Round 0 returns the old
        // 777 to the drawer, giving 2000777.00; round 3 takes out 1234567.89 and leaves 765432.11.
        const bool cashBefore = n++ % 2 == 0;
        // 777 differs from each of the new amounts, so no round can be refused as unchanged on
        // that account.
        putAdvance(777, cashBefore ? "cash" : "card");
        saveServerDrawer(2000000);
        stagePayrollAdvanceCorrection(*operations,
                                      input(superAdmin, amount, cashBefore ? "card" : "cash", serverDrawer(2000000)));
        payloads += testing::storedCashPayloads(db(), ids, "'payroll_advances', 'cash_operations'") + "## drawer\n" +
                    drawerAmount() + "\n";
    }
    // Compared once after the loop, so the order of the amounts and the alternation of methods are
    // part of the recorded text.
    testing::expectGoldenPayloads(payloads, "cash/shifts/golden/payroll_advance_correction.golden");
}

}  // namespace
}  // namespace nurv

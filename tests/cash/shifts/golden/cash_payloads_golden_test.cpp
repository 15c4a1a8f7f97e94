// The payloads the cash writers stage and queue, byte for byte as they are
// stored for delivery: incomes, expenses and encashments on both backends
// and the drawer adjustment, over amounts whole, with kopecks, with a half
// kopeck's worth of digits and large. The golden file was recorded from the
// writers before their money became one value; a change of any byte of a
// payload fails here. NURV_RECORD_GOLDEN=1 writes the file anew.

#include "cache/lists/cash_drawer_snapshot_store.h"
#include "cash/shifts/corrections/cash_operation_correction.h"
#include "cash/shifts/drawer/cash_drawer_snapshot_writes.h"
#include "cash/shifts/intents/cash_command_intent.h"
#include "cash/shifts/intents/cash_drawer_adjustment_command.h"
#include "cash/shifts/intents/cash_shift_close_command.h"
#include "cash/shifts/intents/cash_shift_open_command.h"
#include "cash/shifts/writes/encashment_write.h"
#include "cash/shifts/writes/legacy_expense_record.h"
#include "cash/shifts/writes/legacy_income_record.h"
#include "cash/shifts/writes/record_cash_operation.h"
#include "core/json/lenient_values.h"
#include "core/records/money_value.h"

#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

#include "golden/golden_payloads.h"
#include "intents/cash_intents_fixture.h"

namespace nurv {
namespace {

using testing::intentOperationId;
using testing::kIntentPoint;

const RentalPoint kGoldenPoint{1, "Центр", kIntentPoint};

// A fixed version-4 id numbered n, kept as it is by the masking.
std::string goldenId(const char* head, int n) {
    // Pads the number to the 12 digits of the last group: n = 2 gives 000000000002. No int has
    // more than 11 characters, so the padding length cannot drop below zero.
    const std::string digits = std::to_string(n);
    return std::string(head) + "-0000-4000-8000-" + std::string(12 - digits.size(), '0') + digits;
}

// Just the role differs between logins: the writers and corrections run as admin, the drawer
// adjustments as super_admin. The employee id 7 is the one used for the shift's employee.
LoginRecord goldenLogin(const std::string& role) {
    LoginRecord login;
    login.id = 3;
    login.login = "anna";
    login.fullName = "Анна Смирнова";
    login.role = role;
    login.employeeId = 7;
    return login;
}

EmployeeRecord goldenEmployee(std::int64_t id, const std::string& name) {
    EmployeeRecord employee;
    employee.id = id;
    employee.name = name;
    // One digit completes the id, so employees here need ids from 0 to 9; 7 and 9 are in use.
    employee.local_ref = "e0e0e0e0-0000-4000-8000-00000000000" + std::to_string(id);
    employee.point_name = "Центр";
    return employee;
}

// Puts the writers in a fixed starting state and compares what they stored with a golden file.
// Time, ids and names are set by hand wherever an input allows it, and the ids that stay random
// are masked, so that two runs give the same bytes.
class CashPayloadsGoldenTest : public testing::CashIntentsTest {
protected:
    void SetUp() override {
        CashIntentsTest::SetUp();
        // Writers take their time from this clock; the real time would change the stored payloads
        // with every run.
        clock.setNow(Instant::fromMillisSinceEpoch(1767258000000));  // 2026-01-01T09:00:00Z
        putRow("rental_points", kIntentPoint, {{"name", "Центр"}});
        putRow("cash_shifts", "b0b0b0b0-0000-4000-8000-000000000001",
               {{"status", "open"},
                {"point_id", kIntentPoint},
                {"date", "2026-01-01"},
                {"opened_at", "2026-01-01T06:00:00Z"},
                {"employee_local_id", 7},
                {"opened_by_user_id", "u-1"}});
        CashDrawerSnapshot drawer = serverDrawer(100'000'000);
        // The drawer's open shift is the row cached just above, so the drawer and the shift cache
        // agree from the start.
        drawer.open_shift_id = "b0b0b0b0-0000-4000-8000-000000000001";
        saveAuthoritativeDrawerSnapshot(db(), drawer);
    }

    // The types go into an SQL IN list as they are, so the single quotes belong to the argument.
    std::string storedPayloads(const std::string& cachedTypes = "'cash_operations'") {
        return testing::storedCashPayloads(db(), ids, cachedTypes);
    }
    void expectRecorded(const std::string& payloads, const std::string& name) {
        testing::expectGoldenPayloads(payloads, name);
    }
    // Settled: the next command waits for no earlier one.
    void settleCommands() {
        // Both steps are needed between commands: an event not yet Applied, or an intent left in
        // app_meta, would still stand for an earlier command.
        db().execute("UPDATE next_outbox_events SET status = 'Applied'");
        db().execute("DELETE FROM app_meta WHERE key LIKE 'cash_command_intent:%'");
    }

    testing::RandomIds ids;
};

TEST_F(CashPayloadsGoldenTest, TheCashWritersPayloadsAreTheRecordedOnesByteForByte) {
    const LoginRecord admin = goldenLogin("admin");
    const LoginRecord superAdmin = goldenLogin("super_admin");
    // 1500 and 250.5 are exact as doubles; 0.01, 1234567.89 and 0.3 are not, so a change in how
    // money is turned into digits shows up in these payloads.
    const double amounts[] = {1500, 250.5, 0.01, 1234567.89, 0.3};
    for (const double amount : amounts) {
        CashOperationInput value;
        value.login = &admin;
        value.employee = goldenEmployee(7, "Анна Смирнова");
        value.amount = Money::fromRoubles(amount);
        value.point = kGoldenPoint;
        value.category = "Хоз";
        value.comment = "лампы";
        recordCashExpense(*operations, value);
        // The same input goes on as the income, with its employee, amount, point and comment. The
        // payment type is set after the expense is recorded, so the expense keeps its default.
        value.category = "Аренда";
        value.paymentType = "Карта";
        recordCashIncome(*operations, value);

        LegacyExpenseInput expense;
        expense.login = &admin;
        expense.amount = Money::fromRoubles(amount);
        expense.category = "Хоз";
        expense.deviceId = "vantle-1-abcdef01";
        expense.employee = goldenEmployee(7, "Анна Смирнова");
        expense.point = kGoldenPoint;
        queueExpenseRecord(*database, clock, expense);
        LegacyIncomeInput income;
        // Assigns just the base part the two legacy inputs share, which spares setting those
        // fields twice. The category follows after it, so the expense's cannot remain in the
        // income.
        static_cast<LegacyCashRowInput&>(income) = expense;
        income.category = "Аренда";
        recordLegacyIncomeRow(*database, clock, income);

        EncashmentInput encashment;
        encashment.login = &admin;
        encashment.amount = Money::fromRoubles(amount);
        encashment.taker = goldenEmployee(9, "Олег");
        encashment.hander = goldenEmployee(7, "Анна Смирнова");
        encashment.point = kGoldenPoint;
        // One encashment is written twice: the target with next set goes through the operations,
        // the one with legacy set goes to the database and also needs a device id.
        EncashmentTarget next;
        next.next = operations.get();
        EncashmentTarget legacy;
        legacy.legacy = database.get();
        legacy.deviceId = "vantle-1-abcdef01";
        writeEncashment(next, clock, encashment);
        writeEncashment(legacy, clock, encashment);
        // The next amount gets a later time. The stored payloads are sorted by created_at and then
        // by rowid, so writes that share a second keep the order in which they were made.
        clock.advance(std::chrono::seconds(1));
    }
    // The server took them: an adjustment waits for nothing unconfirmed.
    db().execute("UPDATE next_outbox_events SET status = 'Applied'");
    int adjustment = 0;
    // A surplus with kopecks, a shortage of a single kopeck and a whole amount, so both signs
    // reach the file.
    for (const double difference : {150.5, -0.01, 1000.0}) {
        CashDrawerAdjustmentInput in;
        in.login = &superAdmin;
        // Each adjustment starts from the same server drawer, not from the one the adjustment
        // before it left.
        in.snapshot = serverDrawer(100'000'000);
        in.mode = kAdjustmentModeAlign;
        in.at = clock.now();
        in.operationId = intentOperationId(++adjustment);
        in.difference = Money::fromRoubles(difference);
        in.point = kGoldenPoint;
        in.reason = "Пересчёт вечером";
        in.clock = &clock;
        buildCashDrawerAdjustmentCommand(*operations, in);
        // Settled: the next one waits for no earlier command.
        db().execute("UPDATE next_outbox_events SET status = 'Applied' WHERE entity_id = ?", {in.operationId});
        db().execute("DELETE FROM app_meta WHERE key LIKE 'cash_command_intent:%'");
        clock.advance(std::chrono::seconds(1));
    }

    // Compared once, after all writers have run: one file holds the incomes, expenses, encashments
    // and adjustments together.
    expectRecorded(storedPayloads(), "cash/shifts/golden/cash_payloads.golden");
}

// The shift's opening on a drawer never counted, its discrepancy and its
// matching close, and the audited correction of a cash row from one amount
// to the next: the staged commands, the shift rows, the drawer the
// projection leaves, the correction's counter-rows and the commands' labels.
TEST_F(CashPayloadsGoldenTest, TheShiftAndCorrectionPayloadsAreTheRecordedOnesByteForByte) {
    const LoginRecord admin = goldenLogin("admin");
    // 0.1 + 0.2 is 0.30000000000000004 as a double and not equal to 0.3; with both in the list the
    // file shows whether they end as the same money.
    const double amounts[] = {1500, 250.5, 0.01, 1234567.89, 0.3, 0.1 + 0.2};
    const std::string baseRow = goldenId("e5e5e5e5", 1);
    // The cash row all the corrections work on. It starts at 777, which is none of the amounts
    // below, so the first correction changes it too.
    putRow("cash_operations", baseRow,
           {{"id", baseRow},
            {"point_id", kIntentPoint},
            {"type", "expense"},
            {"category", "Хоз"},
            {"amount", 777},
            {"payment_method", "cash"},
            {"payment_type_display", "Наличные"},
            {"comment", "лампы"},
            {"date", "2025-12-31"}});
    std::ostringstream labels;
    int n = 0;
    for (const double amount : amounts) {
        // Numbers the ids of the round: the second opening is
        // c1c1c1c1-0000-4000-8000-000000000002, and the prefixes c1 to c4 keep opening, closes and
        // correction apart.
        ++n;
        CashShiftOpenInput open;
        open.decision = "matches";
        open.drawer = serverDrawer(100'000'000);
        // Saved anew in every round, since the commands of the round before have changed the
        // cached drawer; each opening has to meet one that was never counted.
        open.drawer.initialized = false;
        saveAuthoritativeDrawerSnapshot(db(), open.drawer);
        open.countedAmount = Money::fromRoubles(amount);
        open.employee = goldenEmployee(7, "Анна Смирнова");
        open.at = clock.now();
        open.operationId = goldenId("c1c1c1c1", n);
        open.point = kGoldenPoint;
        open.shiftId = goldenId("b1b1b1b1", n);
        open.actorName = "Анна Смирнова";
        buildCashShiftOpenCommand(*operations, open);
        // The labels are read before settleCommands, which deletes the intents they come from.
        for (const CashCommandIntent& intent : listCashCommandIntents(db(), kIntentPoint))
            labels << intent.label << "\n";
        settleCommands();
        clock.advance(std::chrono::seconds(1));

        // Read back from the cache, not taken from open.drawer: this is the drawer after the
        // opening, and both closes are built on it.
        const CashDrawerSnapshot drawer = *readCashDrawerSnapshotCache(db(), kIntentPoint);
        labels << "drawer " << jsonTextForm(moneyJsonReal(drawer.current_amount)) << " "
               << jsonTextForm(moneyJsonReal(drawer.opening_amount)) << "\n";
        CashShiftCloseInput close;
        close.decision = "discrepancy";
        close.drawer = drawer;
        close.employee = open.employee;
        close.at = clock.now();
        close.operationId = goldenId("c2c2c2c2", n);
        // Ten kopecks above what the opening counted, such as 1500.1 against 1500, which makes the
        // discrepancy.
        close.countedAmount = Money::fromRoubles(amount + 0.1);
        close.point = kGoldenPoint;
        close.shiftId = open.shiftId;
        buildCashShiftCloseCommand(*operations, close);
        settleCommands();
        clock.advance(std::chrono::seconds(1));
        // The second close reuses the input and the drawer; the decision, operation id, count and
        // time are replaced.
        close.decision = "matches";
        close.operationId = goldenId("c3c3c3c3", n);
        close.countedAmount = Money::fromRoubles(amount);
        close.at = clock.now();
        buildCashShiftCloseCommand(*operations, close);
        // Gives the label of the matching close alone, as the settling above removed the intents
        // of the discrepancy.
        for (const CashCommandIntent& intent : listCashCommandIntents(db(), kIntentPoint))
            labels << intent.label << "\n";
        settleCommands();
        clock.advance(std::chrono::seconds(1));

        CashOperationCorrectionInput correction;
        correction.login = &admin;
        correction.auditPointId = kIntentPoint;
        correction.reason = "ошибка в сумме";
        correction.correctionId = goldenId("c4c4c4c4", n);
        correction.amount = Money::fromRoubles(amount);
        // Odd rounds correct to card and even ones to cash, so the method changes along with the
        // amount.
        correction.paymentMethod = n % 2 ? "card" : "cash";
        // Loaded in each round, because the correction before it changed the row's current amount;
        // a state kept from the first round would be out of date.
        correction.state = loadCashOperationCorrectionState(*operations, &admin, baseRow);
        labels << "correction from " << jsonTextForm(correction.state.currentAmount.roubles()) << "\n";
        recordCashOperationCorrection(*operations, correction);
        clock.advance(std::chrono::seconds(1));
    }
    // The labels are appended after the masking, so nothing random may get into them, or the text
    // would differ from run to run.
    expectRecorded(
        storedPayloads("'cash_operations', 'cash_shifts', 'business_operations'") + "## labels\n" + labels.str(),
        "cash/shifts/golden/cash_commands.golden");
}

}  // namespace
}  // namespace nurv

// The payloads the cash writers stage and queue, byte for byte as they are
// stored for delivery: incomes, expenses and encashments on both backends
// and the drawer adjustment, over amounts whole, with kopecks, with a half
// kopeck's worth of digits and large. The golden file was recorded from the
// writers before their money became one value; a change of any byte of a
// payload fails here. NURV_RECORD_GOLDEN=1 writes the file anew.

#include "cash/shifts/drawer/cash_drawer_snapshot_writes.h"
#include "cash/shifts/intents/cash_drawer_adjustment_command.h"
#include "cash/shifts/writes/encashment_write.h"
#include "cash/shifts/writes/legacy_expense_record.h"
#include "cash/shifts/writes/legacy_income_record.h"
#include "cash/shifts/writes/record_cash_operation.h"
#include "core/json/lenient_values.h"

#include <gtest/gtest.h>
#include <QCoreApplication>

#include <sstream>
#include <string>
#include <vector>

#include "intents/cash_intents_fixture.h"
#include "support/golden_text.h"

namespace nurv {
namespace {

using testing::intentOperationId;
using testing::kIntentPoint;
using testing::RandomIds;

const RentalPoint kGoldenPoint{1, "Центр", kIntentPoint};

std::string goldenFile() {
    return QCoreApplication::applicationDirPath().toStdString() + "/" + NURV_TESTS_DIR_FROM_TEST +
           "/cash/shifts/golden/cash_payloads.golden";
}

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
    employee.local_ref = "e0e0e0e0-0000-4000-8000-00000000000" + std::to_string(id);
    employee.point_name = "Центр";
    return employee;
}

class CashPayloadsGoldenTest : public testing::CashIntentsTest {
protected:
    void SetUp() override {
        CashIntentsTest::SetUp();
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
        drawer.open_shift_id = "b0b0b0b0-0000-4000-8000-000000000001";
        saveAuthoritativeDrawerSnapshot(db(), drawer);
    }

    // Every payload stored for delivery, in the order written, and the rows
    // the writers put beside them.
    std::string storedPayloads() {
        std::ostringstream out;
        const auto lines = [&](const std::string& title, const std::vector<std::string>& columns,
                               const std::string& sql) {
            out << "## " << title << "\n";
            for (const Json& row : db().query(sql)) {
                for (std::size_t i = 0; i < columns.size(); ++i)
                    out << (i ? " | " : "") << jsonTextForm(row.at(columns[i]));
                out << "\n";
            }
        };
        lines("next_outbox_events", {"entity_type", "operation", "payload_json"},
              "SELECT * FROM next_outbox_events ORDER BY created_at, rowid");
        lines("next_entity_cache", {"entity_type", "payload_json"},
              "SELECT * FROM next_entity_cache WHERE entity_type = 'cash_operations' ORDER BY rowid");
        lines("outbox_operations", {"operation_type", "table_name", "payload_json"},
              "SELECT * FROM outbox_operations ORDER BY created_at, rowid");
        return ids.masked(out.str());
    }

    RandomIds ids;
};

TEST_F(CashPayloadsGoldenTest, TheCashWritersPayloadsAreTheRecordedOnesByteForByte) {
    const LoginRecord admin = goldenLogin("admin");
    const LoginRecord superAdmin = goldenLogin("super_admin");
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
        static_cast<LegacyCashRowInput&>(income) = expense;
        income.category = "Аренда";
        recordLegacyIncomeRow(*database, clock, income);

        EncashmentInput encashment;
        encashment.login = &admin;
        encashment.amount = Money::fromRoubles(amount);
        encashment.taker = goldenEmployee(9, "Олег");
        encashment.hander = goldenEmployee(7, "Анна Смирнова");
        encashment.point = kGoldenPoint;
        EncashmentTarget next;
        next.next = operations.get();
        EncashmentTarget legacy;
        legacy.legacy = database.get();
        legacy.deviceId = "vantle-1-abcdef01";
        writeEncashment(next, clock, encashment);
        writeEncashment(legacy, clock, encashment);
        clock.advance(std::chrono::seconds(1));
    }
    // The server took them: an adjustment waits for nothing unconfirmed.
    db().execute("UPDATE next_outbox_events SET status = 'Applied'");
    int adjustment = 0;
    for (const double difference : {150.5, -0.01, 1000.0}) {
        CashDrawerAdjustmentInput in;
        in.login = &superAdmin;
        in.snapshot = serverDrawer(100'000'000);
        in.mode = kAdjustmentModeAlign;
        in.at = clock.now();
        in.operationId = intentOperationId(++adjustment);
        in.difference = difference;
        in.point = kGoldenPoint;
        in.reason = "Пересчёт вечером";
        in.clock = &clock;
        buildCashDrawerAdjustmentCommand(*operations, in);
        // Settled: the next one waits for no earlier command.
        db().execute("UPDATE next_outbox_events SET status = 'Applied' WHERE entity_id = ?", {in.operationId});
        db().execute("DELETE FROM app_meta WHERE key LIKE 'cash_command_intent:%'");
        clock.advance(std::chrono::seconds(1));
    }

    testing::expectGoldenText(storedPayloads(), goldenFile());
}

}  // namespace
}  // namespace nurv

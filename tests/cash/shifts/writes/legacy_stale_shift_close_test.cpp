// The day-end close of legacy shifts left open: a shift of yesterday is
// closed with the cash its drawer should hold, its expected cash when it
// carries one, else its opening cash and that day's cash rows.

#include "cash/shifts/writes/legacy_stale_shift_close.h"

#include "cache/records/shift_record.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "cash_shifts_fixture.h"
#include "golden/golden_payloads.h"

namespace nurv {
namespace {

class LegacyStaleShiftCloseTest : public testing::CashShiftsDatabaseTest {
protected:
    void SetUp() override {
        CashShiftsDatabaseTest::SetUp();
        clock.setNow(*Instant::parseIso8601("2026-03-11T12:00:00Z"));
    }
    void putShift(std::int64_t id, double cashStart, const Json& cashExpected) {
        db().execute(
            "INSERT INTO shifts_cache (id, employee_id, employee_name, point_name, date, status, started_at, "
            "cash_start, cached_at) VALUES (?, 4, 'Ирина', 'Набережная', '2026-03-10', 'active', "
            "'2026-03-10T07:00:00Z', ?, 't')",
            {id, cashStart});
        if (!cashExpected.is_null())
            db().execute("UPDATE shifts_cache SET cash_expected = ? WHERE id = ?", {cashExpected, id});
    }
    void putCashRow(const char* table, double amount, const std::string& type, const std::string& date,
                    const std::string& point = "Набережная") {
        db().execute(std::string("INSERT INTO ") + table +
                         " (date, category, amount, payment_type, point_name, cached_at) VALUES (?, 'x', ?, ?, ?, 't')",
                     {date, amount, type, point});
    }
    int closeAll() {
        std::vector<EmployeeShiftRecord> shifts;
        for (const Json& row : db().query("SELECT * FROM shifts_cache ORDER BY id"))
            shifts.push_back(parseEmployeeShiftRow(row));
        return closeStaleLegacyShifts(LegacyShiftCloseWrites{database.get(), &clock, "dev"}, shifts);
    }
    Json cashEnd(std::int64_t id) { return db().queryValue("SELECT cash_end FROM shifts_cache WHERE id = ?", {id}); }
    Json queuedCashEnd(std::int64_t id) {
        return db().queryValue(
            "SELECT json_extract(payload_json, '$.cash_end') FROM outbox_operations WHERE row_id = ?",
            {std::to_string(id)});
    }
};

TEST_F(LegacyStaleShiftCloseTest, AShiftWithoutExpectedCashClosesWithItsOpeningCashAndTheDaysCashRows) {
    putShift(7, 5000, Json());
    putCashRow("income_cache", 1200.10, "Наличные", "2026-03-10");
    putCashRow("income_cache", 700, "Карта", "2026-03-10");
    putCashRow("income_cache", 900, "Наличные", "2026-03-09");
    putCashRow("income_cache", 400, "Наличные", "2026-03-10", "Вокзал");
    putCashRow("expense_cache", 300.05, "Наличные", "2026-03-10T15:00:00");
    ASSERT_EQ(closeAll(), 1);
    EXPECT_DOUBLE_EQ(cashEnd(7).get<double>(), 5900.05);
    EXPECT_DOUBLE_EQ(queuedCashEnd(7).get<double>(), 5900.05);
    EXPECT_EQ(db().queryValue("SELECT status FROM shifts_cache WHERE id = 7"), "completed");
}

TEST_F(LegacyStaleShiftCloseTest, AShiftWithExpectedCashClosesWithIt) {
    putShift(8, 5000, 4200);
    putCashRow("income_cache", 1200, "Наличные", "2026-03-10");
    ASSERT_EQ(closeAll(), 1);
    EXPECT_DOUBLE_EQ(cashEnd(8).get<double>(), 4200);
    EXPECT_DOUBLE_EQ(queuedCashEnd(8).get<double>(), 4200);
}

// The queued closes and the cached shifts over expected cash whole, with
// kopecks, large and inexact as a double, and one summed from the day's
// rows, byte for byte as recorded before the close's money became one value;
// recorded again once, where the stored 0.1 + 0.2 (0.30000000000000004) is
// now read to the kopeck and written 0.3.
TEST_F(LegacyStaleShiftCloseTest, TheClosesAreTheRecordedOnesByteForByte) {
    std::int64_t id = 20;
    for (const double amount : {1500.0, 250.5, 0.01, 1234567.89, 0.3, 0.1 + 0.2}) putShift(++id, 5000, amount);
    putShift(++id, 0.1, Json());
    putCashRow("income_cache", 0.2, "Наличные", "2026-03-10");
    putCashRow("expense_cache", 250.5, "Наличные", "2026-03-10");
    ASSERT_EQ(closeAll(), 7);
    testing::RandomIds ids;
    std::string payloads;
    for (const Json& row : db().query("SELECT row_id, payload_json FROM outbox_operations ORDER BY rowid"))
        payloads += row.dump() + "\n";
    for (const Json& row : db().query("SELECT id, cash_end, status FROM shifts_cache ORDER BY id"))
        payloads += row.dump() + "\n";
    testing::expectGoldenPayloads(ids.masked(payloads), "cash/shifts/golden/legacy_stale_shift_close.golden");
}

}  // namespace
}  // namespace nurv

#pragma once
// A real main database in a temporary folder with the business operation
// store over it, a fake clock, the point, employee and login of the payroll
// writes, and readers of the rows they leave.

#include "cache/lists/cash_drawer_snapshot.h"
#include "cache/records/employee_record.h"
#include "cache/store/rental_point.h"
#include "core/base/json.h"
#include "core/database/main_database.h"
#include "core/sqlite/sqlite_database.h"
#include "rentals/operations/store/business_operation_store.h"
#include "session/records/login_record.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "support/data_location.h"
#include "support/fake_clock.h"
#include "support/temp_dir.h"

namespace nurv::testing {

inline const std::string kPayrollPoint = "5c0f6d2a-8a41-4d3e-9b7f-2e6a1c3d4b5e";
inline const std::string kPayrollRecipient = "0b8a3c1e-5f2d-4b7a-9c3e-1d2f3a4b5c6d";

class PayrollStoreTest : public TempDirTest {
protected:
    void SetUp() override {
        TempDirTest::SetUp();
        clock.setNow(*Instant::parseIso8601("2026-10-20T09:30:00Z"));
        database = std::make_unique<MainDatabase>(testing::dataLocationIn(tempDir()));
        operations = std::make_unique<BusinessOperationStore>(
            *database, [] { return std::optional<std::string>("u-1"); }, BusinessOperationStore::PreOperationRefresh{},
            clock);
        operations->openPreparedDatabase();
        point.id = 3;
        point.name = "Набережная";
        point.external_id = kPayrollPoint;
        recipient.id = 41;
        recipient.name = "Сидоров Пётр";
        recipient.local_ref = kPayrollRecipient;
        login.id = 9;
        login.login = "anna";
        login.fullName = "Анна Смирнова";
        login.role = "admin";
    }
    void TearDown() override {
        operations.reset();
        if (database) database->open()->close();
        database.reset();
        TempDirTest::TearDown();
    }
    SqliteDatabase& db() { return *database->open(); }

    std::optional<Json> row(const std::string& type, const std::string& id) {
        const std::vector<Json> rows = db().query(
            "SELECT payload_json FROM next_entity_cache WHERE entity_type = ? AND entity_id = ?", {type, id});
        if (rows.empty()) return std::nullopt;
        return Json::parse(rows.front().at("payload_json").get<std::string>());
    }
    std::int64_t count(const std::string& sql) { return db().queryValue(sql).get<std::int64_t>(); }
    // Every row the writes touch, to prove that a refusal changed nothing.
    std::string fileState() {
        std::string state;
        for (const char* sql : {"SELECT entity_type, entity_id, payload_json FROM next_entity_cache ORDER BY 1, 2",
                                "SELECT event_id, payload_json FROM next_outbox_events ORDER BY 1",
                                "SELECT key, value FROM app_meta WHERE key NOT LIKE 'schema%' ORDER BY 1"}) {
            for (const Json& r : db().query(sql)) state += r.dump() + "\n";
        }
        return state;
    }

    CashDrawerSnapshot drawer(double amount) const {
        CashDrawerSnapshot snapshot;
        snapshot.point_id = kPayrollPoint;
        snapshot.initialized = true;
        snapshot.opening_amount = Money::fromRoubles(1000);
        snapshot.current_amount = Money::fromRoubles(amount);
        snapshot.drawer_version = 12;
        snapshot.drawer_hash = std::string(64, 'c');
        snapshot.observed_at = Instant::fromMillisSinceEpoch(1767225600000);
        return snapshot;
    }

    FakeClock clock;
    std::unique_ptr<MainDatabase> database;
    std::unique_ptr<BusinessOperationStore> operations;
    RentalPoint point;
    EmployeeRecord recipient;
    LoginRecord login;
};

}  // namespace nurv::testing

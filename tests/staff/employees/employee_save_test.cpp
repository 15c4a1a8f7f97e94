// The employee writes: the duplicate test, the next backend's entity row and
// event in one transaction, the points-only patch, and the legacy rows with
// their queued operations written together.

#include "staff/employees/employee_save.h"

#include "cache/lists/entity_cache_list_reader.h"
#include "cache/store/entity_cache_store.h"
#include "core/json/lenient_values.h"
#include "core/text/money_format.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>

#include "golden/golden_payloads.h"
#include "support/sqlite3_cli.h"
#include "sync/sync_fixture.h"

namespace nurv {
namespace {

// The record has no server reference. Tests that need one set local_ref themselves, and one below
// relies on its absence to get a refusal.
EmployeeRecord loadedEmployee(std::int64_t id, std::string name, std::string phone = "") {
    EmployeeRecord e;
    e.id = id;
    e.name = std::move(name);
    e.phone = std::move(phone);
    return e;
}

// Either sign is enough: equal phone digits, whatever the names, or two words shared by the names,
// in any order, case and spacing. One shared word is too little, even when both names are just
// Анна. The digits are compared as typed: +7 900 123-45-67 gives 79001234567 and 8 900 123-45-67
// gives 89001234567, so those two differ.
TEST(IsLikelySameEmployeeTest, PhoneDigitsOrTwoWordsOfTheName) {
    struct Case {
        const char* known;
        const char* knownPhone;
        const char* name;
        const char* phone;
        bool same;
    } cases[] = {
        {"Иванова Анна Сергеевна", "", "анна  ИВАНОВА", "", true},
        {"Иванова Анна Сергеевна", "", "Анна", "", false},
        {"Анна", "", "Анна", "", false},
        {"Петров", "+7 (900) 123-45-67", "Кто угодно", "79001234567", true},
        {"Петров", "+7 900 123-45-67", "Иной", "8 900 123-45-67", false},
        {"Петров Пётр", "", "Петров Иван", "", false},
        {"Петров", "", "Другой", "", false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(isLikelySameEmployee(loadedEmployee(1, c.known, c.knownPhone), c.name, c.phone), c.same)
            << c.known << " / " << c.name;
}

// The name is checked before the points, and the points-only save skips the name. Selected points
// are not enough by themselves: until a primary point is set the form is refused with the same
// text as for no points.
TEST(EmployeeFormRefusalTest, NameAndPointsUnlessOnlyPoints) {
    StaffEditorForm form;
    EXPECT_EQ(employeeFormRefusal(form, false), "Введите имя сотрудника");
    EXPECT_EQ(employeeFormRefusal(form, true), "Выберите хотя бы одну точку сотрудника");
    form.employeeName = "Анна";
    form.selectedPoints = {RentalPoint{1, "Центр", std::string("p-1")}};
    EXPECT_EQ(employeeFormRefusal(form, false), "Выберите хотя бы одну точку сотрудника");
    form.primaryPoint = form.selectedPoints[0];
    EXPECT_EQ(employeeFormRefusal(form, false), std::nullopt);
}

TEST(PointServerIdsTest, RefusesPointsWithoutServerIds) {
    const RentalPoint a{1, "Центр", std::string(" p-1 ")};
    const RentalPoint b{2, "Парк", std::string("p-2")};
    const RentalPoint local{3, "Склад", std::nullopt};
    // The ids are trimmed, and a repeated point is kept once, at its first place: a, b, a gives
    // p-1, p-2.
    EXPECT_EQ(pointServerIds({a, b, a}), (std::vector<std::string>{"p-1", "p-2"}));
    // One point without a server id refuses the whole list. Dropping it quietly would save the
    // employee with fewer points than were chosen. An empty list is refused as well.
    EXPECT_THROW(pointServerIds({a, local}), StateError);
    EXPECT_THROW(pointServerIds({}), StateError);
    EXPECT_EQ(primaryPointServerId(b, {"p-1", "p-2"}), "p-2");
    EXPECT_THROW(primaryPointServerId(std::nullopt, {"p-1"}), StateError);
    // The primary point must be one of the employee's points: p-2 has a valid id, but it is not in
    // the list given here.
    EXPECT_THROW(primaryPointServerId(b, {"p-1"}), StateError);
}

// Gives the employee writes an entity cache and an outbox on one database, so a test can compare
// the cached row with the event or operation queued beside it. The next backend's writes go
// through the staff repository, while the legacy ones take the database and the clock directly.
class EmployeeSaveTest : public testing::OutboxDatabaseTest {
protected:
    void SetUp() override {
        OutboxDatabaseTest::SetUp();
        cache = std::make_unique<EntityCacheStore>(*database, clock);
        cache->openPrepared();
        staff = std::make_unique<StaffRepository>(*cache, *outbox, clock);
    }
    // The repository was built on the cache and the fixture's outbox, so it goes first, then the
    // cache, and the base fixture last.
    void TearDown() override {
        staff.reset();
        cache.reset();
        OutboxDatabaseTest::TearDown();
    }
    std::vector<std::string> sqlite3(const std::string& sql) {
        return testing::sqlite3Lines(*database->filePath(), sql);
    }
    // A form that passes the checks, with values that show the conversions: spaces around the
    // name, a comma in one amount and a dot in another. The primary point is the second one, so
    // code that simply took the first would be caught.
    StaffEditorForm filledForm() {
        StaffEditorForm form;
        form.employeeName = "  Анна Петрова ";
        form.employeePhone = "+7 900 000-00-01";
        form.employeePassport = "4510 123456";
        form.salaryPerShiftText = "2500,50";
        form.repairPercentText = "40";
        form.partsPercentText = "7.5";
        form.selectedPoints = {RentalPoint{1, "Центр", std::string("p-1")}, RentalPoint{2, "Парк", std::string("p-2")}};
        form.primaryPoint = form.selectedPoints[1];
        return form;
    }

    std::unique_ptr<EntityCacheStore> cache;
    std::unique_ptr<StaffRepository> staff;
};

// Follows the form into the row: the name is trimmed, 2500,50 becomes 2500.5, the passport is
// stored under notes, and the address left empty becomes null rather than an empty text. The
// single event must carry the same id as the row.
TEST_F(EmployeeSaveTest, NewEmployeeIsOneRowAndOnePendingEvent) {
    const std::string uuid = staff->saveEmployeeNext(filledForm());
    const std::optional<CachedEntityRecord> row = cache->findCachedEntityById("employees", uuid);
    ASSERT_TRUE(row);
    EXPECT_EQ(row->revision, 1);
    EXPECT_EQ(row->payload["name"], "Анна Петрова");
    EXPECT_EQ(row->payload["point_id"], "p-2");
    EXPECT_EQ(row->payload["point_ids"], (Json{"p-1", "p-2"}));
    EXPECT_EQ(row->payload["salary_per_shift"], 2500.5);
    EXPECT_EQ(row->payload["parts_percent"], 7.5);
    EXPECT_EQ(row->payload["notes"], "4510 123456");
    EXPECT_TRUE(row->payload["address"].is_null());
    EXPECT_EQ(sqlite3("SELECT entity_type || '|' || entity_id || '|' || status FROM next_outbox_events"),
              std::vector<std::string>{"employees|" + uuid + "|Pending"});
}

TEST_F(EmployeeSaveTest, AnEmployeeWhoseRowWasDeletedStartsAgainAtRevisionOne) {
    cache->runEntityCacheTransaction([&](SqliteDatabase& tx) {
        // The row starts as a deleted one at revision 6, so a save that went on counting from it
        // would give 7 and not 1.
        cache->upsertEntityCacheRow(tx, std::string("2026-01-01T00:00:00Z"), "e-1", "employees",
                                    Json{{"id", "e-1"}, {"created_at", "2020-01-01"}, {"notes", "old"}}, 6, "delete");
    });
    StaffEditorForm form = filledForm();
    // With a passport in the form the notes would be overwritten. Empty, it lets the test see that
    // the old value is carried over.
    form.employeePassport.clear();
    EmployeeRecord edited = loadedEmployee(stablePositiveHash31("e-1"), "Анна");
    edited.local_ref = "e-1";
    form.editedEmployee = edited;
    staff->saveEmployeeNext(form);
    const std::optional<CachedEntityRecord> row = cache->findCachedEntityById("employees", "e-1");
    EXPECT_EQ(row->revision, 1);
    EXPECT_NE(row->payload["created_at"], "2020-01-01");
    EXPECT_EQ(row->payload["notes"], "old");  // kept from the cached payload
}

// The row and the event differ on purpose: the cached payload is merged, so the name and the pay
// stay, while the event holds just the patch. Sending the cached name or pay along could overwrite
// a newer value on the server.
TEST_F(EmployeeSaveTest, PointsOnlySendsThePatchAndKeepsTheRest) {
    cache->runEntityCacheTransaction([&](SqliteDatabase& tx) {
        cache->upsertEntityCacheRow(tx, std::string("2026-01-01T00:00:00Z"), "e-1", "employees",
                                    Json{{"id", "e-1"}, {"name", "Анна"}, {"salary_per_shift", 3000}}, 4);
    });
    EmployeeRecord edited = loadedEmployee(1, "Анна");
    // The employee is found by this reference after trimming. The number 1 passed above plays no
    // part in finding the row.
    edited.local_ref = " e-1 ";
    const StaffEditorForm form = filledForm();
    staff->saveEmployeePointsNext(edited, form.selectedPoints, form.primaryPoint);
    const std::optional<CachedEntityRecord> row = cache->findCachedEntityById("employees", "e-1");
    // One more than the cached revision 4, unlike the save over a deleted row, which starts again
    // at 1.
    EXPECT_EQ(row->revision, 5);
    EXPECT_EQ(row->payload["name"], "Анна");
    EXPECT_EQ(row->payload["salary_per_shift"], 3000);
    const Json event = Json::parse(sqlite3("SELECT payload_json FROM next_outbox_events").at(0));
    EXPECT_EQ(event["point_ids"], (Json{"p-1", "p-2"}));
    EXPECT_FALSE(event.contains("name"));
    EXPECT_FALSE(event.contains("salary_per_shift"));

    // A patch needs a row to merge into, so a reference with nothing cached behind it is refused,
    // and so is an employee with no reference at all.
    EmployeeRecord missing = loadedEmployee(2, "Нет");
    missing.local_ref = "e-2";
    EXPECT_THROW(staff->saveEmployeePointsNext(missing, form.selectedPoints, form.primaryPoint), StateError);
    EXPECT_THROW(staff->saveEmployeePointsNext(loadedEmployee(3, "Без ссылки"), form.selectedPoints, form.primaryPoint),
                 StateError);
}

// Nothing was cached for e-9, yet the delete still leaves a row marked as deleted and queues its
// event. The event's payload is the id alone.
TEST_F(EmployeeSaveTest, DeleteWritesATombstoneAndADeleteEvent) {
    EmployeeRecord gone = loadedEmployee(1, "Анна");
    gone.local_ref = "e-9";
    staff->deleteEmployeeNext(gone);
    EntityCacheQuery all;
    // Without this the query would leave out the marked row and at(0) would throw.
    all.includeDeleted = true;
    EXPECT_EQ(cache->queryEntityCacheRows("employees", all).at(0).operation, "delete");
    EXPECT_EQ(sqlite3("SELECT operation || '|' || payload_json FROM next_outbox_events"),
              std::vector<std::string>{R"(delete|{"id":"e-9"})"});
}

TEST_F(EmployeeSaveTest, LegacyCreateQueuesAndCachesInOneTransaction) {
    const LegacyEmployeeWrites writes{database.get(), &clock, "dev-1"};
    StaffEditorForm form = filledForm();
    // A cache table that refuses the row: the queued create must go too.
    db().executeScript(
        "CREATE TRIGGER refuse_employee BEFORE INSERT ON employees_cache BEGIN SELECT RAISE(ABORT, 'full'); END;");
    // The trigger aborts the insert into employees_cache. If the queued create were committed on
    // its own, the server would get an employee that this program does not show.
    EXPECT_ANY_THROW(saveEmployeeLegacy(writes, form, form.primaryPoint));
    EXPECT_EQ(sqlite3("SELECT count(*) FROM outbox_operations"), std::vector<std::string>{"0"});
    db().executeScript("DROP TRIGGER refuse_employee;");

    // The same form goes through once the trigger is gone, so the failure above came from the
    // refused row and left nothing that blocks a second try.
    saveEmployeeLegacy(writes, form, form.primaryPoint);
    EXPECT_EQ(sqlite3("SELECT operation_type || '|' || table_name FROM outbox_operations"),
              std::vector<std::string>{"table.create|employees"});
    // The comparison id < 0 reads as 1 when true, so the last field shows a local id. The point
    // name is that of the primary point, not of the first one selected.
    EXPECT_EQ(sqlite3("SELECT name || '|' || point_name || '|' || local_state || '|' || (id < 0) FROM "
                      "employees_cache"),
              std::vector<std::string>{"Анна Петрова|Парк|pending_create|1"});
}

// What an edit does depends on how far the create has got. While it waits in the queue, the new
// name is written into its payload and one operation carries both. Once it is applied there is
// nothing left to fold into, and the local id means nothing to the server, so only the cached row
// changes.
TEST_F(EmployeeSaveTest, LegacyEditOfARowMadeHereFoldsIntoItsCreateOrQueuesNothing) {
    const LegacyEmployeeWrites writes{database.get(), &clock, "dev-1"};
    StaffEditorForm form = filledForm();
    const EmployeeRecord created = createEmployeeLegacy(writes, form, form.primaryPoint);
    ASSERT_LT(created.id, 0);
    // The edit needs the record as it was created, with its negative id: that is how the save
    // knows the row was made here.
    form.editedEmployee = created;
    form.employeeName = "Анна Петрова-Лис";
    saveEmployeeLegacy(writes, form, form.primaryPoint);
    EXPECT_EQ(sqlite3("SELECT operation_type || '|' || json_extract(payload_json, '$.name') FROM outbox_operations"),
              std::vector<std::string>{"table.create|Анна Петрова-Лис"});

    // The create went out; the server's id is not here yet.
    db().execute("UPDATE outbox_operations SET status = 'Applied'");
    form.employeeName = "Анна Лис";
    saveEmployeeLegacy(writes, form, form.primaryPoint);
    // The count is still one, the applied create. The cached row keeps pending_create, so the
    // employee is still known to be waiting for the server's id.
    EXPECT_EQ(sqlite3("SELECT count(*) FROM outbox_operations"), std::vector<std::string>{"1"});
    EXPECT_EQ(sqlite3("SELECT name || '|' || local_state FROM employees_cache"),
              std::vector<std::string>{"Анна Лис|pending_create"});
}

// The employee editor's table: each field the staff editor edits, changed
// alone on the employee as the list reads it and saved as the screen saves
// it, is what the employees list reads back; the others stay as they were.
TEST_F(EmployeeSaveTest, EachEditedFieldIsReadBackByTheEmployeesList) {
    const RentalPoint centre{1, "Центр", std::string("p-1")};
    const RentalPoint park{2, "Парк", std::string("p-2")};
    StaffPointScope scope;
    // Both points are in the scope of a super-administrator, so the form can take either of them
    // while an employee is loaded into it.
    scope.login = LoginRecord();
    scope.login->role = "super_admin";
    scope.points = {centre, park};
    // Reads the employee the way the list does. The reader and its memo are new on each call, so
    // the second reading cannot be served from what the first one remembered.
    const auto listed = [this] {
        const EntityCacheListReader reader(*cache);
        EntityQueryMemo memo = reader.newMemo();
        for (const EmployeeRecord& employee : reader.listCachedEmployees(memo))
            if (employee.local_ref == std::optional<std::string>("e-1")) return employee;
        // A missing employee marks the test as failed and gives back an empty record, so the
        // comparisons that follow still run and show what differs.
        ADD_FAILURE() << "the employee is not listed";
        return EmployeeRecord();
    };
    // One edited field: how it is typed into the form, how it is read back as text, and what that
    // text must be. Reading everything as text lets fields of different types share one table.
    struct Case {
        const char* field;
        std::function<void(StaffEditorForm&)> edit;
        std::function<std::string(const EmployeeRecord&)> read;
        std::string expected;
    };
    // Amounts are compared as whole numbers: 2750,5 is read as 275050 kopecks, and the percentages
    // are multiplied by 100 and rounded, so 45,5 becomes 4550 and no floating-point equality is
    // needed.
    const std::vector<Case> cases{
        {"name", [](StaffEditorForm& f) { f.employeeName = "Анна Сидорова"; },
         [](const EmployeeRecord& e) { return e.name; }, "Анна Сидорова"},
        {"phone", [](StaffEditorForm& f) { f.employeePhone = "+79000000002"; },
         [](const EmployeeRecord& e) { return e.phone; }, "+79000000002"},
        {"passport", [](StaffEditorForm& f) { f.employeePassport = "4510 654321"; },
         [](const EmployeeRecord& e) { return e.passport; }, "4510 654321"},
        {"address", [](StaffEditorForm& f) { f.employeeAddress = "ул. Новая, 2"; },
         [](const EmployeeRecord& e) { return e.address; }, "ул. Новая, 2"},
        {"pay per shift", [](StaffEditorForm& f) { f.salaryPerShiftText = "2750,5"; },
         [](const EmployeeRecord& e) { return std::to_string(e.salary_per_shift.kopecks()); }, "275050"},
        {"repair percent", [](StaffEditorForm& f) { f.repairPercentText = "45,5"; },
         [](const EmployeeRecord& e) { return std::to_string(std::lround(e.repair_percent * 100)); }, "4550"},
        {"parts percent", [](StaffEditorForm& f) { f.partsPercentText = "12"; },
         [](const EmployeeRecord& e) { return std::to_string(std::lround(e.parts_percent * 100)); }, "1200"},
        {"points",
         [park](StaffEditorForm& f) {
             // Park is added to the point the form already holds and is then made primary, so the
             // expected text has the new name but both ids, with the old one first.
             f.selectedPoints.push_back(park);
             f.primaryPoint = park;
         },
         [](const EmployeeRecord& e) {
             std::string ids;
             for (const std::string& id : e.point_external_ids) ids += id + ",";
             return e.point_name + ":" + ids;
         },
         "Парк:p-1,p-2,"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.field);
        // The rows are written anew for each case, so an edit saved in the round before does not
        // show up as a changed field in this one.
        cache->runEntityCacheTransaction([&](SqliteDatabase& tx) {
            // The employee's row holds point ids only. The points are cached beside it under the
            // names that the points case compares.
            for (const RentalPoint& point : scope.points)
                cache->upsertEntityCacheRow(tx, std::string("2026-01-01T00:00:00Z"), *point.external_id,
                                            "rental_points", Json{{"id", *point.external_id}, {"name", point.name}}, 1);
            cache->upsertEntityCacheRow(tx, std::string("2026-01-01T00:00:00Z"), "e-1", "employees",
                                        Json{{"id", "e-1"},
                                             {"name", "Анна Петрова"},
                                             {"phone", "+79000000001"},
                                             {"notes", "4510 123456"},
                                             {"address", "ул. Старая, 1"},
                                             {"salary_per_shift", 2500},
                                             {"repair_percent", 40},
                                             {"parts_percent", 7.5},
                                             {"point_id", "p-1"},
                                             {"point_ids", Json::array({"p-1"})}},
                                        3);
        });
        // The reading before the edit is what the untouched fields are compared with. It also
        // fills the form, so a field lost on the way from the list into the form would show up as
        // a change.
        const EmployeeRecord before = listed();
        StaffEditorForm form;
        selectEmployeeIntoForm(form, before, scope);
        c.edit(form);
        // The form must pass the same check as on the screen. An assertion ends the whole test
        // here, so the remaining cases are not run after a refusal.
        ASSERT_EQ(employeeFormRefusal(form, false), std::nullopt);
        staff->saveEmployeeNext(form);
        const EmployeeRecord after = listed();
        EXPECT_EQ(c.read(after), c.expected);
        for (const Case& other : cases) {
            // The edited field has just been compared with its expected value, and it is meant to
            // differ from the reading before the edit.
            if (std::string(other.field) == c.field) continue;
            EXPECT_EQ(other.read(after), other.read(before)) << other.field;
        }
    }
}

// The employee writes' pay per shift, byte for byte against the file recorded
// before it became Money: the next backend's row and event, and the legacy
// queued create and its edit, for each typed amount.
TEST_F(EmployeeSaveTest, ThePayPerShiftIsTheRecordedOneByteForByte) {
    const LegacyEmployeeWrites writes{database.get(), &clock, "dev-1"};
    // The amounts cover a whole number, a comma with kopecks, the smallest kopeck, spaces between
    // thousands, a single digit after the comma, and zero.
    for (const char* typed : {"1500", "250,50", "0,01", "1 234 567,89", "0,3", "0"}) {
        StaffEditorForm form = filledForm();
        form.salaryPerShiftText = typed;
        // This save comes before editedEmployee is set, so each amount makes a new employee with
        // its own row and event.
        staff->saveEmployeeNext(form);
        form.editedEmployee = createEmployeeLegacy(writes, form, form.primaryPoint);
        // A 1 is put in front of the typed text, so the edit always has another amount: 0,01
        // becomes 10,01 and 1 234 567,89 becomes 11 234 567,89.
        form.salaryPerShiftText = "1" + std::string(typed);
        // The create has not been sent yet, so this edit goes into its payload instead of adding
        // an operation.
        saveEmployeeLegacy(writes, form, form.primaryPoint);
        // The clock moves only here, so each amount is saved at a time of its own, the same on
        // every run.
        clock.advance(std::chrono::seconds(1));
    }
    testing::RandomIds ids;
    // The payloads are gathered once after the loop, so the recorded file covers all six amounts
    // together, and a changed format in any of them fails the test.
    testing::expectGoldenPayloads(testing::storedCashPayloads(db(), ids, "'employees'"),
                                  "staff/golden/employee_pay.golden");
}

}  // namespace
}  // namespace nurv

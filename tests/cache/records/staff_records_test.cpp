/*
 * Checks how cached table rows become item, employee, user, rental point and client records, and
 * which accounts filterVisibleUsers leaves visible. Most rows go through throughUntypedTable
 * before they reach a reader; one item row is inserted into the main schema instead. Strict
 * columns throw RowValueTypeError on a value of the wrong kind, while lenient ones convert it or
 * fall back to a default, and the tests fix which column behaves in which way.
 */
#include "cache/records/employee_record.h"
#include "cache/records/inventory_item_record.h"
#include "cache/records/table_rows/client_record_row.h"
#include "cache/records/table_rows/rental_point_row.h"
#include "cache/records/user_record.h"
#include "cache/records/values/strict_row_values.h"
#include "sqlite_rows.h"

#include <gtest/gtest.h>

namespace nurv {
namespace {

using testing::throughUntypedTable;

TEST(InventoryItemRecordFromRow, MinimalRowTakesTheDefaults) {
    // Missing columns fall into two groups: plain fields come out as an empty text or 0, and
    // fields where absence has its own meaning come out as nullopt. A missing point_id is
    // therefore not the same as point 0.
    const auto item = inventoryItemRecordFromRow(throughUntypedTable(Json{{"id", 4}, {"name", "Stels"}}));
    EXPECT_EQ(item.id, 4);
    EXPECT_EQ(item.name, "Stels");
    EXPECT_EQ(item.status, "");
    EXPECT_EQ(item.revision, 0);
    EXPECT_TRUE(item.photos.empty());
    EXPECT_EQ(item.minimum_duration_hours, 0);
    EXPECT_EQ(item.partner_id, std::nullopt);
    EXPECT_EQ(item.partner_share_bps, std::nullopt);
    EXPECT_EQ(item.point_id, std::nullopt);
    EXPECT_FALSE(item.pricing_snapshot.has_value());
    EXPECT_EQ(item.selection_index, 0);
}

TEST(InventoryItemRecordFromRow, ReadsMixedStorageClasses) {
    const auto item = inventoryItemRecordFromRow(throughUntypedTable(Json{
        {"id", 9},
        {"point_id", 2},
        {"price", "350,5"},
        {"has_child_seat", "да"},
        {"revision", 3.0},
        {"inventory_number", " "},
        {"photo_url", " "},
        {"photo_id", 77},
        {"partner_id", 15},
        {"partner_share_bps", "2500"},
        {"partner_terms_version", 2.0},
        {"minimum_duration_hours", "2"},
        {"description", 12.5},
        {"reserved_until", "2024-05-03T10:00:00Z"},
    }));
    EXPECT_EQ(item.point_id, 2);
    // The decimal comma is understood, and the price is held in whole kopecks: 350,5 roubles are
    // 35050.
    EXPECT_EQ(item.price, Money::fromKopecks(35050));
    EXPECT_TRUE(item.has_child_seat);
    EXPECT_EQ(item.revision, 0);  // a real number is not a whole number from text
    // A blank is treated differently by column: inventory_number becomes absent, while photo_url
    // keeps its single space.
    EXPECT_EQ(item.inventory_number, std::nullopt);
    EXPECT_EQ(item.photo_url, std::optional<std::string>(" "));
    // The blank photo_url adds no entry to the list, and photo_id alone does not either.
    EXPECT_TRUE(item.photos.empty());
    EXPECT_EQ(item.photo_id, std::optional<std::string>("77"));
    EXPECT_EQ(item.partner_id, std::optional<std::string>("15"));
    // Whole numbers may come as text: "2500" is accepted here, while the real 2.0 below gives 0,
    // just as the revision does.
    EXPECT_EQ(item.partner_share_bps, 2500);
    EXPECT_EQ(item.partner_terms_version, 0);
    EXPECT_EQ(item.minimum_duration_hours, 2);
    // The description turns a number into text, whereas a number in the name column is rejected.
    EXPECT_EQ(item.description, "12.5");
    EXPECT_EQ(item.reserved_until, std::optional<std::string>("2024-05-03T10:00:00Z"));
}

TEST(InventoryItemRecordFromRow, StrictColumnsRejectOtherKinds) {
    // One bad column per row, so that each throw can come from that column alone. An id must be
    // stored as an integer: the text "4" and even the real 4.0 are refused, and point_id likewise
    // refuses the text "2".
    const std::vector<Json> rows = {
        {{"id", "4"}},
        {{"id", 4.0}},
        {{"id", 4}, {"name", 5}},
        {{"id", 4}, {"point_id", "2"}},
        {{"id", 4}, {"local_ref", 3}},
        {{"id", 4}, {"status", 1.5}},
    };
    for (const Json& row : throughUntypedTable(rows)) {
        EXPECT_THROW(inventoryItemRecordFromRow(row), RowValueTypeError) << row.dump();
    }
}

TEST(InventoryItemRecordFromRow, ReadsTheMainSchemaTable) {
    auto db = testing::openMainSchemaInMemory();
    // The insert leaves out local_state and local_ref, so the last two checks show what the record
    // holds when a row was written without them: an empty state and no reference.
    db->execute(
        "INSERT INTO inventory_cache (id, name, category, point_id, point_name, status, price, has_child_seat, "
        "cached_at) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?)",
        {11, "Merida", "bike", 1, "Центр", "free", 300, 1, "2024-05-01T00:00:00Z"});
    const auto item = inventoryItemRecordFromRow(db->queryOne("SELECT * FROM inventory_cache").value());
    EXPECT_EQ(item.id, 11);
    EXPECT_EQ(item.point_name, "Центр");
    EXPECT_EQ(item.price, Money::fromKopecks(30000));
    EXPECT_TRUE(item.has_child_seat);
    EXPECT_EQ(item.local_state, "");
    EXPECT_EQ(item.local_ref, std::nullopt);
}

TEST(EmployeeRecordFromRow, PointIdsGivenOnlyWithTheKey) {
    // No key means that nothing is known about the points, which must stay distinct from a known
    // empty list.
    const auto without = employeeRecordFromRow(Json{{"id", 1}, {"name", "Иван"}});
    EXPECT_TRUE(without.point_ids.empty());
    EXPECT_FALSE(without.point_ids_given);

    const auto withNull = employeeRecordFromRow(Json{{"id", 1}, {"point_ids", nullptr}});
    EXPECT_TRUE(withNull.point_ids.empty());
    EXPECT_TRUE(withNull.point_ids_given);

    // A list stored as JSON text in a column is a text, not a list.
    const auto stored = employeeRecordFromRow(throughUntypedTable(Json{{"id", 1}, {"point_ids", "[1,2]"}}));
    EXPECT_TRUE(stored.point_ids.empty());
    // The key is present, so the flag is true although no id was taken from the text.
    EXPECT_TRUE(stored.point_ids_given);
}

TEST(EmployeeRecordFromRow, ReadsAmountsStrictly) {
    // Integer and real storage are both accepted for amounts: 2500 and 12.5 are read as they are,
    // and the missing parts_percent becomes 0.
    const auto employee = employeeRecordFromRow(throughUntypedTable(
        Json{{"id", 2}, {"salary_per_shift", 2500}, {"repair_percent", 12.5}, {"point_id", 3}, {"created_at", "x"}}));
    EXPECT_DOUBLE_EQ(employee.salary_per_shift.roubles(), 2500.0);
    EXPECT_DOUBLE_EQ(employee.repair_percent, 12.5);
    EXPECT_DOUBLE_EQ(employee.parts_percent, 0.0);
    EXPECT_EQ(employee.point_id, 3);
    EXPECT_EQ(employee.created_at, std::optional<std::string>("x"));
    // A text is refused in the salary column even when it looks like a number. This is stricter
    // than parseEmployeeRow, which accepts "2500,5" from the server, and stricter than the item
    // price.
    EXPECT_THROW(employeeRecordFromRow(throughUntypedTable(Json{{"id", 2}, {"salary_per_shift", "2500"}})),
                 RowValueTypeError);
}

TEST(UserRecordFromRow, NullRoleAndPermissionsTakeTheDefaults) {
    // An explicit null takes the default just as a missing key would, so later code finds valid
    // JSON text in permissions.
    const auto user = userRecordFromRow(
        throughUntypedTable(Json{{"id", 3}, {"role", nullptr}, {"permissions", nullptr}, {"partner_id", 8}}));
    EXPECT_EQ(user.role, "user");
    EXPECT_EQ(user.permissions, "{}");
    EXPECT_EQ(user.partner_id, std::optional<std::string>("8"));
    EXPECT_EQ(user.employee_id, std::nullopt);
    // The two links of a user differ: partner_id converts the number 8 to text, while employee_id
    // must already be an integer.
    EXPECT_THROW(userRecordFromRow(Json{{"id", 3}, {"employee_id", "5"}}), RowValueTypeError);
}

TEST(ParseRentalPointRow, LegacyRowHasNoExternalId) {
    const auto point = parseRentalPointRow(throughUntypedTable(Json{{"id", 2}, {"name", "Набережная"}}));
    EXPECT_EQ(point.id, 2);
    EXPECT_EQ(point.name, "Набережная");
    EXPECT_EQ(point.external_id, std::nullopt);
    // The external id is a text in the record, so the number 5 is converted; the row id stays
    // strict and refuses "2".
    EXPECT_EQ(parseRentalPointRow(Json{{"id", 2}, {"external_id", 5}}).external_id, std::optional<std::string>("5"));
    EXPECT_THROW(parseRentalPointRow(Json{{"id", "2"}}), RowValueTypeError);
}

TEST(ClientRecordFromRow, CardAndBlacklistAreTheIntegerOne) {
    struct Case {
        Json value;
        bool expected;
    };
    // The flag is an exact comparison with 1, not a test for non-zero, so 2 is false. Json() is
    // null and also means false.
    for (const Case& c : std::vector<Case>{{Json(1), true}, {Json(2), false}, {Json(0), false}, {Json(), false}}) {
        const auto client = clientRecordFromRow(
            throughUntypedTable(Json{{"id", 1}, {"has_card", c.value}, {"is_blacklisted", c.value}}));
        EXPECT_EQ(client.has_card, c.expected) << c.value.dump();
        EXPECT_EQ(client.is_blacklisted, c.expected) << c.value.dump();
    }
    // A text throws instead of reading as false, so a flag of the wrong kind cannot silently clear
    // a blacklist mark.
    EXPECT_THROW(clientRecordFromRow(throughUntypedTable(Json{{"id", 1}, {"has_card", "1"}})), RowValueTypeError);
    EXPECT_THROW(clientRecordFromRow(throughUntypedTable(Json{{"id", 1}, {"is_blacklisted", "yes"}})),
                 RowValueTypeError);
}

TEST(ClientRecordFromRow, ReadsEveryColumn) {
    // A negative id is accepted as it stands; here it goes with a local_client_id and a
    // pending_create state. Columns left out, such as first_name and address, show the defaults.
    const auto client = clientRecordFromRow(throughUntypedTable(Json{
        {"id", -5},
        {"last_name", "Петров"},
        {"phone_normalized", "+79990001122"},
        {"passport", "4510 123456"},
        {"registration_point_id", 12},
        {"balance", "100,5"},
        {"debt_balance", 30},
        {"blacklist_updated_by_user_id", 4},
        {"local_client_id", "local:abc"},
        {"local_state", "pending_create"},
    }));
    EXPECT_EQ(client.id, -5);
    EXPECT_EQ(client.last_name, "Петров");
    EXPECT_EQ(client.first_name, "");
    EXPECT_EQ(client.phone_normalized, "+79990001122");
    EXPECT_EQ(client.passport, std::optional<std::string>("4510 123456"));
    EXPECT_EQ(client.address, std::nullopt);
    EXPECT_EQ(client.registration_point_id, std::optional<std::string>("12"));
    // Client balances are lenient, unlike an employee's salary: the text "100,5" and the integer
    // 30 both read as roubles.
    EXPECT_DOUBLE_EQ(client.balance.roubles(), 100.5);
    EXPECT_DOUBLE_EQ(client.bonus_balance.roubles(), 0.0);
    EXPECT_DOUBLE_EQ(client.debt_balance.roubles(), 30.0);
    EXPECT_EQ(client.blacklist_updated_by_user_id, std::optional<std::string>("4"));
    EXPECT_EQ(client.local_client_id, std::optional<std::string>("local:abc"));
    EXPECT_EQ(client.local_state, "pending_create");
}

TEST(FilterVisibleUsers, PointLimitedUserSeesOwnAndListedEmployeesAccounts) {
    UserRecord self;
    self.id = 1;
    UserRecord ofListed;
    ofListed.id = 2;
    ofListed.employee_id = 10;
    UserRecord ofMissing;
    ofMissing.id = 3;
    ofMissing.employee_id = 20;
    UserRecord noEmployee;
    noEmployee.id = 4;
    // The ids run 3, 2, 4, 1, deliberately unsorted, so the expected lists also prove that the
    // filter keeps the input order.
    const std::vector<UserRecord> users = {ofMissing, ofListed, noEmployee, self};

    // Both switches that lift the limit are left at their defaults here, so the employee list
    // decides who is visible.
    VisibleUsersScope scope;
    scope.signed_in_user_id = 1;
    EmployeeRecord listed;
    listed.id = 10;
    scope.employees = {listed};

    // Reduces records to ids, which lets one comparison check both membership and order.
    const auto ids = [](const std::vector<UserRecord>& list) {
        std::vector<std::int64_t> out;
        for (const auto& user : list) out.push_back(user.id);
        return out;
    };
    // User 2 is visible through listed employee 10, and user 1 as the signed-in user, though
    // without an employee. User 3 belongs to employee 20, who is not listed, and user 4 has no
    // employee to match.
    EXPECT_EQ(ids(filterVisibleUsers(users, scope)), (std::vector<std::int64_t>{2, 1}));

    VisibleUsersScope admin = scope;
    admin.all_points_access = true;
    // Access to all points returns the whole list, including the account without an employee.
    EXPECT_EQ(ids(filterVisibleUsers(users, admin)), (std::vector<std::int64_t>{3, 2, 4, 1}));

    VisibleUsersScope next = scope;
    next.next_data_mode = true;
    // The next data mode lifts the limit by itself, with all_points_access still off.
    EXPECT_EQ(ids(filterVisibleUsers(users, next)).size(), 4u);
}

}  // namespace
}  // namespace nurv

// The legacy workspace's directories: rental points by name, employees by
// point, name and id, accounts by user name and id, at most 500 staff rows,
// and a row its reader rejects failing the whole list.

#include "cache/legacy/legacy_staff_cache.h"
#include "cache/legacy/rental_point_store.h"
#include "cache/records/values/strict_row_values.h"

#include <gtest/gtest.h>

#include <algorithm>

#include "legacy_fixture.h"

namespace nurv::testing {
namespace {

// Seeds rows straight into the cache tables and reads them back through two stores opened on the
// same database. SetUp must run the base fixture first, because the stores are built from its
// database, api and clock. Employee and user lists are reduced to their ids, so comparing one
// vector checks order, count and membership together. Rental points come from their own store and
// are checked separately, since they follow looser rules on order and size.
class LegacyDirectoryListsTest : public LegacyCacheTest {
protected:
    void SetUp() override {
        LegacyCacheTest::SetUp();
        staff.emplace(*database, api, clock);
        points.emplace(*database);
    }

    std::vector<std::int64_t> employeeIds() {
        std::vector<std::int64_t> ids;
        for (const EmployeeRecord& employee : staff->listLegacyEmployees()) ids.push_back(employee.id);
        return ids;
    }
    std::vector<std::int64_t> userIds() {
        std::vector<std::int64_t> ids;
        for (const UserRecord& user : staff->listLegacyUsers()) ids.push_back(user.id);
        return ids;
    }

    // Empty until SetUp fills them. As members of the derived class they are destroyed before the
    // base fixture's own members.
    std::optional<LegacyStaffCache> staff;
    std::optional<RentalPointStore> points;
};

TEST_F(LegacyDirectoryListsTest, ListsComeInTheirOrders) {
    struct Employee {
        std::int64_t id;
        const char* point;
        const char* name;
    };
    // Rows inserted out of order; an empty point name sorts first, one point
    // and name are told apart by id.
    for (const Employee& e : {Employee{9, "Центр", "Анна"}, Employee{3, "Парк", "Борис"}, Employee{5, "", "Яков"},
                              Employee{4, "Центр", "Анна"}, Employee{2, "Центр", "Алла"}}) {
        seed("employees_cache", {{"id", e.id}, {"point_name", e.point}, {"name", e.name}});
    }
    // Id 5 has no point name, 3 is in Парк, and within Центр Алла (2) precedes the two Аннas.
    // Those tie on point and name, so 4 comes before 9 although 9 was inserted first.
    EXPECT_EQ(employeeIds(), (std::vector<std::int64_t>{5, 3, 2, 4, 9}));

    seed("users_cache", {{"id", 8}, {"username", "vera"}});
    seed("users_cache", {{"id", 6}, {"username", "anna"}});
    seed("users_cache", {{"id", 7}, {"username", "vera"}});
    EXPECT_EQ(userIds(), (std::vector<std::int64_t>{6, 7, 8}));
    // The user was seeded without permissions, and the record must still carry the text of an
    // empty JSON object.
    EXPECT_EQ(staff->listLegacyUsers().front().permissions, "{}");

    seed("points", {{"id", 3}, {"name", "Юг"}});
    seed("points", {{"id", 1}, {"name", "Центр"}});
    seed("points", {{"id", 2}, {"name", "Заречье"}});
    seed("points", {{"id", 4}, {"name", "Центр"}});
    std::vector<std::string> names;
    std::vector<std::int64_t> centreIds;
    for (const RentalPoint& point : points->listLegacyRentalPoints()) {
        names.push_back(point.name);
        if (point.name == "Центр") centreIds.push_back(point.id);
        EXPECT_FALSE(point.external_id);
    }
    EXPECT_EQ(names, (std::vector<std::string>{"Заречье", "Центр", "Центр", "Юг"}));
    // Which of two points with the same name comes first is not part of the expectation, so their
    // ids are sorted before comparing.
    std::sort(centreIds.begin(), centreIds.end());
    EXPECT_EQ(centreIds, (std::vector<std::int64_t>{1, 4}));
}

TEST_F(LegacyDirectoryListsTest, StaffListsStopAtFiveHundredRows) {
    // One row over the limit. Equal points, names and usernames leave the id as the tie-breaker,
    // which makes the dropped row predictable.
    for (int i = 1; i <= 501; ++i) {
        seed("employees_cache", {{"id", i}, {"point_name", "Центр"}, {"name", "Мастер"}});
        seed("users_cache", {{"id", i}, {"username", "kassa"}});
    }
    for (const std::vector<std::int64_t>& ids : {employeeIds(), userIds()}) {
        // Must be an ASSERT: front() and back() on an empty vector are undefined.
        ASSERT_EQ(ids.size(), 500u);
        EXPECT_EQ(ids.front(), 1);
        EXPECT_EQ(ids.back(), 500);  // the last by id is left out
    }
    for (int i = 1; i <= 501; ++i) seed("points", {{"id", i}, {"name", "Точка"}});
    EXPECT_EQ(points->listLegacyRentalPoints().size(), 501u);  // no limit
}

TEST_F(LegacyDirectoryListsTest, ARejectedRowFailsTheWholeList) {
    seed("employees_cache", {{"id", 1}, {"name", "Анна"}});
    // Row 1 is readable, but the word in point_id makes the call throw instead of returning a
    // shorter list.
    seed("employees_cache", {{"id", 2}, {"name", "Борис"}, {"point_id", "Центр"}});
    EXPECT_THROW(staff->listLegacyEmployees(), RowValueTypeError);
    seed("users_cache", {{"id", 1}, {"username", "anna"}});
    seed("users_cache", {{"id", 2}, {"username", "boris"}, {"employee_id", "два"}});
    EXPECT_THROW(staff->listLegacyUsers(), RowValueTypeError);
}

}  // namespace
}  // namespace nurv::testing

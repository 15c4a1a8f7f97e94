/*
 * Checks how a rental point is found from typed id text and from a repair record, where the second
 * lookup also narrows the result to the points the signed-in user may use. The fixture builds one
 * scope of four points, an employee login and a list of accessible ids. Each test works on a fresh
 * copy of it, so the change of role in the last test does not reach the others.
 */
#include "shell/state/repair_point_lookup.h"

#include "cache/records/employee_record.h"
#include "cache/store/rental_point.h"

#include <gtest/gtest.h>

namespace nurv {
namespace {

class RepairPointLookupTest : public ::testing::Test {
protected:
    RepairPointLookupTest() {
        scope.backend = BackendKind::next;
        // Point 3 has no text id, so nothing in accessiblePointIds can name it: it is the known
        // point outside the employee's scope.
        scope.points = {{1, "Главная", std::string("p-1")},
                        {2, "Парк", std::string("p-2")},
                        {3, "Вокзал", std::nullopt},
                        {12, "Набережная", std::string("p-12")}};
        LoginRecord login;
        login.id = 5;
        login.role = "employee";
        scope.login = login;
        scope.accessiblePointIds = {"p-1", "p-2", "p-12"};
    }
    PointScopeState<RentalPoint, EmployeeRecord> scope;
};

TEST_F(RepairPointLookupTest, FindsThePointByTrimmedIdText) {
    struct Case {
        std::string idText;
        std::optional<std::int64_t> expected;
    };
    // " 12 " is trimmed and finds 12; "7" is a number without a point, and a point's name is not
    // accepted as an id.
    const std::vector<Case> cases = {
        {"2", 2},
        {" 12 ", 12},
        {"1", 1},
        {"", std::nullopt},
        {"   ", std::nullopt},
        {"7", std::nullopt},
        {"Парк", std::nullopt},
    };
    for (const Case& c : cases) {
        const auto found = findRentalPointByIdText(scope.points, c.idText);
        EXPECT_EQ(found ? std::optional<std::int64_t>(found->id) : std::nullopt, c.expected) << c.idText;
    }
}

TEST_F(RepairPointLookupTest, RepairPointIsNarrowedToTheUsersPoints) {
    struct Case {
        std::optional<std::int64_t> pointId;
        std::string pointName;
        std::optional<std::int64_t> expected;
    };
    const std::vector<Case> cases = {
        {12, "Главная", 12},  // the id decides, not a stale name
        {2, "Парк", 2},
        {3, "Вокзал", std::nullopt},  // outside the user's scope
        {std::nullopt, "Парк", std::nullopt},
        {99, "Главная", std::nullopt},  // unknown id: no point, even with a known name
    };
    for (const Case& c : cases) {
        RepairRecord repair;
        repair.point_id = c.pointId;
        repair.point_name = c.pointName;
        const auto found = findRepairAccessiblePoint(scope, repair);
        EXPECT_EQ(found ? std::optional<std::int64_t>(found->id) : std::nullopt, c.expected) << c.pointName;
    }
}

TEST_F(RepairPointLookupTest, AllPointsUserKeepsAnyKnownPoint) {
    scope.login->role = "admin";
    scope.device = {true, true, "p-1", "5"};
    RepairRecord repair;
    // The same point gives an employee nothing in the table above.
    repair.point_id = 3;
    const auto found = findRepairAccessiblePoint(scope, repair);
    ASSERT_TRUE(found.has_value());
    EXPECT_EQ(found->id, 3);
}

}  // namespace
}  // namespace nurv

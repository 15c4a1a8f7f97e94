/*
 * Checks how a given point is matched to one the user may access, and how a user with all points
 * skips that matching. The fixture holds three points with only the first two in scope, and the
 * tests vary the given point or the user's role.
 */
#include "shell/state/accessible_point_lookup.h"

#include "cache/records/employee_record.h"
#include "cache/store/rental_point.h"

#include <gtest/gtest.h>

namespace nurv {
namespace {

class AccessiblePointLookupTest : public ::testing::Test {
protected:
    AccessiblePointLookupTest() {
        state.backend = BackendKind::next;
        state.points = {
            {1, "Главная", std::string("p-1")}, {2, "Парк", std::string("p-2")}, {3, "Вокзал", std::nullopt}};
        LoginRecord login;
        login.id = 5;
        login.role = "employee";
        state.login = login;
        // The scope lists external ids. The third point has none, so it can't be in scope even
        // though its id and name are known.
        state.accessiblePointIds = {"p-1", "p-2"};
    }
    PointScopeState<RentalPoint, EmployeeRecord> state;
};

TEST_F(AccessiblePointLookupTest, MatchesByExternalIdThenIdThenName) {
    struct Case {
        RentalPoint given;
        std::optional<std::int64_t> expected;
    };
    // In the first row the external id, once trimmed, gives point 2 although id 9 and the name
    // match nothing. An empty or missing external id falls back to the id, and the name is
    // compared without outer spaces or case. An empty name matches no point.
    const std::vector<Case> cases = {
        {{9, "Другое", std::string(" p-2 ")}, 2},
        {{1, "", std::string("")}, 1},
        {{1, "", std::nullopt}, 1},
        {{7, "  парк ", std::nullopt}, 2},
        {{3, "Вокзал", std::nullopt}, std::nullopt},  // not in the scope
        {{8, "", std::nullopt}, std::nullopt},
    };
    for (const Case& c : cases) {
        const auto found = findAccessiblePointMatching(state, c.given);
        EXPECT_EQ(found ? std::optional<std::int64_t>(found->id) : std::nullopt, c.expected) << c.given.name;
    }
}

TEST_F(AccessiblePointLookupTest, AllPointsUserGetsThePointAsGiven) {
    state.login->role = "admin";
    state.device = {true, true, "p-1", "5"};
    // This point is not among the state's points, so getting 42 back shows that the given point
    // itself was returned and not looked up.
    const RentalPoint unknown{42, "Новая", std::string("p-42")};
    const auto found = findAccessiblePointMatching(state, unknown);
    ASSERT_TRUE(found.has_value());
    EXPECT_EQ(found->id, 42);
}

}  // namespace
}  // namespace nurv

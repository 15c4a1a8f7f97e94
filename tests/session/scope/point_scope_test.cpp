#include "session/scope/point_scope.h"
#include "session/scope/point_scope_refresh.h"

#include "session_store_fixture.h"

#include <gtest/gtest.h>

namespace nurv {
namespace {

// Shaped like the entity cache's point and employee records.
struct Point {
    std::int64_t id = 0;
    std::string name;
    std::optional<std::string> external_id;
};
struct Employee {
    std::int64_t id = 0;
    std::optional<std::int64_t> point_id;
    std::string point_name;
    std::vector<std::string> point_external_ids;
    bool point_ids_given = false;
    std::optional<std::string> local_ref;
};
using State = PointScopeState<Point, Employee>;

std::vector<std::int64_t> ids(const std::vector<Point>& points) {
    std::vector<std::int64_t> out;
    for (const Point& p : points) out.push_back(p.id);
    return out;
}
std::optional<std::int64_t> idOf(const std::optional<Point>& point) {
    if (!point) return std::nullopt;
    return point->id;
}

class PointScopeTest : public ::testing::Test {
protected:
    PointScopeTest() {
        state.points = {{1, "Набережная", std::string("AAAA-1")},
                        {2, "Парк", std::string("bbbb-2")},
                        {3, "Вокзал", std::nullopt},
                        {4, "Центр", std::string("cccc-3")}};
        signIn("employee");
    }
    void signIn(std::string role, std::optional<std::int64_t> employeeId = std::nullopt) {
        LoginRecord login;
        login.id = 9;
        login.role = std::move(role);
        login.employeeId = employeeId;
        state.login = login;
    }
    void bindDevice(bool scopeAll, std::string point = "") { state.device = {true, scopeAll, std::move(point), "u1"}; }

    State state;
};

TEST_F(PointScopeTest, AllPointsOnlyForAdministratorsOfAnAllPointsDevice) {
    struct Case {
        BackendKind backend;
        const char* role;
        bool bound, scopeAll, all;
    } const cases[] = {
        {BackendKind::legacy, "Администратор", false, false, true},
        {BackendKind::legacy, "employee", true, true, false},
        {BackendKind::next, "administrator", true, true, true},
        {BackendKind::next, "admin", true, false, false},
        {BackendKind::next, "admin", false, true, false},
        {BackendKind::next, "employee", true, true, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.role) + " " + enumText(c.backend));
        state.backend = c.backend;
        signIn(c.role);
        state.device = {c.bound, c.scopeAll, "", ""};
        EXPECT_EQ(userHasAllPointsAccess(state), c.all);
        EXPECT_EQ(isPointInUserScope(state, std::nullopt), c.all);
    }
    state.login.reset();
    state.backend = BackendKind::legacy;
    EXPECT_FALSE(userHasAllPointsAccess(state));
}

TEST_F(PointScopeTest, NextBackendScopeComesFromAccessibleIds) {
    signIn("admin");
    bindDevice(true);
    state.selectedPoint.reset();
    EXPECT_EQ(ids(pointsInUserScope(state)), (std::vector<std::int64_t>{1, 2, 3, 4}));
    EXPECT_FALSE(currentScopedPoint(state).has_value());  // all points

    // Nothing known: empty scope, no point, even for an administrator.
    state.device = {};
    EXPECT_TRUE(pointsInUserScope(state).empty());
    EXPECT_FALSE(currentScopedPoint(state).has_value());

    state.accessiblePointIds = {"aaaa-1", "cccc-3"};
    EXPECT_EQ(ids(pointsInUserScope(state)), (std::vector<std::int64_t>{1, 4}));
    EXPECT_EQ(idOf(currentScopedPoint(state)), 1);
    state.selectedPoint = state.points[3];
    EXPECT_EQ(idOf(currentScopedPoint(state)), 4);
    state.selectedPoint = state.points[1];  // outside the scope
    EXPECT_EQ(idOf(currentScopedPoint(state)), 1);
    EXPECT_FALSE(isPointInUserScope(state, state.points[1]));
}

TEST_F(PointScopeTest, LegacyScopeOfAnEmployee) {
    state.backend = BackendKind::legacy;
    state.employees = {{7, std::nullopt, "Парк; вокзал / Набережная", {}, false, std::nullopt},
                       {8, 4, "Нигде", {}, false, std::nullopt},
                       {10, std::nullopt, "Склад", {}, false, std::nullopt}};
    // No whole-name match: the first listed point whose name is one of the parts.
    signIn("employee", 7);
    EXPECT_EQ(ids(pointsInUserScope(state)), (std::vector<std::int64_t>{1}));
    signIn("employee", 8);
    EXPECT_EQ(ids(pointsInUserScope(state)), (std::vector<std::int64_t>{4}));
    signIn("employee", 10);
    EXPECT_TRUE(pointsInUserScope(state).empty());
    signIn("employee", 99);  // bound employee not loaded
    EXPECT_TRUE(pointsInUserScope(state).empty());
    EXPECT_FALSE(currentScopedPoint(state).has_value());

    signIn("employee");
    EXPECT_EQ(ids(pointsInUserScope(state)), (std::vector<std::int64_t>{1}));
    state.selectedPoint = Point{0, " ЦЕНТР ", std::nullopt};
    EXPECT_EQ(ids(pointsInUserScope(state)), (std::vector<std::int64_t>{4}));
    ASSERT_TRUE(currentScopedPoint(state).has_value());
    EXPECT_EQ(currentScopedPoint(state)->name, " ЦЕНТР ");  // the selection itself

    // A selection outside the employee's point gives the employee's point.
    signIn("employee", 8);
    state.selectedPoint = state.points[1];
    EXPECT_EQ(idOf(currentScopedPoint(state)), 4);
}

TEST_F(PointScopeTest, EmployeeFoundBySessionReferenceWithoutFallback) {
    state.employees = {{7, 1, "", {}, false, std::string("E-ABC")}, {8, 2, "", {}, false, std::nullopt}};
    signIn("employee", 8);
    state.sessionEmployeeText = " e-abc ";
    ASSERT_NE(findEmployeeForCurrentUser(state), nullptr);
    EXPECT_EQ(findEmployeeForCurrentUser(state)->id, 7);
    state.sessionEmployeeText = "e-unknown";
    EXPECT_EQ(findEmployeeForCurrentUser(state), nullptr);
    state.sessionEmployeeText.clear();
    EXPECT_EQ(findEmployeeForCurrentUser(state)->id, 8);

    EXPECT_FALSE(employeeIdOfAdministrator(state).has_value());
    signIn("admin", 8);
    EXPECT_EQ(employeeIdOfAdministrator(state), 8);
    signIn("administrator", 8);
    EXPECT_FALSE(employeeIdOfAdministrator(state).has_value());
}

TEST(PointMatchesSelection, ExternalIdsCountLetterCase) {
    const Point a{1, "Парк", std::string(" X-1 ")};
    struct Case {
        Point b;
        bool matches;
    } const cases[] = {
        {{2, "Другая", std::string("X-1")}, true}, {{2, "Другая", std::string("x-1")}, false},
        {{1, "Другая", std::string("x-1")}, true}, {{2, " парк ", std::nullopt}, true},
        {{2, "", std::string(" ")}, false},
    };
    for (const Case& c : cases) EXPECT_EQ(pointMatchesSelection(a, c.b), c.matches) << c.b.name;
    EXPECT_FALSE(sameNormalisedName(" ", " "));
}

TEST(PointIdentityKey, ExternalIdEvenWhenEmpty) {
    EXPECT_EQ(pointIdentityKey(std::optional<Point>(Point{1, " Парк ", std::nullopt})), "парк");
    EXPECT_EQ(pointIdentityKey(std::optional<Point>(Point{1, "Парк", std::string(" AB ")})), "ab");
    EXPECT_EQ(pointIdentityKey(std::optional<Point>(Point{1, "Парк", std::string("")})), "");
    EXPECT_EQ(pointIdentityKey(std::optional<Point>()), "");
}

TEST_F(PointScopeTest, RecordPoints) {
    state.backend = BackendKind::legacy;
    state.employees = {{8, 4, "", {}, false, std::nullopt}};
    signIn("employee", 8);
    EXPECT_EQ(idOf(findRecordRentalPoint(state, 2, "")), 2);
    EXPECT_EQ(idOf(findRecordRentalPoint(state, 77, " вокзал ")), 3);
    EXPECT_FALSE(findRentalPointByName(state, "  ").has_value());
    // A record of a point outside the scope falls back to the scoped point.
    EXPECT_EQ(idOf(recordRentalPointOrDefault(state, 2, "")), 4);
    EXPECT_EQ(idOf(resolvePointOrScoped(state, 4, "")), 4);
    EXPECT_EQ(idOf(recordRentalPointOrDefault(state, std::nullopt, "нет такой")), 4);
}

TEST(ComputeAccessiblePointIds, SourcesInOrder) {
    const std::vector<std::string> server = {" SRV-1 ", "", "srv-2"};
    struct Case {
        const char* name;
        bool several;
        const char* own;
        std::vector<std::string> employeeIds;
        std::vector<std::string> serverIds;
        bool found;
        const char* device;
        std::set<std::string> expected;
    } const cases[] = {
        {"several points", true, "own-1", {"P-1", " p-1", "", "p-2"}, server, true, "dev", {"p-1", "p-2"}},
        {"several, none listed", true, "own-1", {}, server, true, "dev", {}},
        {"own point", false, " OWN-1 ", {"p-1"}, server, true, "dev", {"own-1"}},
        {"own point without id", false, " ", {}, server, true, "dev", {"srv-1", "srv-2"}},
        {"no employee", false, "own-1", {"p-1"}, server, false, "dev", {"srv-1", "srv-2"}},
        {"device only", false, "", {}, {" "}, true, " DEV-9 ", {"dev-9"}},
        {"nothing", false, "", {}, {}, false, " ", {}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(computeAccessiblePointIds(c.device, c.several, c.own, c.employeeIds, c.serverIds, c.found),
                  c.expected)
            << c.name;
}

TEST(SplitPointNames, RunsOfSeparators) {
    EXPECT_EQ(splitPointNames(" Парк;;/ Вокзал ,, ,Центр/"), (std::vector<std::string>{"Парк", "Вокзал", "Центр"}));
    EXPECT_TRUE(splitPointNames(" ; / ").empty());
}

class ScopedUserAccessRefreshTest : public testing::SessionStoreTest {
protected:
    void SetUp() override {
        SessionStoreTest::SetUp();
        state.points = {{1, "Набережная", std::string("SRV-1")},
                        {2, "Парк", std::string("p-2")},
                        {3, "Вокзал", std::string("dev-p")}};
        LoginRecord login;
        login.role = "admin";
        state.login = login;
        rows = {Json{{"user_id", " u1 "}, {"point_id", " SRV-1 "}}, Json{{"user_id", "u2"}, {"point_id", "p-2"}},
                Json{{"user_id", "u1"}, {"point_id", "  "}}, Json{{"user_id", 5}, {"point_id", "p-2"}}};
    }
    void signIn(const std::string& id = "u1") { save("", tokens("1"), user(id, "anna")); }
    void registerDevice(const std::string& owner, bool scopeAll = false) {
        DeviceSession device;
        device.deviceId = "d";
        device.deviceKey = "k";
        device.pointId = " DEV-P ";
        device.scopeAll = scopeAll;
        device.ownerUserId = owner;
        store->writeDeviceSession(device);
    }
    void refresh() {
        CachedPayloadReader reader = [this](std::string_view type) {
            readTypes.emplace_back(type);
            return rows;
        };
        SyncDeviceStateHooks hooks;
        hooks.rememberSyncDeviceState = [this](const DeviceSession& d) {
            ++remembered;
            state.device = {true, d.scopeAll, trimText(d.pointId), normalizedKey(d.ownerUserId)};
        };
        hooks.forgetSyncDeviceState = [this] {
            ++forgotten;
            state.device = {};
            state.accessiblePointIds.clear();
        };
        testing::runTask(refreshScopedUserAccess(&state, store.get(), reader, hooks));
    }

    State state;
    std::vector<Json> rows;
    std::vector<std::string> readTypes;
    int remembered = 0;
    int forgotten = 0;
};

TEST_F(ScopedUserAccessRefreshTest, LegacyBackendIsLeftAlone) {
    state.backend = BackendKind::legacy;
    state.accessiblePointIds = {"x"};
    signIn();
    registerDevice("u1");
    refresh();
    EXPECT_EQ(remembered + forgotten, 0);
    EXPECT_TRUE(readTypes.empty());
    EXPECT_EQ(state.accessiblePointIds, (std::set<std::string>{"x"}));
}

TEST_F(ScopedUserAccessRefreshTest, DeviceOfTheUserAndTheServerRows) {
    signIn();
    registerDevice(" u1 ");
    refresh();
    EXPECT_EQ(remembered, 1);
    EXPECT_EQ(readTypes, (std::vector<std::string>{"user_accessible_points"}));
    EXPECT_EQ(state.device.devicePointId, "DEV-P");
    EXPECT_EQ(state.accessiblePointIds, (std::set<std::string>{"srv-1"}));
    EXPECT_EQ(ids(pointsInUserScope(state)), (std::vector<std::int64_t>{1}));

    // Without server rows the device's own point is the scope.
    rows.clear();
    refresh();
    EXPECT_EQ(state.accessiblePointIds, (std::set<std::string>{"dev-p"}));
    EXPECT_EQ(ids(pointsInUserScope(state)), (std::vector<std::int64_t>{3}));

    registerDevice("u1", true);
    refresh();
    EXPECT_TRUE(userHasAllPointsAccess(state));
}

TEST_F(ScopedUserAccessRefreshTest, DeviceOfAnotherUserIsForgotten) {
    signIn();
    registerDevice("u2", true);
    state.employees = {{4, 3, "", {" P-2 ", "srv-1", ""}, true, std::nullopt}};
    state.login->employeeId = 4;
    refresh();
    EXPECT_EQ(forgotten, 1);
    EXPECT_EQ(remembered, 0);
    EXPECT_FALSE(userHasAllPointsAccess(state));
    // The employee's own list wins over its own point and the server rows.
    EXPECT_EQ(state.accessiblePointIds, (std::set<std::string>{"p-2", "srv-1"}));
    EXPECT_EQ(ids(pointsInUserScope(state)), (std::vector<std::int64_t>{1, 2}));

    state.employees = {{4, 3, "", {}, false, std::nullopt}};
    refresh();
    EXPECT_EQ(state.accessiblePointIds, (std::set<std::string>{"dev-p"}));
}

TEST_F(ScopedUserAccessRefreshTest, NoSessionReadsNoRowsAndClearsTheScope) {
    registerDevice("u1", true);
    state.accessiblePointIds = {"srv-1"};
    refresh();
    EXPECT_TRUE(readTypes.empty());
    EXPECT_EQ(forgotten, 1);
    EXPECT_TRUE(state.accessiblePointIds.empty());
    EXPECT_FALSE(currentScopedPoint(state).has_value());
}

}  // namespace
}  // namespace nurv

// The shell's requests of protected actions and the checks of its views,
// read from the signed-in user, the workspace's points and the records.

#include "shell/frame/protected_action_requests.h"

#include "core/base/errors.h"
#include "rules/shadow/candidate_rules.h"
#include "rules/snapshot/rule_snapshot_document.h"
#include "shell/state/app_shell_state.h"
#include "support/async_test.h"
#include "support/fake_clock.h"

#include <gtest/gtest.h>

#include "rules/rule_snapshot_fixture.h"

namespace nurv {
namespace {

// A cashier signed in at a workspace with two points, of which only the southern one is both
// selected and accessible. The mixed case of the role and the blanks around the northern id are
// there to be normalised by the code under test.
struct ProtectedRequestFixture {
    testing::FakeClock clock;
    AppShellState shell{clock};

    ProtectedRequestFixture() {
        LoginRecord login;
        login.id = 4;
        login.login = "olga";
        login.role = "Cashier";
        // Rights set to false must not appear in a request: of these, rental gives "rental.access"
        // and "rental.edit", and repair gives "repair.access" alone.
        login.permissions =
            R"({"repair":{"access":true,"create":false},"rental":{"access":true,"create":false,"edit":true}})";
        shell.session.loginRecord = login;
        shell.points = {{1, "Север", " p-north "}, {2, "Юг", "p-south"}};
        // A copy, not a reference: a later change to points does not reach it, so a test that
        // edits a point has to assign the selected point again.
        shell.selectedPoint = shell.points[1];
        shell.session.accessiblePointIds = {"p-south"};
        shell.session.deviceRegistered = true;
    }
};

RentalRecord protectedRental(const std::string& status, const std::string& point) {
    RentalRecord rental;
    rental.status = status;
    rental.point_name = point;
    rental.created_at = "2026-03-01T10:15:00Z";
    return rental;
}

TEST(ProtectedActionRequestsTest, AChangeTakesTheRentalsCommonStatusAndPoint) {
    ProtectedRequestFixture f;
    // The two records differ only in case and blanks, so they count as having one status and one
    // point: "Active" and "active" give "active", " север" and "Север" give the northern point.
    const std::vector<RentalRecord> two = {protectedRental("Active", " север"), protectedRental("active", "Север")};
    const ProtectedActionRequest request = buildProtectedActionRequest(f.shell, ProtectedAction::rentalClose,
                                                                       std::nullopt, std::nullopt, std::nullopt, two);
    EXPECT_EQ(request.action, "rental.close");
    EXPECT_EQ(request.role, "cashier");
    EXPECT_EQ(request.status, "active");
    // The northern point is not among the accessible ones, yet a change request still names it; a
    // view request, tested further down, drops such a point.
    EXPECT_EQ(request.point_id, "p-north");
    EXPECT_EQ(request.permissions, (std::vector<std::string>{"rental.access", "rental.edit"}));
    // The time comes from the records, not from the clock.
    EXPECT_EQ(request.time, *Instant::parseIso8601("2026-03-01T10:15:00Z"));

    // Different statuses: the first rental's own; no common point: its own.
    const std::vector<RentalRecord> mixed = {protectedRental("overdue", "Юг"), protectedRental("active", "Север")};
    const ProtectedActionRequest own = buildProtectedActionRequest(f.shell, ProtectedAction::rentalEdit, std::nullopt,
                                                                   std::nullopt, std::nullopt, mixed);
    EXPECT_EQ(own.status, "overdue");
    EXPECT_EQ(own.point_id, "p-south");
}

TEST(ProtectedActionRequestsTest, SixtyFiveRentalsGiveNoCommonValuesAndTheSelectedPoint) {
    ProtectedRequestFixture f;
    // All sixty-five rentals share the northern point, yet the request below gets the selected
    // southern one: with this many records no common value is looked for. The status then falls
    // back to that of the first rental, which is why only that one is changed.
    std::vector<RentalRecord> many(65, protectedRental("active", "Север"));
    many.front().status = "overdue";
    const ProtectedActionRequest request = buildProtectedActionRequest(f.shell, ProtectedAction::rentalClose,
                                                                       std::nullopt, std::nullopt, std::nullopt, many);
    EXPECT_EQ(request.status, "overdue");
    EXPECT_EQ(request.point_id, "p-south");

    // Without any record: "active" for a creation and the selected point;
    // a repair creation is "open" with the repair rights only.
    const ProtectedActionRequest created = buildProtectedActionRequest(f.shell, ProtectedAction::rentalCreate);
    EXPECT_EQ(created.status, "active");
    // With no record to take a time from, the clock's current time is used.
    EXPECT_EQ(created.time, f.clock.now());
    // The login may edit rentals, but a creation does not list that right, and the create right is
    // false, so access alone remains. Closing a rental, by contrast, lists the edit right too.
    EXPECT_EQ(created.permissions, (std::vector<std::string>{"rental.access"}));
    const ProtectedActionRequest repair = buildProtectedActionRequest(f.shell, ProtectedAction::repairCreate);
    EXPECT_EQ(repair.status, "open");
    EXPECT_EQ(repair.permissions, (std::vector<std::string>{"repair.access"}));
}

TEST(ProtectedActionRequestsTest, ARentalViewChecksTheRightAndThePointScope) {
    ProtectedRequestFixture f;
    // The right and the point scope are judged separately: this user may view rentals, but not at
    // this point.
    const ProtectedViewChecks outside = rentalViewChecks(f.shell, protectedRental("active", "Север"));
    EXPECT_TRUE(outside.mayView);
    EXPECT_FALSE(outside.pointInScope);
    const ProtectedActionRequest request = outside.request();
    EXPECT_EQ(request.action, "rental.view");
    // The request is still built when the scope check fails, only without a point.
    EXPECT_FALSE(request.point_id);
    EXPECT_EQ(request.permissions, (std::vector<std::string>{"rental.access"}));

    const ProtectedViewChecks inside = rentalViewChecks(f.shell, protectedRental("active", "юг"));
    EXPECT_TRUE(inside.pointInScope);
    EXPECT_EQ(inside.request().point_id, "p-south");

    // A role beyond the bounds fails the request, not the checks.
    f.shell.session.loginRecord->role = std::string(257, 'r');
    EXPECT_THROW(rentalViewChecks(f.shell, protectedRental("active", "юг")).request(), ArgumentError);

    RepairRecord repair;
    repair.point_id = 2;
    repair.point_name = "Юг";
    repair.status = "in_work";
    // Repair access is now false while rental access stays true. The rental right must not leak
    // into the repair view, so its request ends up with no permissions, although the point is in
    // scope.
    f.shell.session.loginRecord->permissions = R"({"rental":{"access":true},"repair":{"access":false}})";
    // Undoes the 257-character role set above, which would otherwise make the request below throw
    // as well.
    f.shell.session.loginRecord->role = "cashier";
    const ProtectedViewChecks repairView = repairViewChecks(f.shell, repair);
    EXPECT_FALSE(repairView.mayView);
    EXPECT_TRUE(repairView.pointInScope);
    EXPECT_TRUE(repairView.request().permissions.empty());
}

// The rule runtime holding one rule that lets employees close a rental,
// loaded an hour before the evaluation.
class EmployeeCloseRules : public HeldRuleSnapshotSource {
public:
    EmployeeCloseRules() {
        Json payload = testing::sampleSnapshotPayload();
        // Replaces whatever rules the sample payload brings, so that this single allow rule alone
        // decides the outcome.
        payload["rules"] = Json::array({testing::sampleRulePayload("rental.close.allow", "allow")});
        loaded_.snapshot = parseRuleSnapshotPayload(payload);
        loaded_.content_sha256 = std::string(64, 'c');
        loaded_.loaded_at = testing::ruleTime("2025-03-01T10:00:00Z");
    }
    bool disposed() const override { return false; }
    // Points into this object, so the source must outlive each evaluation that uses the snapshot.
    const LoadedRuleSnapshot* heldRuleSnapshot() const override { return &loaded_; }
    // 3,600,000,000 microseconds are 3,600 seconds, that is one hour since loading.
    std::optional<std::int64_t> heldSnapshotElapsedMicros() const override { return 3'600'000'000LL; }
    // Does nothing, so the snapshot stays held for the whole test even if an evaluation asks to
    // drop it.
    void invalidateRuleSnapshot() override {}

private:
    LoadedRuleSnapshot loaded_;
};

// A cashier's account has the role "user": the rules see an employee, and
// where they agree with the legacy decision the comparison is a match.
TEST(ProtectedActionRequestsTest, ACashiersChangeIsComparedUnderTheEmployeeRules) {
    ProtectedRequestFixture f;
    f.shell.session.loginRecord->role = "user";
    // The rules know points by their UUIDs.
    const std::string south = "55555555-5555-4555-8555-555555555555";
    f.shell.points[1].external_id = south;
    // Copied again after the id was changed, since the selected point would otherwise keep
    // "p-south".
    f.shell.selectedPoint = f.shell.points[1];
    f.shell.session.accessiblePointIds = {south};
    EmployeeCloseRules rules;
    std::vector<Json> sunk;
    // The guard takes two callables: one evaluates the rules for a request, the other receives the
    // finished observation. Both refer to locals declared above it, so rules and sunk outlive the
    // guard.
    ProtectedActionGuard guard{
        [&rules](const ProtectedActionRequest& request) { return evaluateCandidateRules(rules, request); },
        [&sunk](const Json& observation) { sunk.push_back(observation); }};
    const RentalRecord rental = protectedRental("active", "Юг");
    AppShellState* shell = &f.shell;
    // Builds a new request on each call and reads the shell at that moment. The rental is captured
    // by value and the shell by pointer, so the shell has to stay alive while the builder is in
    // use.
    ProtectedActionGuard::RequestBuilder request = [shell, rental] {
        return buildProtectedActionRequest(*shell, ProtectedAction::rentalClose, std::nullopt, rental);
    };
    EXPECT_EQ(request().role, "employee");
    EXPECT_EQ(request().point_id, south);
    testing::runTask(runAuditedAction<int>(&guard, ProtectedAction::rentalClose, request,
                                           [](ProtectedActionAppliedMarker* marker) -> QCoro::Task<int> {
                                               // The action reports through the marker that its
                                               // change has been applied, and does so before it
                                               // returns its result.
                                               markProtectedActionApplied(marker);
                                               co_return 1;
                                           }));
    // The two direct calls of the builder above record nothing; only the audited run produces an
    // observation, and exactly one.
    ASSERT_EQ(sunk.size(), 1u);
    EXPECT_EQ(sunk[0].at("classification"), "match") << sunk[0].dump();
    EXPECT_EQ(sunk[0].at("candidate_outcome"), "allow");
}

}  // namespace
}  // namespace nurv

/*
 * Checks that a rental snapshot is accepted only under the runtime binding whose scope it carries.
 * giveBindingScope fills a snapshot so that it agrees with the binding, a case then moves
 * something away from that state, and scopeRefusal turns the resulting exception into its code.
 * The same five scope changes serve both snapshot types. Only the context check also weighs
 * shift_required against the role and the observation against the binding's trusted time.
 */
#include "rentals/operations/authority/rental_snapshot_scope.h"
#include "core/errors/errors_pilot.h"
#include "runtime_binding_fixture.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

namespace nurv {
namespace {

using testing::bindingFixtureSettings;
using testing::readBindingFixture;
using testing::rehashBindingParts;

ClientPilotRuntimeBinding scopeBindingWithRole(const std::string& role) {
    ClientPilotRuntimeBindingFields fields = readBindingFixture().fields();
    fields.firstBootstrap.role = role;
    fields.finalBootstrap.role = role;
    fields.grant.role = role;
    // Must follow the three role changes, as it works on the fields as they then stand, and
    // precede make, which takes the result.
    rehashBindingParts(fields);
    return ClientPilotRuntimeBinding::make(fields, bindingFixtureSettings());
}

// A template because the inventory and context snapshots are separate types that share these field
// names.
template <typename Snapshot>
void giveBindingScope(Snapshot& snapshot, const ClientPilotRuntimeBinding& binding) {
    const ClientPilotBootstrap& scope = binding.fields().finalBootstrap;
    snapshot.organization_id = scope.organizationId;
    snapshot.point_id = scope.pointId;
    snapshot.user_id = scope.userId;
    snapshot.device_id = scope.deviceId;
    snapshot.user_authorization_epoch = scope.userAuthorizationEpoch;
    // Exactly the trusted time is the latest observation the context check accepts, so an offset
    // of one microsecond is enough to fail it.
    snapshot.observed_at = binding.fields().trustedServerTimeHighWater;
}

std::string scopeRefusal(const std::function<void()>& check) {
    try {
        check();
    } catch (const NurvV3SnapshotCacheException& error) {
        // Only this exception type becomes a code; any other escapes and fails the test.
        return error.code();
    }
    return "passed";
}

// Each of the scope's fields changed on its own.
const std::vector<
    std::pair<const char*, std::function<void(std::string&, std::string&, std::string&, std::string&, std::int64_t&)>>>&
scopeChanges() {
    // Static because a reference to it is returned. The changes take the bare fields and not a
    // snapshot, so one list fits both types. Writing 'a' alters an id only if it starts with
    // something else, which the binding fixture has to provide.
    static const std::vector<std::pair<
        const char*, std::function<void(std::string&, std::string&, std::string&, std::string&, std::int64_t&)>>>
        changes = {
            {"organization",
             [](std::string& o, std::string&, std::string&, std::string&, std::int64_t&) { o[0] = 'a'; }},
            {"point", [](std::string&, std::string& p, std::string&, std::string&, std::int64_t&) { p[0] = 'a'; }},
            {"user", [](std::string&, std::string&, std::string& u, std::string&, std::int64_t&) { u[0] = 'a'; }},
            {"device", [](std::string&, std::string&, std::string&, std::string& d, std::int64_t&) { d[0] = 'a'; }},
            {"epoch", [](std::string&, std::string&, std::string&, std::string&, std::int64_t& e) { e += 1; }},
        };
    return changes;
}

TEST(RentalSnapshotScopeTest, AnInventorySnapshotMustBeOfTheBindingsScope) {
    const ClientPilotRuntimeBinding binding = readBindingFixture();
    RentalInventorySnapshot snapshot;
    giveBindingScope(snapshot, binding);
    // This must pass first, or the refusals below would say nothing about the changed field.
    EXPECT_EQ(scopeRefusal([&] { checkInventorySnapshotScope(snapshot, binding); }), "passed");
    // The inventory does not compare its observation with the trusted time.
    RentalInventorySnapshot later = snapshot;
    later.observed_at = later.observed_at + std::chrono::hours(1);
    EXPECT_EQ(scopeRefusal([&] { checkInventorySnapshotScope(later, binding); }), "passed");
    for (const auto& [name, change] : scopeChanges()) {
        // A fresh copy each time keeps the changes from adding up.
        RentalInventorySnapshot other = snapshot;
        // Four of the arguments are strings, so a swapped order would still compile and test the
        // wrong field under a case's name.
        change(other.organization_id, other.point_id, other.user_id, other.device_id, other.user_authorization_epoch);
        EXPECT_EQ(scopeRefusal([&] { checkInventorySnapshotScope(other, binding); }),
                  "inventory_snapshot_scope_mismatch")
            << name;
    }
}

TEST(RentalSnapshotScopeTest, AContextSnapshotMustAlsoRequireAShiftByRoleAndNotBeFromTheFuture) {
    const ClientPilotRuntimeBinding admin = readBindingFixture();
    // The admin rows below rest on the fixture's role, so the test stops here if that role
    // differs.
    ASSERT_EQ(admin.fields().finalBootstrap.role, "admin");
    const ClientPilotRuntimeBinding superAdmin = scopeBindingWithRole("super_admin");
    struct Case {
        const char* name;
        // Points at admin or superAdmin above, which both outlive the table.
        const ClientPilotRuntimeBinding* binding;
        bool shiftRequired;
        std::chrono::microseconds observedAfterTrusted;
        std::string outcome;
    };
    // The flag has to equal what the role calls for, in both directions: admin passes only with
    // true, super_admin only with false.
    const std::vector<Case> cases = {
        {"admin, shift required", &admin, true, std::chrono::microseconds(0), "passed"},
        {"admin, no shift required", &admin, false, std::chrono::microseconds(0),
         "rental_context_snapshot_scope_mismatch"},
        {"super admin, no shift required", &superAdmin, false, std::chrono::microseconds(0), "passed"},
        {"super admin, shift required", &superAdmin, true, std::chrono::microseconds(0),
         "rental_context_snapshot_scope_mismatch"},
        {"observed a microsecond before", &admin, true, std::chrono::microseconds(-1), "passed"},
        {"observed a microsecond after", &admin, true, std::chrono::microseconds(1),
         "rental_context_snapshot_scope_mismatch"},
    };
    for (const Case& c : cases) {
        RentalContextSnapshot snapshot;
        giveBindingScope(snapshot, *c.binding);
        snapshot.shift_required = c.shiftRequired;
        // Relies on giveBindingScope having just set the trusted time: an offset of -1 or 0
        // passes, 1 is refused.
        snapshot.observed_at = snapshot.observed_at + c.observedAfterTrusted;
        EXPECT_EQ(scopeRefusal([&] { checkRentalContextSnapshotScope(snapshot, *c.binding); }), c.outcome) << c.name;
    }
    for (const auto& [name, change] : scopeChanges()) {
        RentalContextSnapshot other;
        giveBindingScope(other, admin);
        change(other.organization_id, other.point_id, other.user_id, other.device_id, other.user_authorization_epoch);
        EXPECT_EQ(scopeRefusal([&] { checkRentalContextSnapshotScope(other, admin); }),
                  "rental_context_snapshot_scope_mismatch")
            << name;
    }
}

}  // namespace
}  // namespace nurv

/*
 * Checks what a runtime binding allows at a given moment, from its server time mark, its seal and
 * its grant. Each case edits the fields of one fixture binding, has the hashes recomputed and
 * builds a new binding, which is then given to the intake or the cash adjudication check. The
 * intake result feeds the second rule: adjudication depends on the intake state as well as on the
 * role.
 */
#include "commands/host/runtime/runtime_binding_access.h"

#include "binding/runtime_binding_fixture.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <functional>
#include <string>
#include <vector>

namespace nurv {
namespace {

using namespace std::chrono_literals;

// The edit comes first, because the hashes must be computed over the edited fields before make
// receives them.
ClientPilotRuntimeBinding accessBinding(const std::function<void(ClientPilotRuntimeBindingFields&)>& edit) {
    ClientPilotRuntimeBindingFields fields = testing::readBindingFixture("v1_active").fields();
    edit(fields);
    testing::rehashBindingParts(fields);
    return ClientPilotRuntimeBinding::make(fields, testing::bindingFixtureSettings());
}

// The fixture's trusted time moved to `at` (relative to its deadline or its
// grant's accept_until).
void accessTrustedAt(ClientPilotRuntimeBindingFields& f, bool fromDeadline, Duration offset) {
    f.trustedServerTimeHighWater = (fromDeadline ? f.offlineIntakeDeadline : f.grant.acceptUntil) + offset;
}

// The role is written in both bootstraps and the grant so that the three agree. The kind is
// removed first whether or not the fixture has it, so the flag alone decides if it is present and
// it appears at most once. Sorting restores the order that push_back may break.
void accessSuperAdmin(ClientPilotRuntimeBindingFields& f, bool adjudicationKind) {
    f.firstBootstrap.role = "super_admin";
    f.finalBootstrap.role = "super_admin";
    f.grant.role = "super_admin";
    std::vector<std::string>& kinds = f.grant.allowedCommandKinds;
    kinds.erase(std::remove(kinds.begin(), kinds.end(), "rental.cash_payout_adjudicate.v3"), kinds.end());
    if (adjudicationKind) {
        kinds.push_back("rental.cash_payout_adjudicate.v3");
        std::sort(kinds.begin(), kinds.end());
    }
}

TEST(RuntimeBindingAccessTest, IntakeStandsByTheTrustedTimeAndTheSeal) {
    struct Case {
        std::string label;
        bool fromDeadline;
        Duration offset;
        bool invalidated;
        OfflineGrantIntakeState intake;
    };
    // The limits belong to the later state: valid ends exactly at the deadline and drainOnly
    // exactly at accept_until. An invalidated seal blocks the intake even an hour before the
    // deadline.
    const std::vector<Case> cases = {
        {"a millisecond before the deadline", true, -1ms, false, OfflineGrantIntakeState::valid},
        {"at the deadline", true, 0ms, false, OfflineGrantIntakeState::drainOnly},
        {"a millisecond before accept_until", false, -1ms, false, OfflineGrantIntakeState::drainOnly},
        {"at accept_until", false, 0ms, false, OfflineGrantIntakeState::blocked},
        {"invalidated before the deadline", true, -1h, true, OfflineGrantIntakeState::blocked},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        const ClientPilotRuntimeBinding binding = accessBinding([&](ClientPilotRuntimeBindingFields& f) {
            accessTrustedAt(f, c.fromDeadline, c.offset);
            if (c.invalidated) {
                f.sealState = "invalidated";
                f.invalidationCode = "read_clock_invalid";
            }
        });
        EXPECT_EQ(runtimeBindingIntakeState(binding), c.intake);
    }
}

TEST(RuntimeBindingAccessTest, CashAdjudicationNeedsASuperAdministratorAndDrainsOnlyWithItsKind) {
    struct Case {
        std::string label;
        bool superAdmin;
        bool adjudicationKind;
        bool fromDeadline;
        Duration offset;
        bool invalidated;
        bool allowed;
    };
    // With a valid intake the role is enough; an hour past the deadline the grant must also list
    // the adjudication kind. At accept_until or with an invalidated seal the kind no longer helps.
    // For the administrator row the kind flag has no effect, because accessSuperAdmin is not run
    // and the fixture's own role and kinds stay.
    const std::vector<Case> cases = {
        {"super admin, valid intake", true, false, true, -1h, false, true},
        {"super admin draining with the kind", true, true, true, 1h, false, true},
        {"super admin draining without the kind", true, false, true, 1h, false, false},
        {"super admin blocked", true, true, false, 0ms, false, false},
        {"super admin invalidated", true, true, true, -1h, true, false},
        {"administrator, valid intake", false, true, true, -1h, false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        const ClientPilotRuntimeBinding binding = accessBinding([&](ClientPilotRuntimeBindingFields& f) {
            if (c.superAdmin) accessSuperAdmin(f, c.adjudicationKind);
            accessTrustedAt(f, c.fromDeadline, c.offset);
            if (c.invalidated) {
                f.sealState = "invalidated";
                f.invalidationCode = "read_clock_invalid";
            }
        });
        EXPECT_EQ(runtimeBindingAllowsCashAdjudication(binding), c.allowed);
    }
}

}  // namespace
}  // namespace nurv

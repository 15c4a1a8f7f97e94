/*
 * Checks that a cash observation guard notices when the host's state departs from the one it was
 * built on, and that the uptime reader passes its source's value through. The guard gets a
 * callback that returns a copy of the host state, so the tests change the local state between two
 * calls of check.
 */
#include "commands/host/pilot_guards.h"
#include "core/base/errors.h"
#include "core/errors/errors_pilot.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

namespace nurv {
namespace {

// Folds both results into one string: the code of the access exception, or "current" when check
// returns. Other exception types pass through and fail the test.
std::string guardOutcome(const CashObservationAuthorityGuard& guard) {
    try {
        guard.check();
    } catch (const NurvV3CashObservationAccessException& error) {
        return error.code();
    }
    return "current";
}

TEST(PilotGuardsTest, AnObservationStaysAuthorisedOnlyWhileTheHostIsAsItBegan) {
    struct Case {
        const char* name;
        std::function<void(HostAuthorityState&)> change;
        std::string outcome;
    };
    const std::vector<Case> cases = {
        {"unchanged", [](HostAuthorityState&) {}, "current"},
        {"disposed", [](HostAuthorityState& s) { s.disposed = true; }, "cash_observation_authority_changed"},
        {"new session", [](HostAuthorityState& s) { ++s.sessionEpoch; }, "cash_observation_authority_changed"},
        {"new lifecycle", [](HostAuthorityState& s) { ++s.lifecycleGeneration; }, "cash_observation_authority_changed"},
    };
    for (const Case& c : cases) {
        HostAuthorityState host{false, 4, 9};
        const CashObservationAuthorityGuard guard([&host] { return host; });
        // Checked once before the change, so a later refusal can only come from the change.
        EXPECT_EQ(guardOutcome(guard), "current") << c.name;
        c.change(host);
        EXPECT_EQ(guardOutcome(guard), c.outcome) << c.name;
    }
    // A host already disposed when the guard is built is refused although nothing changes
    // afterwards.
    HostAuthorityState disposed{true, 1, 1};
    EXPECT_EQ(guardOutcome(CashObservationAuthorityGuard([&disposed] { return disposed; })),
              "cash_observation_authority_changed");
    // An empty callback is refused with the same code as a changed host.
    EXPECT_EQ(guardOutcome(CashObservationAuthorityGuard({})), "cash_observation_authority_changed");
}

TEST(PilotGuardsTest, TheUptimeIsTheSourcesAnswer) {
    EXPECT_EQ(readHostUptime([] { return std::int64_t{123456}; }), 123456);
    EXPECT_THROW(readHostUptime({}), ArgumentError);
}

}  // namespace
}  // namespace nurv

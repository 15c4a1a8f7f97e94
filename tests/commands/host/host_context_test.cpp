#include "commands/host/host_context.h"

#include "host_fixtures.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

namespace nurv {
namespace {

using testing::hostValidContext;
using HostContextUnderTest = ClientPilotHostContext;

std::string hostContextTestOutcome(const std::function<void()>& run) {
    try {
        run();
    } catch (const ClientPilotHostContextError& error) {
        return error.code();
    }
    return "passes";
}

std::string hostContextTestCheck(const HostContextUnderTest& context) {
    return hostContextTestOutcome([&] { checkHostContext(context); });
}

// The valid context of a device that serves every point, signed in at its own point.
HostContextUnderTest hostContextTestScopeAll() {
    HostContextUnderTest context = hostValidContext();
    context.deviceScopeAll = true;
    context.selectedPointId = testing::kHostPointId;
    return context;
}

TEST(ClientPilotHostContextTest, EachCheckRefusesOneChangeOfTheValidContext) {
    struct Case {
        const char* name;
        HostContextUnderTest (*base)();
        std::function<void(HostContextUnderTest&)> change;
        std::string expected;
    };
    const std::vector<Case> cases = {
        {"valid single point", hostValidContext, [](HostContextUnderTest&) {}, "passes"},
        {"valid scope all", hostContextTestScopeAll, [](HostContextUnderTest&) {}, "passes"},
        {"single point, its own point selected", hostValidContext,
         [](HostContextUnderTest& c) { c.selectedPointId = testing::kHostPointId; }, "passes"},
        {"generation 0", hostValidContext, [](HostContextUnderTest& c) { c.contextGeneration = 0; }, "passes"},
        {"every role", hostValidContext, [](HostContextUnderTest& c) { c.role = "super_admin"; }, "passes"},
        {"inactive user", hostValidContext, [](HostContextUnderTest& c) { c.userActive = false; }, "userInactive"},
        {"negative generation", hostValidContext, [](HostContextUnderTest& c) { c.contextGeneration = -1; },
         "contextGenerationInvalid"},
        {"upper-case user id", hostValidContext,
         [](HostContextUnderTest& c) {
             c.userId = "6A1D2C3B-4E5F-4A7B-9C8D-0E1F2A3B4C5D";
             c.deviceOwnerUserId = c.userId;
         },
         "contextIdentityInvalid"},
        {"device id of version 6", hostValidContext,
         [](HostContextUnderTest& c) { c.deviceId = "c4d5e6f7-0819-6a2b-ab3c-4d5e6f708192"; },
         "contextIdentityInvalid"},
        {"installation id without the RFC variant", hostValidContext,
         [](HostContextUnderTest& c) { c.installationId = "3f2b8c1e-9a4d-4f6b-cc2e-1d7a5b9e0c34"; },
         "contextIdentityInvalid"},
        {"empty device point", hostValidContext, [](HostContextUnderTest& c) { c.devicePointId.clear(); },
         "contextIdentityInvalid"},
        {"owner is another user", hostValidContext,
         [](HostContextUnderTest& c) { c.deviceOwnerUserId = testing::kHostOtherUserId; }, "deviceOwnerMismatch"},
        {"unknown role", hostValidContext, [](HostContextUnderTest& c) { c.role = "cashier"; },
         "canonicalRoleRequired"},
        {"role not canonical", hostValidContext, [](HostContextUnderTest& c) { c.role = "Manager"; },
         "canonicalRoleRequired"},
        {"empty device key", hostValidContext, [](HostContextUnderTest& c) { c.deviceKey.clear(); },
         "contextAssertionMissing"},
        {"device key with a trailing blank", hostValidContext, [](HostContextUnderTest& c) { c.deviceKey += " "; },
         "contextAssertionMissing"},
        {"device key with a leading no-break space", hostValidContext,
         [](HostContextUnderTest& c) { c.deviceKey = "\xC2\xA0" + c.deviceKey; }, "contextAssertionMissing"},
        {"upper-case permission digest", hostValidContext,
         [](HostContextUnderTest& c) { c.localPermissionSnapshotDigest = std::string(64, 'A'); },
         "contextAssertionMissing"},
        {"short permission digest", hostValidContext,
         [](HostContextUnderTest& c) { c.localPermissionSnapshotDigest.pop_back(); }, "contextAssertionMissing"},
        {"scope all without a selected point", hostContextTestScopeAll,
         [](HostContextUnderTest& c) { c.selectedPointId.reset(); }, "scopeAllConcretePointRequired"},
        {"scope all with a malformed point", hostContextTestScopeAll,
         [](HostContextUnderTest& c) { c.selectedPointId = "all"; }, "scopeAllConcretePointRequired"},
        {"scope all at another point", hostContextTestScopeAll,
         [](HostContextUnderTest& c) { c.selectedPointId = testing::kHostOtherPointId; },
         "scopeAllDeviceRebindRequired"},
        {"single point at another point", hostValidContext,
         [](HostContextUnderTest& c) { c.selectedPointId = testing::kHostOtherPointId; }, "devicePointMismatch"},
    };
    for (const Case& c : cases) {
        HostContextUnderTest context = c.base();
        c.change(context);
        EXPECT_EQ(hostContextTestCheck(context), c.expected) << c.name;
    }
}

TEST(ClientPilotHostContextTest, TheEarliestFailingCheckWins) {
    // Row k breaks checks k and every later one; the code of check k must win.
    const std::vector<std::function<void(HostContextUnderTest&)>> breaks = {
        [](HostContextUnderTest& c) { c.userActive = false; },
        [](HostContextUnderTest& c) { c.contextGeneration = -4; },
        [](HostContextUnderTest& c) { c.deviceId = "not-a-uuid"; },
        [](HostContextUnderTest& c) { c.deviceOwnerUserId = testing::kHostOtherUserId; },
        [](HostContextUnderTest& c) { c.role = "owner"; },
        [](HostContextUnderTest& c) { c.deviceKey = " key"; },
        [](HostContextUnderTest& c) { c.selectedPointId.reset(); },
        [](HostContextUnderTest& c) { c.selectedPointId = testing::kHostOtherPointId; },
    };
    const std::vector<std::string> codes = {"userInactive",
                                            "contextGenerationInvalid",
                                            "contextIdentityInvalid",
                                            "deviceOwnerMismatch",
                                            "canonicalRoleRequired",
                                            "contextAssertionMissing",
                                            "scopeAllConcretePointRequired",
                                            "scopeAllDeviceRebindRequired"};
    ASSERT_EQ(breaks.size(), codes.size());
    for (std::size_t first = 0; first < breaks.size(); ++first) {
        HostContextUnderTest context = hostContextTestScopeAll();
        // The missing point and the other point are alternatives: apply only the first that is due.
        for (std::size_t i = first; i < breaks.size(); ++i) {
            if (i == breaks.size() - 1 && first < breaks.size() - 1) break;
            breaks[i](context);
        }
        EXPECT_EQ(hostContextTestCheck(context), codes[first]) << "from check " << first;
    }
}

TEST(ClientPilotHostContextTest, SameContextComparesEveryCheckedField) {
    EXPECT_TRUE(sameHostContext(hostValidContext(), hostValidContext()));
    HostContextUnderTest stamped = hostValidContext();
    stamped.assertedAt = testing::hostAt("2026-07-18T09:30:00.000Z");
    EXPECT_TRUE(sameHostContext(hostValidContext(), stamped));

    const std::vector<std::function<void(HostContextUnderTest&)>> changes = {
        [](HostContextUnderTest& c) { c.contextGeneration += 1; },
        [](HostContextUnderTest& c) { c.userId = testing::kHostOtherUserId; },
        [](HostContextUnderTest& c) { c.deviceId = testing::kHostOtherUserId; },
        [](HostContextUnderTest& c) { c.deviceKey += "x"; },
        [](HostContextUnderTest& c) { c.deviceOwnerUserId = testing::kHostOtherUserId; },
        [](HostContextUnderTest& c) { c.installationId = testing::kHostOtherUserId; },
        [](HostContextUnderTest& c) { c.devicePointId = testing::kHostOtherPointId; },
        [](HostContextUnderTest& c) { c.deviceScopeAll = true; },
        [](HostContextUnderTest& c) { c.selectedPointId = testing::kHostPointId; },
        [](HostContextUnderTest& c) { c.role = "admin"; },
        [](HostContextUnderTest& c) { c.localPermissionSnapshotDigest = std::string(64, 'b'); },
        [](HostContextUnderTest& c) { c.userActive = false; },
    };
    for (std::size_t i = 0; i < changes.size(); ++i) {
        HostContextUnderTest changed = hostValidContext();
        changes[i](changed);
        EXPECT_FALSE(sameHostContext(hostValidContext(), changed)) << "field change " << i;
        EXPECT_FALSE(sameHostContext(changed, hostValidContext())) << "field change " << i;
    }
}

// The marks of a binding sealed for the valid single-point context.
ClientPilotBindingContextMarks hostContextTestBinding() {
    ClientPilotBindingContextMarks binding;
    binding.userId = testing::kHostUserId;
    binding.deviceId = testing::kHostDeviceId;
    binding.pointId = testing::kHostPointId;
    binding.role = "manager";
    binding.deviceOwnerUserId = testing::kHostUserId;
    binding.deviceScopeAll = false;
    binding.installationId = testing::kHostInstallationId;
    binding.localPermissionSnapshotDigest = testing::kHostPermissionDigest;
    binding.deviceKeySha256 = testing::hostSha256sum(testing::kHostDeviceKey);
    return binding;
}

TEST(ClientPilotHostContextTest, ABindingFitsOnlyTheContextItWasSealedFor) {
    using Marks = ClientPilotBindingContextMarks;
    struct Case {
        const char* name;
        std::function<void(Marks&, HostContextUnderTest&)> change;
        bool fits;
    };
    const std::vector<Case> cases = {
        {"as sealed", [](Marks&, HostContextUnderTest&) {}, true},
        {"single point with its own point selected",
         [](Marks&, HostContextUnderTest& c) { c.selectedPointId = testing::kHostPointId; }, true},
        {"sealed for point A, device at point B",
         [](Marks&, HostContextUnderTest& c) { c.devicePointId = testing::kHostOtherPointId; }, false},
        {"scope all at the selected point",
         [](Marks& b, HostContextUnderTest& c) {
             b.deviceScopeAll = true;
             b.pointId = testing::kHostOtherPointId;
             c.deviceScopeAll = true;
             c.selectedPointId = testing::kHostOtherPointId;
         },
         true},
        {"scope all sealed for the device point, another point selected",
         [](Marks& b, HostContextUnderTest& c) {
             b.deviceScopeAll = true;
             c.deviceScopeAll = true;
             c.selectedPointId = testing::kHostOtherPointId;
         },
         false},
        {"scope all without a selected point, sealed for no point",
         [](Marks& b, HostContextUnderTest& c) {
             b.deviceScopeAll = true;
             b.pointId.clear();
             c.deviceScopeAll = true;
         },
         true},
        {"another user", [](Marks& b, HostContextUnderTest&) { b.userId = testing::kHostOtherUserId; }, false},
        {"another device", [](Marks& b, HostContextUnderTest&) { b.deviceId = testing::kHostOtherUserId; }, false},
        {"another role", [](Marks& b, HostContextUnderTest&) { b.role = "employee"; }, false},
        {"another owner", [](Marks& b, HostContextUnderTest&) { b.deviceOwnerUserId = testing::kHostOtherUserId; },
         false},
        {"the scope flag differs", [](Marks& b, HostContextUnderTest&) { b.deviceScopeAll = true; }, false},
        {"another installation", [](Marks& b, HostContextUnderTest&) { b.installationId = testing::kHostOtherUserId; },
         false},
        {"another permission snapshot",
         [](Marks& b, HostContextUnderTest&) { b.localPermissionSnapshotDigest = std::string(64, 'c'); }, false},
        {"another device key", [](Marks&, HostContextUnderTest& c) { c.deviceKey = "dk_live_other"; }, false},
    };
    for (const Case& c : cases) {
        Marks binding = hostContextTestBinding();
        HostContextUnderTest context = hostValidContext();
        c.change(binding, context);
        EXPECT_EQ(hostContextTestOutcome([&] { checkBindingMatchesContext(binding, context); }),
                  c.fits ? "passes" : "offlineBindingContextMismatch")
            << c.name;
    }
}

}  // namespace
}  // namespace nurv

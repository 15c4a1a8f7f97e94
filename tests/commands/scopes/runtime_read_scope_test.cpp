/*
 * Checks how a read scope is derived from a binding and how a protected local read guards itself
 * against a host that changes while the binding loads. The read asks for the host state through
 * one callback and for the binding through another, and the helpers let a test change the host
 * inside that load. Refusals are exceptions; scopesMutationCodeOf turns them into text, so one
 * comparison covers code and message. A read that passes its checks still ends in a refusal, with
 * the code for an unavailable read model, and the tests use that code as the sign of success.
 */
#include "commands/scopes/runtime_read_scope.h"

#include "binding/runtime_binding_fixture.h"
#include "commands/scopes/authority_digests.h"
#include "core/errors/errors_pilot.h"
#include "support/async_test.h"

#include <gtest/gtest.h>

#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace nurv {
namespace {

using testing::readBindingFixture;

// The host state that fits the fixture binding's grant.
RuntimeReadHostState scopesHostFor(const ClientPilotRuntimeBinding& binding) {
    RuntimeReadHostState host;
    // The two counters start at different values, so a check that compared the generation with the
    // epoch would fail even for a valid host.
    host.lifecycleGeneration = 4;
    host.contextEpoch = 9;
    host.status.organizationId = binding.fields().grant.organizationId;
    host.status.deviceId = binding.fields().grant.deviceId;
    return host;
}

// Captures the host as it stands, so the same host passes the check until something moves. An
// absent organization or device id is captured as an empty string.
RuntimeReadCapture scopesCaptureOf(const RuntimeReadHostState& host) {
    RuntimeReadCapture capture;
    capture.deviceId = host.status.deviceId.value_or("");
    capture.organizationId = host.status.organizationId.value_or("");
    capture.contextEpoch = host.contextEpoch;
    capture.lifecycleGeneration = host.lifecycleGeneration;
    return capture;
}

// Gives the binding after running `during` (a detach while the load waits).
QCoro::Task<std::optional<ClientPilotRuntimeBinding>> scopesLoadStep(std::optional<ClientPilotRuntimeBinding> binding,
                                                                     std::function<void()> during) {
    // Runs before the binding is handed back, so the change falls between the start of the read
    // and its later look at the host. An empty function is skipped. Both parameters are values
    // because the coroutine frame has to own them.
    if (during) during();
    co_return binding;
}

// Gives the code and the full text of a mutation exception, or "passed" when the action returns.
// An exception of another type is not caught and fails the test by itself.
std::string scopesMutationCodeOf(const std::function<void()>& action) {
    try {
        action();
    } catch (const NurvV3ClientPilotMutationException& error) {
        return error.code() + " | " + error.what();
    }
    return "passed";
}

// Shaped like a UUID, so the check refuses it for being a different id and not for being
// malformed.
const char* const kScopesOtherId = "7b2e3d4c-5f60-4b8c-8d9e-1f2a3b4c5d6e";

// The code appears twice because what() repeats it in parentheses after the type name, ahead of
// the message.
const std::string kScopesStale =
    "runtime_read_lifecycle_stale | NurvV3ClientPilotMutationException(runtime_read_lifecycle_stale): Runtime scope "
    "changed before the v3 local read completed.";

TEST(RuntimeReadScopeTest, TheScopeOfABindingIsItsIdentityAndBothDigests) {
    const ClientPilotRuntimeBinding binding = readBindingFixture("v2_active");
    // The lambda owns a copy of the binding and hands another to scopesLoadStep, so the task does
    // not depend on the test's local variable.
    const std::optional<RuntimeReadScope> scope =
        testing::runTask(readRuntimeReadScope([binding] { return scopesLoadStep(binding, {}); }));
    ASSERT_TRUE(scope.has_value());
    EXPECT_EQ(scope->deviceId, binding.fields().finalBootstrap.deviceId);
    EXPECT_EQ(scope->userId, binding.fields().finalBootstrap.userId);
    EXPECT_EQ(scope->pointId, binding.fields().finalBootstrap.pointId);
    EXPECT_EQ(scope->clientDirectoryAuthorityDigest, clientDirectoryAuthorityDigest(binding));
    EXPECT_EQ(scope->rentalHistoryNavigationScopeDigest, rentalHistoryNavigationScopeDigest(binding));
    // Compares the whole value, so the asynchronous path and the direct function have to agree in
    // fields not named above as well.
    EXPECT_EQ(*scope, runtimeReadScopeOf(binding));

    // A missing binding is an ordinary empty result here, while the protected reads further down
    // throw for it.
    EXPECT_FALSE(testing::runTask(readRuntimeReadScope([] { return scopesLoadStep(std::nullopt, {}); })));
}

// The capture stays fixed and each row moves one fact of the host, which ties a refusal to that
// fact. For the epoch, the capture holds 9 and the edited host 10.
TEST(RuntimeReadScopeTest, TheCheckFailsOnEachMovedFactOfTheHost) {
    const RuntimeReadHostState valid = scopesHostFor(readBindingFixture("v1_active"));
    const RuntimeReadCapture capture = scopesCaptureOf(valid);
    // Without this baseline the rows could all be refused for a reason unrelated to their edits.
    EXPECT_EQ(scopesMutationCodeOf([&] { ensureRuntimeReadScopeCurrent(valid, capture); }), "passed");

    const std::vector<std::pair<const char*, std::function<void(RuntimeReadHostState&)>>> cases = {
        {"disposed", [](RuntimeReadHostState& h) { h.disposed = true; }},
        {"generation", [](RuntimeReadHostState& h) { h.lifecycleGeneration += 1; }},
        {"epoch", [](RuntimeReadHostState& h) { h.contextEpoch += 1; }},
        {"organization", [](RuntimeReadHostState& h) { h.status.organizationId = kScopesOtherId; }},
        {"no organization", [](RuntimeReadHostState& h) { h.status.organizationId.reset(); }},
        {"device", [](RuntimeReadHostState& h) { h.status.deviceId = kScopesOtherId; }},
        {"no device", [](RuntimeReadHostState& h) { h.status.deviceId.reset(); }},
    };
    for (const auto& [what, edit] : cases) {
        // A new copy for each row, so that edits do not pile up.
        RuntimeReadHostState host = valid;
        edit(host);
        EXPECT_EQ(scopesMutationCodeOf([&] { ensureRuntimeReadScopeCurrent(host, capture); }), kScopesStale) << what;
    }
}

// The host is passed by pointer and copied anew each time the read asks for it, so a change made
// during the load is seen by the next look. Capturing the state by value would hide the detach.
std::string scopesProtectedReadOutcome(ProtectedLocalRead read, RuntimeReadHostState* host,
                                       std::optional<ClientPilotRuntimeBinding> binding,
                                       std::function<void()> duringLoad) {
    return scopesMutationCodeOf([&] {
        testing::runTask(runProtectedLocalRead(
            read, [host] { return *host; }, [binding, duringLoad] { return scopesLoadStep(binding, duringLoad); }));
    });
}

// The unavailable code can be reached only after the staleness and authority checks, so seeing it
// for each kind of read shows that those checks let the read through.
TEST(RuntimeReadScopeTest, AProtectedReadPassesItsChecksAndThenFindsNoReadModel) {
    const ClientPilotRuntimeBinding binding = readBindingFixture("v1_active");
    RuntimeReadHostState host = scopesHostFor(binding);
    for (const ProtectedLocalRead read : {ProtectedLocalRead::rentalReservations, ProtectedLocalRead::closeHistory,
                                          ProtectedLocalRead::payoutHistory}) {
        EXPECT_EQ(scopesProtectedReadOutcome(read, &host, binding, {}),
                  "runtime_read_unavailable | NurvV3ClientPilotMutationException(runtime_read_unavailable): NURV v3 "
                  "local read model is unavailable.");
    }
}

TEST(RuntimeReadScopeTest, ADetachWhileTheBindingLoadsMakesTheReadStale) {
    const ClientPilotRuntimeBinding binding = readBindingFixture("v1_active");
    RuntimeReadHostState host = scopesHostFor(binding);
    // Organization and device stay the same; only the epoch and generation move.
    const auto detach = [&host] {
        // The epoch goes from 9 to 10 and the generation from 4 to 5 while the binding loads. The
        // host's ids still match the grant, so the counters alone must make the read stale.
        host.contextEpoch += 1;
        host.lifecycleGeneration += 1;
    };
    EXPECT_EQ(scopesProtectedReadOutcome(ProtectedLocalRead::closeHistory, &host, binding, detach), kScopesStale);

    // This host does not move at all during the load; its device simply is not the binding's. The
    // same stale refusal shows that the ids are matched against the binding and not only against
    // the host's earlier state.
    RuntimeReadHostState otherDevice = scopesHostFor(binding);
    otherDevice.status.deviceId = kScopesOtherId;
    EXPECT_EQ(scopesProtectedReadOutcome(ProtectedLocalRead::payoutHistory, &otherDevice, binding, {}), kScopesStale);
}

// The host is valid and only the binding is missing. Each kind of read has its own code and text,
// so callers can tell which authority was absent.
TEST(RuntimeReadScopeTest, WithoutABindingEachReadRefusesWithItsAuthorityCode) {
    RuntimeReadHostState host = scopesHostFor(readBindingFixture("v1_active"));
    const std::vector<std::pair<ProtectedLocalRead, std::string>> cases = {
        {ProtectedLocalRead::rentalReservations,
         "rental_reservations_authority_unavailable | "
         "NurvV3ClientPilotMutationException(rental_reservations_authority_unavailable): Protected rental read "
         "authority is unavailable."},
        {ProtectedLocalRead::closeHistory,
         "rental_close_operations_authority_unavailable | "
         "NurvV3ClientPilotMutationException(rental_close_operations_authority_unavailable): Protected rental close "
         "history authority is unavailable."},
        {ProtectedLocalRead::payoutHistory,
         "cash_payout_history_authority_unavailable | "
         "NurvV3ClientPilotMutationException(cash_payout_history_authority_unavailable): Protected payout history "
         "authority is unavailable."},
    };
    for (const auto& [read, expected] : cases) {
        EXPECT_EQ(scopesProtectedReadOutcome(read, &host, std::nullopt, {}), expected);
    }
}

TEST(RuntimeReadScopeTest, OnlyASuperAdministratorOrRentalAccessMayRead) {
    // Copied by value, because the binding it is read from is a temporary that ends with this
    // statement.
    const OfflineActorGrant valid = readBindingFixture("v1_active").fields().grant;
    ASSERT_TRUE(grantAllowsProtectedRentalRead(valid));
    struct GrantCase {
        const char* what;
        std::function<void(OfflineActorGrant&)> edit;
        bool allowed;
    };
    // Access has to be the JSON boolean true: the string "true" is refused, and so is a missing
    // section. The role super_admin is enough on its own, even with the rental section erased.
    const std::vector<GrantCase> cases = {
        {"rental access off", [](OfflineActorGrant& g) { g.permissions["rental"]["access"] = false; }, false},
        {"rental access not a flag", [](OfflineActorGrant& g) { g.permissions["rental"]["access"] = "true"; }, false},
        {"no rental section", [](OfflineActorGrant& g) { g.permissions.erase("rental"); }, false},
        {"no rental access, super administrator",
         [](OfflineActorGrant& g) {
             g.permissions.erase("rental");
             g.role = "super_admin";
         },
         true},
        {"rental edit only",
         [](OfflineActorGrant& g) {
             // Replaces the whole section, so access is absent and not merely false; the right to
             // edit does not imply it.
             g.permissions["rental"] = {{"edit", true}};
         },
         false},
    };
    for (const GrantCase& row : cases) {
        OfflineActorGrant grant = valid;
        row.edit(grant);
        EXPECT_EQ(grantAllowsProtectedRentalRead(grant), row.allowed) << row.what;
    }
}

}  // namespace
}  // namespace nurv

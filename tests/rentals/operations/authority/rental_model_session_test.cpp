/*
 * Exercises a rental workspace session through its whole life: invalidation, the check before
 * model reads, the close, the pinning of its authority and the reads of reserved bikes.
 * ListenedSession builds a current session with three contexts and counts their notifications; a
 * test then changes one condition and calls the free functions on the session. Outcomes are
 * compared as text, "ok" standing for a call that raised nothing. Bindings arrive through a
 * SteppedProvider, and the authority has to be read once before reserved bikes can be asked for,
 * because that read sets the session's organization.
 */
#include "core/crypto/digests.h"
#include "core/errors/errors_pilot.h"
#include "rental_cache_files_fixture.h"
#include "rental_reservation_runtime_fixture.h"
#include "rentals/operations/authority/nurv_v3_rental_model_session.h"
#include "rentals/operations/authority/nurv_v3_rental_reservations.h"
#include "support/async_test.h"
#include "support/temp_dir.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <set>
#include <string>
#include <vector>

namespace nurv {
namespace {

using testing::runTask;
using testing::SteppedProvider;
using testing::steppedProvider;
const auto sessionOutcomeOf = testing::cacheOutcomeOf;

// The session gets this text and the binding gets its SHA-256 digest; the two must match for the
// authority to be accepted.
constexpr const char* kSessionDeviceKey = "device-key-of-this-installation";

// The fixture binding holding the digest of this installation's device key.
ClientPilotRuntimeBinding sessionBinding(const std::function<void(ClientPilotRuntimeBindingFields&)>& change = {}) {
    // A copy of the fixture's fields, so a change made for one case does not reach another.
    ClientPilotRuntimeBindingFields fields = testing::cacheBinding().fields();
    fields.deviceKeySha256 = sha256HexOfText(kSessionDeviceKey);
    // Runs after the device key digest is set and before the binding is made, so a case can
    // override any field. A change that touches the grant has to renew the grant's digest as well.
    if (change) change(fields);
    return ClientPilotRuntimeBinding::make(fields, testing::bindingFixtureSettings());
}

// A session whose generation matches the one it started with and whose contexts are all usable.
// The counters tell how often each context notified its listener.
struct ListenedSession {
    std::shared_ptr<RentalWorkspaceModelSession> session = std::make_shared<RentalWorkspaceModelSession>();
    // Read anew by the session's provider at each check; moving it away from startGeneration makes
    // the session stale.
    std::int64_t generation = 4;
    int inventoryCalls = 0;
    int rentalCalls = 0;
    int tariffCalls = 0;

    ListenedSession() {
        session->startGeneration = 4;
        session->generationProvider = [this] { return generation; };
        session->deviceKey = kSessionDeviceKey;
        // Accepts the intake of every binding, so a case that wants a refusal replaces this rule.
        session->cacheConfig.bindingRules = testing::validIntakeRules();
        session->inventoryContext = std::make_shared<InventoryContextNotifier>();
        session->rentalContext = std::make_shared<RentalContextNotifier>();
        session->tariffContext = std::make_shared<TariffContextNotifier>();
        session->inventoryContext->addListener([this] { ++inventoryCalls; });
        session->rentalContext->addListener([this] { ++rentalCalls; });
        session->tariffContext->addListener([this] { ++tariffCalls; });
    }
    // The provider and the listeners capture this object's address. A copy would share the session
    // while its counters stayed at zero, and its generation would have no effect. Declaring these
    // also leaves the type without a move.
    ListenedSession(const ListenedSession&) = delete;
    ListenedSession& operator=(const ListenedSession&) = delete;
};

TEST(RentalModelSessionTest, InvalidatingTwiceBlocksAndNotifiesEachContextOnce) {
    ListenedSession s;
    raiseRentalContextInvalidation(*s.session);
    raiseRentalContextInvalidation(*s.session);
    // The second call finds the session already invalidated and changes nothing: the generation,
    // each listener count and the context's version stand at 1 instead of 2.
    EXPECT_EQ(s.session->invalidationGeneration, 1);
    EXPECT_EQ(std::vector<int>({s.inventoryCalls, s.rentalCalls, s.tariffCalls}), std::vector<int>({1, 1, 1}));
    EXPECT_EQ(s.session->inventoryContext->status, InventoryContextStatus::blocked);
    EXPECT_EQ(s.session->tariffContext->status, TariffContextStatus::blocked);
    EXPECT_EQ(s.session->rentalContext->status, RentalContextStatus::blocked);
    EXPECT_EQ(s.session->rentalContext->reason, std::optional<std::string>("rental_context_changed"));
    EXPECT_EQ(s.session->rentalContext->version, 1);
}

TEST(RentalModelSessionTest, ADisposedRentalContextKeepsItsStatusWhenInvalidated) {
    ListenedSession s;
    // Set to something other than the initial status, so that a status left alone can be told from
    // one that was reset.
    s.session->rentalContext->status = RentalContextStatus::offline;
    disposeContextNotifier(*s.session->rentalContext);
    disposeContextNotifier(*s.session->tariffContext);
    raiseRentalContextInvalidation(*s.session);
    EXPECT_EQ(s.session->rentalContext->status, RentalContextStatus::offline);
    EXPECT_EQ(s.session->rentalContext->reason, std::nullopt);
    // Disposal moves the version from 0 to 1 and the invalidation from 1 to 2.
    EXPECT_EQ(s.session->rentalContext->version, 2);  // the version still moves
    EXPECT_EQ(s.session->tariffContext->status, TariffContextStatus::online);
    // Only the disposal counted here: a disposed tariff context ignores the invalidation
    // altogether, while the rental context still moves its version.
    EXPECT_EQ(s.session->tariffContext->version, 1);
    // Disposed contexts notify nobody, neither on disposal nor on the invalidation after it; the
    // inventory context was not disposed and notifies once.
    EXPECT_EQ(std::vector<int>({s.inventoryCalls, s.rentalCalls, s.tariffCalls}), std::vector<int>({1, 0, 0}));
}

TEST(RentalModelSessionTest, ModelReadsNeedACurrentSessionWithThreeUsableContexts) {
    struct Case {
        const char* name;
        std::function<void(ListenedSession&)> change;
        std::string outcome;
    };
    // Online and offline contexts both allow a model read; a blocked or absent one does not. In
    // the last case the contexts are blocked too, yet the outcome is workspace_invalidated, so the
    // session's own state is checked before its contexts.
    const std::vector<Case> cases = {
        {"all online", [](ListenedSession&) {}, "ok"},
        {"offline contexts",
         [](ListenedSession& s) {
             s.session->rentalContext->status = RentalContextStatus::offline;
             s.session->tariffContext->status = TariffContextStatus::offline;
         },
         "ok"},
        {"no tariff context", [](ListenedSession& s) { s.session->tariffContext.reset(); },
         "NurvV3RentalWorkspaceException(models_unavailable)"},
        {"rental context blocked",
         [](ListenedSession& s) { s.session->rentalContext->status = RentalContextStatus::blocked; },
         "NurvV3RentalWorkspaceException(models_unavailable)"},
        {"the shell's generation moved", [](ListenedSession& s) { s.generation = 5; },
         "NurvV3RentalWorkspaceException(workspace_invalidated)"},
        {"no generation provider", [](ListenedSession& s) { s.session->generationProvider = nullptr; },
         "NurvV3RentalWorkspaceException(workspace_invalidated)"},
        {"invalidated", [](ListenedSession& s) { raiseRentalContextInvalidation(*s.session); },
         "NurvV3RentalWorkspaceException(workspace_invalidated)"},
    };
    for (const Case& c : cases) {
        ListenedSession s;
        c.change(s);
        EXPECT_EQ(sessionOutcomeOf([&] { requireRentalContextsAvailable(*s.session); }), c.outcome) << c.name;
        // A stale session is invalidated by the check itself.
        EXPECT_EQ(s.session->invalidated, c.outcome.find("workspace_invalidated") != std::string::npos) << c.name;
    }
}

class RentalModelSessionCloseTest : public testing::TempDirTest {};

TEST_F(RentalModelSessionCloseTest, ClosingTwiceSharesOneCloseThatDisposesAndClosesOnce) {
    const ClientPilotRuntimeBinding binding = testing::cacheBinding();
    testing::RentalCacheFiles files{tempDir()};
    // Has to come before the caches are opened, since writing deletes each file with its journal
    // and builds it again.
    files.write(binding, testing::TariffScheduleSigner());
    std::vector<std::string> closed;
    RentalCacheDatabaseFactory factory;
    // Takes over the closing of each database, so it must call close() itself; the list keeps the
    // order and would show a database closed twice.
    factory.close = [&closed](SqliteDatabase& db) {
        closed.push_back(db.path().filename().string());
        db.close();
    };
    ListenedSession s;
    s.session->inventoryCache = openInventorySnapshotCache(factory, files.inventory(), nullptr, {});
    s.session->rentalContextCache = openRentalContextSnapshotCache(factory, files.rentalContext(), nullptr, {});
    s.session->tariffCache = openTariffScheduleCache(factory, files.tariffs(), nullptr, {}, {});
    // A model read still pending: the close waits for it.
    Completion<void> pendingRead;
    s.session->readChainTail = pendingRead;

    const Completion<void> first = closeRentalWorkspaceModelSession(s.session);
    const Completion<void> second = closeRentalWorkspaceModelSession(s.session);
    EXPECT_TRUE(first.sameAs(second));
    // The session counts as closed at once, but its databases stay open until the pending read has
    // ended, so that read does not lose its files midway.
    EXPECT_TRUE(s.session->closed);
    EXPECT_FALSE(first.isDone());
    EXPECT_TRUE(closed.empty());
    pendingRead.setValue();
    runTask(first.wait());
    // The reverse of the order in which they were opened above, each once although the close was
    // asked for twice.
    EXPECT_EQ(closed, (std::vector<std::string>{kRentalTariffCacheFileName, kRentalContextCacheFileName,
                                                kRentalInventoryCacheFileName}));
    // Blocked once by the invalidation, disposed once.
    EXPECT_EQ(s.session->inventoryContext->version, 2);
    EXPECT_TRUE(s.session->inventoryContext->disposed && s.session->rentalContext->disposed &&
                s.session->tariffContext->disposed);
    // The version moved twice but each listener was called once: the invalidation notifies, the
    // disposal does not.
    EXPECT_EQ(std::vector<int>({s.inventoryCalls, s.rentalCalls, s.tariffCalls}), std::vector<int>({1, 1, 1}));
    EXPECT_EQ(s.session->invalidationGeneration, 1);
    // A closed session answers as an invalidated one, not as one whose contexts are unavailable.
    EXPECT_EQ(sessionOutcomeOf([&] { requireRentalContextsAvailable(*s.session); }),
              "NurvV3RentalWorkspaceException(workspace_invalidated)");
}

TEST(RentalModelSessionCloseFailureTest, AFailedPendingReadStillClosesAndIsRaisedAtTheEnd) {
    ListenedSession s;
    Completion<void> failedRead;
    failedRead.setError(std::make_exception_ptr(StateError("read failed")));
    s.session->readChainTail = failedRead;
    // The session has no caches set here, so the close also has to work without them. The read's
    // error reaches whoever waits for the close.
    EXPECT_EQ(sessionOutcomeOf([&] { runTask(closeRentalWorkspaceModelSession(s.session).wait()); }), "read failed");
    // Shows that the error did not cut the close short.
    EXPECT_TRUE(s.session->tariffContext->disposed);
}

TEST(RentalModelSessionAuthorityTest, TheFirstAuthorityReadPinsTheSessionsAuthority) {
    const ClientPilotRuntimeBinding binding = sessionBinding();
    // Differs from the first binding in one character of the installation id: an 'a' becomes 'b'
    // and anything else becomes 'a', so the result is different whatever the fixture holds.
    const ClientPilotRuntimeBinding otherAuthority = sessionBinding(
        [](ClientPilotRuntimeBindingFields& f) { f.installationId[0] = f.installationId[0] == 'a' ? 'b' : 'a'; });
    const auto drainOnly = [](RentalWorkspaceModelSession& s) {
        s.cacheConfig.bindingRules.intakeState = [](const ClientPilotRuntimeBinding&) {
            return OfflineGrantIntakeState::drainOnly;
        };
    };
    // An empty second outcome means that no second read is made, because the first one is refused.
    struct Case {
        const char* name;
        std::vector<std::optional<ClientPilotRuntimeBinding>> answers;
        std::function<void(RentalWorkspaceModelSession&)> change;
        std::string first;
        std::string second;
    };
    // One answer is enough for two reads, as the provider repeats its last one: call 1 takes
    // answer min(1, 0) = 0. With two answers, call 1 takes the other authority.
    const std::vector<Case> cases = {
        {"the same binding twice", {binding}, nullptr, "ok", "ok"},
        {"another authority second",
         {binding, otherAuthority},
         nullptr,
         "ok",
         "NurvV3RentalWorkspaceException(authority_changed)"},
        {"no binding", {std::nullopt}, nullptr, "NurvV3RentalWorkspaceException(authority_unavailable)", ""},
        {"drain-only intake", {binding}, drainOnly, "NurvV3RentalWorkspaceException(authority_unavailable)", ""},
        {"another device key",
         {binding},
         [](RentalWorkspaceModelSession& s) { s.deviceKey = "another-key"; },
         "NurvV3RentalWorkspaceException(authority_unavailable)",
         ""},
        {"another device key, super administrator",
         {sessionBinding([](ClientPilotRuntimeBindingFields& f) {
             // The role is changed in both bootstraps and in the grant so that the three agree.
             // The case shows that this role is not excused from the device key check.
             f.firstBootstrap.role = f.finalBootstrap.role = f.grant.role = "super_admin";
             // Computed after the role is set, as the digest covers the grant and the fixture's
             // value would belong to the old role.
             f.grantMetadataSha256 = canonicalJsonSha256(encodeGrantMetadata(f.grant));
         })},
         [](RentalWorkspaceModelSession& s) { s.deviceKey = "another-key"; },
         "NurvV3RentalWorkspaceException(authority_unavailable)",
         ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ListenedSession s;
        SteppedProvider answers{c.answers, {}};
        s.session->bindingProvider = steppedProvider(&answers);
        // Applied after the constructor, so it can replace the intake rule or the device key set
        // there.
        if (c.change) c.change(*s.session);
        EXPECT_EQ(sessionOutcomeOf([&] { runTask(requireWorkspaceReadAuthority(s.session)); }), c.first);
        if (c.first == "ok") {
            // The first successful read stores the digest that later reads are compared with,
            // along with the organization.
            EXPECT_EQ(s.session->authorityDigest, clientDirectoryAuthorityDigest(binding));
            EXPECT_EQ(s.session->organizationId, binding.fields().finalBootstrap.organizationId);
            EXPECT_EQ(sessionOutcomeOf([&] { runTask(requireWorkspaceReadAuthority(s.session)); }), c.second);
        }
        // A refusal leaves the session invalidated.
        EXPECT_EQ(s.session->invalidated, c.first != "ok" || c.second != "ok");
    }
}

// A free coroutine taking the runtime by value: the copy lives in the coroutine's frame, whereas a
// coroutine lambda would reach its captures through the lambda object. The count goes up before
// the read, so a read that fails is counted too.
QCoro::Task<std::set<std::string>> readThroughRuntime(RentalReservationRuntime runtime, int* reads) {
    ++*reads;
    co_return co_await readReservedBikeIds(std::move(runtime));
}

TEST(RentalModelSessionReservationsTest, ReservedBikesAreReadForThePinnedOrganizationOnly) {
    const ClientPilotRuntimeBinding binding = sessionBinding();
    SteppedProvider answers{{binding}, {}};
    ListenedSession s;
    s.session->bindingProvider = steppedProvider(&answers);
    int reads = 0;
    const RentalReservationRuntime runtime = testing::reservationRuntime(&answers, binding);
    s.session->reservedBikeReader = [runtime, &reads] { return readThroughRuntime(runtime, &reads); };
    // Pins the organization; without this step even the right organization would be refused, as
    // the unread session below shows.
    runTask(requireWorkspaceReadAuthority(s.session));

    EXPECT_EQ(sessionOutcomeOf(
                  [&] { runTask(readWorkspaceReservedBikeIds(s.session, "00000000-0000-4000-8000-000000000999")); }),
              "NurvV3RentalWorkspaceException(reservation_scope_changed)");
    // The foreign organization is refused before the reader is called.
    EXPECT_EQ(reads, 0);
    // The pinned organization passes the scope check, so the error now comes from the runtime
    // behind the reader.
    EXPECT_EQ(sessionOutcomeOf([&] {
                  runTask(readWorkspaceReservedBikeIds(s.session, binding.fields().finalBootstrap.organizationId));
              }),
              "NurvV3ClientPilotMutationException(runtime_read_unavailable): NURV v3 local read model is unavailable.");
    EXPECT_EQ(reads, 1);
    // A session that never read its authority has no organization to read for.
    ListenedSession unread;
    // This session has no reader set either, and the scope refusal comes first.
    EXPECT_EQ(sessionOutcomeOf([&] {
                  runTask(readWorkspaceReservedBikeIds(unread.session, binding.fields().finalBootstrap.organizationId));
              }),
              "NurvV3RentalWorkspaceException(reservation_scope_changed)");
}

// The two outcomes differ in their code: without a binding the read stops at the authority, and
// with one it gets past that and finds no local read model.
TEST(RentalModelSessionReservationsTest, ThisClientsRunnerRefusesEveryReservationRead) {
    const ClientPilotRuntimeBinding binding = sessionBinding();
    struct Case {
        const char* name;
        // What the provider answers; the runtime is built with the same binding in both cases.
        std::optional<ClientPilotRuntimeBinding> loaded;
        std::string outcome;
    };
    const std::vector<Case> cases = {
        {"a binding that may read", binding,
         "NurvV3ClientPilotMutationException(runtime_read_unavailable): NURV v3 local read model is unavailable."},
        {"no binding", std::nullopt,
         "NurvV3ClientPilotMutationException(rental_reservations_authority_unavailable): Protected rental read "
         "authority is unavailable."},
    };
    for (const Case& c : cases) {
        SteppedProvider answers{{c.loaded}, {}};
        const RentalReservationRuntime runtime = testing::reservationRuntime(&answers, binding);
        EXPECT_EQ(sessionOutcomeOf([&] { runTask(readReservedBikeIds(runtime)); }), c.outcome) << c.name;
    }
}

}  // namespace
}  // namespace nurv

/*
 * Runs the pilot runtime host against a real pilot file and an in-memory credential store that
 * holds the anchor. A load passes through phases in order: host phase, context, anchor read,
 * binding read, validation, clock, seal, a context check after the seal, and permission. Each
 * refusal gives no binding and one log line, and the tests also compare what stayed in the file
 * and the anchor. Later tests cover the counters that detach and dispose move, the queues that
 * keep loads apart, and the context recheck.
 */
#include "commands/host/runtime/client_pilot_runtime_host.h"

#include "commands/database/pilot_value_protector.h"
#include "commands/host/runtime/credential_target_lock.h"
#include "commands/host/runtime/runtime_binding_access.h"
#include "core/base/errors.h"
#include "core/json/contract_timestamps.h"
#include "runtime_host_fixture.h"

#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace nurv {
namespace {

using namespace std::chrono_literals;
using testing::runTask;
using testing::runtimeHostBinding;
using testing::runtimeHostContextOf;
using testing::RuntimeHostTest;

// The denial tests compare whole log lines, so this prefix has to match the host's text exactly,
// including the trailing "reason=".
constexpr const char* kDenied = "nurv_v3:client_pilot protected_read_denied reason=";

// What a denied read may leave behind in the pilot file and the anchor.
enum class HostWrites {
    nothing,      // file and anchor as they were
    invalidated,  // anchor blocked, the binding stored invalidated with the code
    anchorOnly,   // the anchor rewritten, the file as it was
    copyOnly,     // the anchor as it was, the binding stored invalidated
};

// Reads through to the fixture's store and refuses every write.
class HostRefusingWrites final : public CredentialStore {
public:
    explicit HostRefusingWrites(std::shared_ptr<MemoryCredentialStore> inner) : inner_(std::move(inner)) {}
    std::optional<std::string> read(std::string_view target) override { return inner_->read(target); }
    // Throws a StateError, which the failure classifier names "other"; that is where the cause in
    // the log line of the refusing case comes from.
    void write(std::string_view, std::string_view) override { throw StateError("credential store is read-only"); }
    bool remove(std::string_view target) override { return inner_->remove(target); }

private:
    std::shared_ptr<MemoryCredentialStore> inner_;
};

// One way to be refused, with the expected log reason and traces. The arrange step is a function
// because the table is built before a fixture exists; it runs inside the test, on that test's own
// fixture.
struct HostDenialCase {
    std::string label;
    // Prepares the fixture and gives the host to read with.
    std::function<std::shared_ptr<ClientPilotRuntimeHost>(RuntimeHostTest&)> arrange;
    std::string logLine;
    HostWrites writes = HostWrites::nothing;
    // Read only by the invalidated and copyOnly checks, where it must equal the code stored with
    // the binding; it stays empty for the others.
    std::string invalidationCode;
    RuntimeBindingLoadOptions options{true, false};
    // What the pilot file holds afterwards when the case itself rewrote it.
    std::optional<ClientPilotRuntimeBinding> storedAfter;
};

std::shared_ptr<ClientPilotRuntimeHost> hostWithout(RuntimeHostTest& t,
                                                    const std::function<void(ClientPilotRuntimeHostInputs&)>& edit) {
    return t.makeHost(edit);
}

// Gives a binding that differs from the usual one only in its uptime mark. Even 1 ms is enough for
// an anchor made from it not to match the stored binding.
ClientPilotRuntimeBinding hostBindingWithUptime(std::int64_t extraMs) {
    return runtimeHostBinding(
        [extraMs](ClientPilotRuntimeBindingFields& f) { f.monotonicUptimeHighWaterMs += extraMs; });
}

// The rows follow the phases of a load, so an early row must leave everything that later phases
// would touch as it was. Lambdas that capture t by reference may do so because the fixture
// outlives the host's load in the test body.
std::vector<HostDenialCase> hostDenialCases() {
    return {
        {"no anchor store",
         [](RuntimeHostTest& t) { return hostWithout(t, [](auto& in) { in.anchorStore = nullptr; }); }, "phase"},
        {"no uptime clock", [](RuntimeHostTest& t) { return hostWithout(t, [](auto& in) { in.uptimeClock = {}; }); },
         "phase"},
        {"no boot-session source",
         [](RuntimeHostTest& t) { return hostWithout(t, [](auto& in) { in.bootSessionSource = nullptr; }); }, "phase"},
        {"no consent keyring",
         [](RuntimeHostTest& t) { return hostWithout(t, [](auto& in) { in.consentKeyring.reset(); }); }, "phase"},
        {"draining with blocked intake and no recovery",
         [](RuntimeHostTest& t) {
             // A drainOnly host takes new work only with a valid intake, and this reason opens no
             // recovery either, so the load stops in the first phase.
             auto host = t.makeHost();
             host->publishStatus(RuntimeHostTest::readyStatus(ClientPilotReadiness::drainOnly,
                                                              OfflineGrantIntakeState::blocked, "offlineRestart"));
             return host;
         },
         "phase"},
        {"disposed host",
         [](RuntimeHostTest& t) {
             auto host = t.makeHost();
             runTask(host->dispose());
             return host;
         },
         "phase"},
        {"provider yields no context",
         [](RuntimeHostTest& t) {
             // An absent context has a reason of its own, while the unusable context in the next
             // row is reported as an exception of the same phase.
             t.contextAnswer = [](int) { return std::optional<ClientPilotHostContext>(); };
             return t.makeHost();
         },
         "context"},
        {"inactive user",
         [](RuntimeHostTest& t) {
             // The context equals the binding's in everything but the active flag, so that flag
             // alone causes the refusal.
             t.contextAnswer = [&t](int) {
                 ClientPilotHostContext context = runtimeHostContextOf(t.binding);
                 context.userActive = false;
                 return std::optional<ClientPilotHostContext>(context);
             };
             return t.makeHost();
         },
         "exception_context cause=other"},
        {"cash review with a runtime opened for another context",
         [](RuntimeHostTest& t) {
             // The runtime was opened under generation 9 while the provider answers with the
             // binding's own context. A cash review must find both equal; the second option flag
             // asks for that path.
             auto host = t.makeHost();
             auto runtime = std::make_shared<ClientPilotAttachedRuntime>();
             runtime->context = runtimeHostContextOf(t.binding);
             runtime->context.contextGeneration = 9;
             host->attachRuntime(runtime);
             return host;
         },
         "cash_review_host_changed", HostWrites::nothing, "", RuntimeBindingLoadOptions{false, true}},
        {"no anchor",
         [](RuntimeHostTest& t) {
             t.credentials->remove(kSecureHighWaterTarget);
             return t.makeHost();
         },
         "missing_or_changed"},
        {"unreadable anchor",
         [](RuntimeHostTest& t) {
             // Text that is present but not a valid record is refused with the same reason as a
             // missing anchor.
             t.credentials->plant(kSecureHighWaterTarget, "{\"format\":\"x\"}");
             return t.makeHost();
         },
         "missing_or_changed"},
        {"anchor store fails",
         [](RuntimeHostTest& t) {
             // This text makes the store's read itself fail instead of yielding an unreadable
             // record, so the reason changes to exception_secure_read.
             t.credentials->plant(kSecureHighWaterTarget, std::string(3000, 'x'));
             return t.makeHost();
         },
         "exception_secure_read cause=other"},
        {"no stored binding",
         [](RuntimeHostTest& t) {
             t.openFile(t.file)->execute("DELETE FROM nurv_v3_meta WHERE key = 'client_pilot_runtime_binding'");
             return t.makeHost();
         },
         "missing_or_changed"},
        {"payout history without a binding",
         [](RuntimeHostTest& t) {
             // With a payout intent in the file, the missing binding is no longer plain absence as
             // in the row before but an error with its own code.
             t.openFile(t.file)->execute("DELETE FROM nurv_v3_meta WHERE key = 'client_pilot_runtime_binding'");
             t.insertIntent(RuntimeHostTest::intentRow(1));
             return t.makeHost();
         },
         "exception_binding_read cause=pilot_database:cash_payout_checkpoint_missing"},
        {"payout history the binding does not name",
         [](RuntimeHostTest& t) {
             // Here the binding is present but does not account for the intent row, so the code
             // says mismatch instead of missing.
             t.insertIntent(RuntimeHostTest::intentRow(1));
             return t.makeHost();
         },
         "exception_binding_read cause=pilot_database:cash_payout_checkpoint_mismatch"},
        {"binding stored by the other protector",
         [](RuntimeHostTest& t) {
             // Writes the same binding into the same file through another protector. The document
             // is intact, but the host's own protector cannot open it, and the load must not
             // replace or remove it.
             ClientPilotDatabaseOptions portable = t.optionsFor(t.file);
             portable.valueProtector = std::make_shared<PortableSecretProtector>(t.memoryProtector);
             ClientPilotDatabase holder(portable);
             RuntimeBindingStorageOptions options;
             options.settings = testing::bindingFixtureSettings();
             runTask(storeProtectedRuntimeBinding(&holder, encodeRuntimeBindingDocument(t.binding), std::nullopt,
                                                  t.binding.fields().grant.grantId,
                                                  t.binding.fields().grantMetadataSha256, options));
             return t.makeHost();
         },
         "exception_binding_read cause=pilot_database:runtime_binding_unprotectable"},
        {"binding of another client version",
         [](RuntimeHostTest& t) {
             // Fixture binding, stored row and anchor are changed together, so they agree with
             // each other and the client version is the only thing left to object to.
             t.binding = runtimeHostBinding([](ClientPilotRuntimeBindingFields& f) { f.clientVersion = "1.4.2+77"; });
             t.storeBinding(t.binding);
             t.writeFirstAnchor(t.binding);
             return t.makeHost();
         },
         "binding_mismatch"},
        {"blocked anchor",
         [](RuntimeHostTest& t) {
             // The marks are those of the stored binding, so the blocked state alone causes the
             // mismatch. A load must not lift that state by writing a new record.
             SecureHighWaterRecord record = activeHighWaterFromBinding(highWaterMarksOf(t.binding), 2);
             runTask(writeSecureHighWaterAnchor(t.slot.get(),
                                                makeBlockedSecureHighWaterRecord(record, "read_clock_invalid")));
             return t.makeHost();
         },
         "binding_mismatch"},
        {"anchor of another binding",
         [](RuntimeHostTest& t) {
             t.writeFirstAnchor(hostBindingWithUptime(1));
             return t.makeHost();
         },
         "binding_mismatch"},
        {"another consent key",
         [](RuntimeHostTest& t) {
             return hostWithout(t, [](auto& in) { in.consentKeyring = {{{"consent-2026.a", "another key"}}}; });
         },
         "binding_mismatch"},
        {"context of another device key",
         [](RuntimeHostTest& t) {
             // The context is well formed but belongs to another device, so it passes the context
             // phase and fails only when the binding is validated against it.
             t.contextAnswer = [&t](int) {
                 ClientPilotHostContext context = runtimeHostContextOf(t.binding);
                 context.deviceKey = "another-device-key";
                 return std::optional<ClientPilotHostContext>(context);
             };
             return t.makeHost();
         },
         "exception_binding_validate cause=other"},
        {"boot session changed",
         [](RuntimeHostTest& t) {
             // A known but different boot session is a clock failure, and the first kind in this
             // table that costs the binding: the anchor is blocked and the stored copy is marked
             // invalidated.
             auto boot = std::make_shared<RuntimeBootSessionSource>();
             boot->set("0a1b2c3d-4e5f-4a6b-8c7d-9e0f1a2b3c4d");
             return hostWithout(t, [boot](auto& in) { in.bootSessionSource = boot; });
         },
         "clock", HostWrites::invalidated, "read_clock_invalid"},
        {"wall clock set back beyond the tolerance",
         [](RuntimeHostTest& t) {
             // Ten minutes behind the binding's wall clock mark is more than the tolerance, with
             // the same lasting result as a changed boot session.
             t.clock.setNow(t.binding.fields().localWallTimeHighWater - 10min);
             return t.makeHost();
         },
         "clock", HostWrites::invalidated, "read_clock_invalid"},
        {"anchor write failing during the invalidation",
         [](RuntimeHostTest& t) {
             // The changed boot session starts the invalidation and the read-only store then makes
             // the anchor write fail. The stored copy must be invalidated all the same, so that
             // one of the two still refuses later loads; the reason becomes exception_clock
             // because the store's exception is what ends the phase.
             auto boot = std::make_shared<RuntimeBootSessionSource>();
             boot->set("0a1b2c3d-4e5f-4a6b-8c7d-9e0f1a2b3c4d");
             auto refusing = std::make_shared<CredentialVaultSlot>(kSecureHighWaterTarget,
                                                                   std::make_shared<HostRefusingWrites>(t.credentials));
             return hostWithout(t, [boot, refusing](auto& in) {
                 in.bootSessionSource = boot;
                 in.anchorStore = refusing;
             });
         },
         "exception_clock cause=other", HostWrites::copyOnly, "read_clock_invalid"},
        {"boot session not known yet",
         [](RuntimeHostTest& t) {
             // The source exists but was never given a session. Not knowing is different from a
             // change: the load is refused, but nothing is invalidated, so a later load can still
             // succeed.
             auto boot = std::make_shared<RuntimeBootSessionSource>();
             return hostWithout(t, [boot](auto& in) { in.bootSessionSource = boot; });
         },
         "exception_clock cause=other"},
        {"anchor rewritten between the secure read and the seal",
         [](RuntimeHostTest& t) {
             // The provider's second call is the re-check after the binding read.
             t.contextAnswer = [&t](int call) {
                 // Replaces the anchor with record version 5 after the load has read it. The seal
                 // compares before it writes and must refuse; the changed anchor comes from this
                 // line, not from the host.
                 if (call == 2) t.writeFirstAnchor(t.binding, 5);
                 return std::optional<ClientPilotHostContext>(runtimeHostContextOf(t.binding));
             };
             return t.makeHost();
         },
         "seal_cas", HostWrites::anchorOnly},
        {"binding rewritten between the read and the seal",
         [](RuntimeHostTest& t) {
             t.contextAnswer = [&t](int call) {
                 // Only the stored row is replaced here, yet the anchor is expected to change as
                 // well, which shows that the seal writes the anchor first and the file second.
                 // The file must keep the newcomer, with its uptime mark 5 ms higher, and not be
                 // overwritten by the load's copy.
                 if (call == 2) t.storeBinding(hostBindingWithUptime(5));
                 return std::optional<ClientPilotHostContext>(runtimeHostContextOf(t.binding));
             };
             return t.makeHost();
         },
         "exception_seal cause=pilot_database:runtime_binding_changed", HostWrites::anchorOnly, "",
         RuntimeBindingLoadOptions{true, false}, hostBindingWithUptime(5)},
        {"context changed after the seal",
         [](RuntimeHostTest& t) {
             t.contextAnswer = [&t](int call) {
                 ClientPilotHostContext context = runtimeHostContextOf(t.binding);
                 // Calls one and two see the original generation, so the seal goes through; the
                 // third call is the check after it. The binding is already sealed by then, so
                 // refusing is not enough and both places are invalidated.
                 if (call >= 3) context.contextGeneration = 2;
                 return std::optional<ClientPilotHostContext>(context);
             };
             return t.makeHost();
         },
         "context_after_seal", HostWrites::invalidated, "read_context_changed_after_seal"},
    };
}

class RuntimeHostDenialTest : public RuntimeHostTest, public ::testing::WithParamInterface<HostDenialCase> {};

TEST_P(RuntimeHostDenialTest, EachReasonIsDeniedWithItsLogLine) {
    const HostDenialCase& c = GetParam();
    // The snapshots below must come after this step, otherwise the rows that delete or plant
    // something would look as if the load had written it.
    std::shared_ptr<ClientPilotRuntimeHost> host = c.arrange(*this);
    const std::vector<std::string> rowBefore = metaRow();
    const std::optional<std::string> anchorBefore = anchorText();
    // Taken only where it is compared, in the invalidated branch.
    const std::optional<ClientPilotRuntimeBinding> storedBefore =
        c.writes == HostWrites::invalidated ? storedBinding() : std::optional<ClientPilotRuntimeBinding>();

    EXPECT_EQ(runTask(host->loadRuntimeBindingWithOptions(c.options)), std::nullopt);
    // Comparing the whole list also proves that the refusal is logged once and nothing else is.
    EXPECT_EQ(log, std::vector<std::string>{kDenied + c.logLine});

    switch (c.writes) {
        case HostWrites::nothing:
            EXPECT_EQ(metaRow(), rowBefore);
            EXPECT_EQ(anchorText(), anchorBefore);
            break;
        case HostWrites::anchorOnly:
            // Set when the case itself replaced the binding during the load; the row text before
            // it is then no longer the right thing to compare.
            if (c.storedAfter) {
                EXPECT_EQ(storedBinding(), c.storedAfter);
            } else {
                EXPECT_EQ(metaRow(), rowBefore);
            }
            EXPECT_NE(anchorText(), anchorBefore);
            break;
        case HostWrites::copyOnly: {
            EXPECT_EQ(anchorText(), anchorBefore);
            const std::optional<ClientPilotRuntimeBinding> stored = storedBinding();
            ASSERT_TRUE(stored.has_value());
            EXPECT_EQ(stored->fields().sealState, "invalidated");
            EXPECT_EQ(stored->fields().invalidationCode, std::optional<std::string>(c.invalidationCode));
            break;
        }
        case HostWrites::invalidated: {
            // Anchor and stored copy must carry the same code and still match each other as a
            // pair, blocked on one side and invalidated on the other.
            const SecureHighWaterReadResult anchor = anchorRead();
            ASSERT_TRUE(anchor.record.has_value());
            EXPECT_EQ(anchor.record->state, NurvV3ClientPilotSecureHighWaterState::blocked);
            EXPECT_EQ(anchor.record->reason, std::optional<std::string>(c.invalidationCode));
            const std::optional<ClientPilotRuntimeBinding> stored = storedBinding();
            ASSERT_TRUE(stored.has_value());
            EXPECT_EQ(stored->fields().sealState, "invalidated");
            EXPECT_EQ(stored->fields().invalidationCode, std::optional<std::string>(c.invalidationCode));
            EXPECT_TRUE(secureHighWaterAnchorMatches(anchor, *stored));
            EXPECT_NE(stored, storedBefore);
            // Every later read is refused.
            log.clear();
            // A new host with the fixture's default inputs is refused as well, so the refusal
            // comes from what was stored and not from the old host. The reason is binding_mismatch
            // even where the wall clock is still set back, because the mismatch is found before
            // the clock is judged.
            EXPECT_EQ(load(makeHost()), std::nullopt);
            EXPECT_EQ(log, std::vector<std::string>{std::string(kDenied) + "binding_mismatch"});
            break;
        }
    }
}

// GoogleTest needs unique parameter names without spaces or punctuation, so "no anchor store"
// becomes "noanchorstore". Two labels that differ only in the dropped characters would collide.
INSTANTIATE_TEST_SUITE_P(Reasons, RuntimeHostDenialTest, ::testing::ValuesIn(hostDenialCases()),
                         [](const ::testing::TestParamInfo<HostDenialCase>& info) {
                             std::string name;
                             for (char ch : info.param.label) {
                                 // The cast is needed because isalnum is undefined for negative
                                 // values, which a plain char can hold.
                                 if (std::isalnum(static_cast<unsigned char>(ch))) name += ch;
                             }
                             return name;
                         });

// Follows two successful loads and checks that the returned binding, the stored row and the anchor
// move forward together. The anchor starts at record version 1, so the loads leave 2 and then 3.
TEST_F(RuntimeHostTest, AGoodReadSealsTheAdvancedBindingAndBumpsTheRecordVersion) {
    std::shared_ptr<ClientPilotRuntimeHost> host = makeHost();
    const std::vector<std::string> before = metaRow();
    ASSERT_EQ(before.size(), 1U);

    const std::optional<ClientPilotRuntimeBinding> read = load(host);
    ASSERT_TRUE(read.has_value()) << (log.empty() ? "" : log.front());
    EXPECT_TRUE(log.empty());
    // The server time mark grows by the uptime that has passed since the binding's own mark, here
    // one minute.
    EXPECT_EQ(read->fields().trustedServerTimeHighWater, binding.fields().trustedServerTimeHighWater + 1min);
    EXPECT_EQ(read->fields().monotonicUptimeHighWaterMs, uptimeMs);

    const SecureHighWaterReadResult anchor = anchorRead();
    ASSERT_TRUE(anchor.record.has_value());
    EXPECT_EQ(anchor.record->recordVersion, 2);
    EXPECT_TRUE(secureHighWaterAnchorMatches(anchor, *read));
    EXPECT_EQ(storedBinding(), read);

    const std::vector<std::string> after = metaRow();
    ASSERT_EQ(after.size(), 1U);
    // The text as a whole must differ from the one before, and its last part is the time of
    // writing taken from the test clock.
    EXPECT_TRUE(after[0].starts_with("dpapi:v1:"));
    EXPECT_NE(after[0], before[0]);
    EXPECT_TRUE(after[0].ends_with("|" + formatUtcIsoTimestamp(clock.now())));
    // The read used a pilot database of its own.
    EXPECT_EQ(databasesOpened, 1);

    // The next read starts from what this one sealed.
    uptimeMs += 1000;
    const std::optional<ClientPilotRuntimeBinding> again = load(host);
    ASSERT_TRUE(again.has_value());
    EXPECT_EQ(anchorRead().record->recordVersion, 3);
    // Only the uptime moved, by 1000 ms, and the wall clock stood still, so the one second gained
    // shows that uptime drives the mark. It is added to the first result, not to the original
    // binding.
    EXPECT_EQ(again->fields().trustedServerTimeHighWater, read->fields().trustedServerTimeHighWater + 1s);
}

// The binding starts one hour before its deadline. The first load adds the fixture's minute and
// seals it at 59 minutes before; two more hours take it to 61 minutes past, where the intake is
// drainOnly. Judging the intake before advancing the time would still have found it valid.
TEST_F(RuntimeHostTest, IntakeIsJudgedAfterTheClockSoItEndsOnTime) {
    binding = runtimeHostBinding(
        [](ClientPilotRuntimeBindingFields& f) { f.trustedServerTimeHighWater = f.offlineIntakeDeadline - 1h; });
    storeBinding(binding);
    writeFirstAnchor(binding);
    std::shared_ptr<ClientPilotRuntimeHost> host = makeHost();
    ASSERT_TRUE(load(host).has_value());

    // Wall clock and uptime advance by the same two hours, 7,200,000 ms, so the clock phase sees
    // no disagreement and the load gets as far as permission.
    clock.advance(2h);
    uptimeMs += 2 * 3600 * 1000;
    EXPECT_EQ(load(host), std::nullopt);
    EXPECT_EQ(log, std::vector<std::string>{std::string(kDenied) + "permission"});
    // The advanced binding was sealed before the permission phase refused it.
    const std::optional<ClientPilotRuntimeBinding> stored = storedBinding();
    ASSERT_TRUE(stored.has_value());
    EXPECT_EQ(runtimeBindingIntakeState(*stored), OfflineGrantIntakeState::drainOnly);
    // The refused load took version 3. A permission refusal keeps the advanced time and does not
    // invalidate the binding, which is why the recovery below can still read it.
    EXPECT_EQ(anchorRead().record->recordVersion, 3);

    // The close recovery of a draining pilot may still read it.
    log.clear();
    // Readiness, intake and reason all have to be these for the window's recovery; readiness
    // drainOnly with another reason would be refused in the first phase.
    host->publishStatus(readyStatus(ClientPilotReadiness::drainOnly, OfflineGrantIntakeState::drainOnly,
                                    "offlineBindingIntakeWindowClosed"));
    const std::optional<ClientPilotRuntimeBinding> recovery = load(host);
    ASSERT_TRUE(recovery.has_value()) << (log.empty() ? "" : log.front());
    EXPECT_EQ(runtimeBindingIntakeState(*recovery), OfflineGrantIntakeState::drainOnly);
    // Without the option the same host is refused.
    EXPECT_EQ(runTask(host->loadRuntimeBindingPlain()), std::nullopt);
    EXPECT_EQ(log, std::vector<std::string>{std::string(kDenied) + "phase"});
}

// Uses the inputs of the shell configuration instead of the fixture's. The callback receives the
// bare reason, and protectedReadDenialLogLine adds the prefix.
TEST_F(RuntimeHostTest, TheShellConfigurationDeniesEveryReadAndStaysDisabled) {
    std::vector<std::string> lines;
    std::shared_ptr<ClientPilotRuntimeHost> host = ClientPilotRuntimeHost::create(
        shellClientPilotRuntimeHostInputs([&lines](const std::string& text) { lines.push_back(text); }));
    EXPECT_EQ(host->status(), initialClientPilotStatus());
    EXPECT_EQ(host->status().reason, "pilotDisabled");
    EXPECT_EQ(host->directorySnapshot().reason, "pilotDisabled");
    EXPECT_FALSE(host->hasBindingInputs());

    EXPECT_EQ(runTask(host->loadRuntimeBindingForUse()), std::nullopt);
    EXPECT_EQ(runTask(host->loadRuntimeBindingWithOptions({false, true})), std::nullopt);
    EXPECT_EQ(lines, (std::vector<std::string>{"phase", "phase"}));
    EXPECT_EQ(protectedReadDenialLogLine(lines.front()), std::string(kDenied) + "phase");

    // A disabled host is not detached.
    runTask(host->detachPilotRuntimeContext());
    // The detach returned without counting, since the generation is still at its starting value of
    // 0 and the readiness was not turned into detached.
    EXPECT_EQ(host->lifecycleGeneration(), 0);
    EXPECT_EQ(host->status().readiness, ClientPilotReadiness::disabled);
    runTask(host->dispose());
}

// Traces the host through attach, two detaches and dispose. Session epoch and lifecycle generation
// rise together by one each time, to 3 at the end, so work that captured an older value can tell
// that it is stale.
TEST_F(RuntimeHostTest, DetachAndDisposeMoveBothCountersAndCloseTheRuntimeOnce) {
    std::shared_ptr<ClientPilotRuntimeHost> host = makeHost();
    int changes = 0;
    host->addChangeListener([&changes] { ++changes; });
    auto runtime = std::make_shared<ClientPilotAttachedRuntime>();
    runtime->database = std::shared_ptr<ClientPilotDatabase>(holderFor(file));
    // Opens the shared connection first; without a cached one, the later check that it is gone
    // would prove nothing.
    static_cast<void>(runTask(runtime->database->openClientPilotDatabaseShared()));
    ASSERT_TRUE(host->attachRuntime(runtime));
    EXPECT_EQ(changes, 1);

    runTask(host->detachPilotRuntimeContext());
    EXPECT_EQ(host->lifecycleGeneration(), 1);
    EXPECT_EQ(host->sessionEpoch(), 1);
    EXPECT_EQ(host->attachedRuntime(), nullptr);
    EXPECT_TRUE(runtime->closed);
    EXPECT_FALSE(runtime->database->hasCachedConnection());
    EXPECT_EQ(host->directorySnapshot().reason, "contextDetached");
    EXPECT_EQ(host->status().readiness, ClientPilotReadiness::detached);
    EXPECT_EQ(host->status().reason, "contextDetached");
    EXPECT_FALSE(host->status().onlineReady);
    // One notification for the attach and one for the detach, although the detach changes the
    // counters, the runtime, the snapshot and the status.
    EXPECT_EQ(changes, 2);
    // Detached is not disabled, so a second detach counts again.
    runTask(host->detachPilotRuntimeContext());
    EXPECT_EQ(host->lifecycleGeneration(), 2);

    runTask(host->dispose());
    EXPECT_TRUE(host->disposed());
    EXPECT_EQ(host->lifecycleGeneration(), 3);
    EXPECT_EQ(host->sessionEpoch(), 3);
    EXPECT_EQ(host->directorySnapshot().reason, "runtimeDisposed");
    // Everything after this point must be without effect: a second dispose, a new status and a new
    // attach leave the readiness detached and notify nobody.
    const int afterDispose = changes;
    runTask(host->dispose());
    host->publishStatus(readyStatus());
    EXPECT_EQ(host->status().readiness, ClientPilotReadiness::detached);
    EXPECT_FALSE(host->attachRuntime(runtime));
    EXPECT_EQ(changes, afterDispose);
    // Closing a runtime that the detach already closed must finish normally and leave it closed.
    runTask(closePilotRuntimeOnce(runtime));
    EXPECT_TRUE(runtime->closed);
}

// Waits for the gate, then records its name, so the list shows the order in which operations got
// through and not the order of the calls. Gate and name are taken by value because the coroutine
// outlives the call; the list is a plain pointer and must live until the task is done. With fail
// set it throws after recording.
QCoro::Task<void> hostTestGate(Completion<void> gate, std::vector<std::string>* order, std::string name, bool fail) {
    co_await gate;
    order->push_back(name);
    if (fail) throw StateError(name + " failed");
}

// Starts three operations on one key, the first held by a gate and bound to fail. The other two
// must wait for it and still run, in the order of their calls.
TEST_F(RuntimeHostTest, OneKeysOperationsRunInCallOrderThoughTheFirstFails) {
    std::shared_ptr<ClientPilotRuntimeHost> host = makeHost();
    const std::string key = credentialTargetLockKey(*host);
    EXPECT_EQ(key, kSecureHighWaterTarget);
    std::vector<std::string> order;
    Completion<void> first;
    Completion<void> open;
    // This gate is open from the start, so b and c would record themselves at once if the lock did
    // not hold them back.
    open.setValue();
    auto a = [&] { return hostTestGate(first, &order, "a", true); };
    auto b = [&] { return hostTestGate(open, &order, "b", false); };
    auto c = [&] { return hostTestGate(open, &order, "c", false); };
    testing::StartedTask<void> ta(withCredentialTargetLock<void>(*host, a));
    testing::StartedTask<void> tb(withCredentialTargetLock<void>(*host, b));
    testing::StartedTask<void> tc(withCredentialTargetLock<void>(*host, c));
    EXPECT_TRUE(order.empty());
    EXPECT_TRUE(credentialTargetLockChain().busy(key));
    first.setValue();
    ASSERT_TRUE(testing::spinUntil([&] { return ta.done() && tb.done() && tc.done(); }));
    EXPECT_EQ(order, (std::vector<std::string>{"a", "b", "c"}));
    // The failure reaches only the caller of the first operation, and once the last one ends the
    // key is free again.
    EXPECT_TRUE(ta.error());
    EXPECT_FALSE(tb.error());
    EXPECT_FALSE(credentialTargetLockChain().busy(key));

    // The host's own binding queue keeps the same order.
    std::vector<std::string> queued;
    Completion<void> hold;
    // The failing first entry must not stop this queue either; b is held back by a alone, as its
    // own gate is already open.
    testing::StartedTask<void> qa(host->runInHostBindingQueue([&] { return hostTestGate(hold, &queued, "a", true); }));
    testing::StartedTask<void> qb(host->runInHostBindingQueue([&] { return hostTestGate(open, &queued, "b", false); }));
    EXPECT_TRUE(queued.empty());
    hold.setValue();
    ASSERT_TRUE(testing::spinUntil([&] { return qa.done() && qb.done(); }));
    EXPECT_EQ(queued, (std::vector<std::string>{"a", "b"}));
    EXPECT_TRUE(qa.error());
    EXPECT_FALSE(qb.error());

    // A host without an anchor store is a key of its own.
    std::shared_ptr<ClientPilotRuntimeHost> bare = makeHost([](auto& in) { in.anchorStore = nullptr; });
    // Without a store there is no common target to protect, so such hosts must not wait for one
    // another or for hosts that have one.
    EXPECT_NE(credentialTargetLockKey(*bare), key);
    EXPECT_NE(credentialTargetLockKey(*bare),
              credentialTargetLockKey(*makeHost([](auto& in) { in.anchorStore = nullptr; })));
}

// A load that waits for the lock must not continue under a session that ended in the meantime. It
// is queued behind a held operation, the host is detached and made ready again, and only then does
// the lock come free.
TEST_F(RuntimeHostTest, ALoadQueuedBeforeADetachGivesNothing) {
    std::shared_ptr<ClientPilotRuntimeHost> host = makeHost();
    std::vector<std::string> order;
    Completion<void> hold;
    auto holder = [&] { return hostTestGate(hold, &order, "long", false); };
    testing::StartedTask<void> running(withCredentialTargetLock<void>(*host, holder));
    testing::StartedTask<std::optional<ClientPilotRuntimeBinding>> loading(host->loadRuntimeBindingForUse());
    runTask(host->detachPilotRuntimeContext());
    // Ready again, so that only the epoch the load captured refuses it.
    host->publishStatus(readyStatus());
    hold.setValue();
    ASSERT_TRUE(testing::spinUntil([&] { return running.done() && loading.done(); }));
    EXPECT_EQ(loading.result(), std::nullopt);
    EXPECT_EQ(log, std::vector<std::string>{std::string(kDenied) + "phase"});
    // Still the first version, so the refused load stopped before it could seal anything.
    EXPECT_EQ(anchorRead().record->recordVersion, 1);
}

// Both loads are started before either is awaited. Run one after the other they take the anchor
// from version 1 to 3; had they overlapped, the second would find the anchor changed since its
// read and be refused at the seal.
TEST_F(RuntimeHostTest, TwoReadsStartedTogetherRunOneAfterTheOther) {
    std::shared_ptr<ClientPilotRuntimeHost> host = makeHost();
    testing::StartedTask<std::optional<ClientPilotRuntimeBinding>> first(host->loadRuntimeBindingForUse());
    testing::StartedTask<std::optional<ClientPilotRuntimeBinding>> second(host->loadRuntimeBindingForUse());
    ASSERT_TRUE(testing::spinUntil([&] { return first.done() && second.done(); }));
    ASSERT_TRUE(first.result().has_value());
    ASSERT_TRUE(second.result().has_value());
    EXPECT_TRUE(log.empty());
    const SecureHighWaterReadResult anchor = anchorRead();
    EXPECT_EQ(anchor.record->recordVersion, 3);
    EXPECT_TRUE(secureHighWaterAnchorMatches(anchor, *second.result()));
    // The later load wins in both places: anchor and file hold what the second one returned.
    EXPECT_EQ(storedBinding(), *second.result());
}

// The answer function receives the starting context and gives what the provider reports on the
// recheck. The outcome is "true" or "false" for a returned value, or the code of the thrown
// context error.
struct HostRecheckCase {
    std::string label;
    std::function<std::optional<ClientPilotHostContext>(const ClientPilotHostContext&)> answer;
    bool providerFails = false;
    bool dispose = false;
    std::string outcome;
};

// Being a coroutine, it delivers the failure when it is awaited and not at the call, as an
// asynchronous provider would. The function is taken by value because the task may run after the
// caller's temporary is gone.
QCoro::Task<std::optional<ClientPilotHostContext>> hostTestProvider(
    std::function<std::optional<ClientPilotHostContext>()> answer, bool fail) {
    if (fail) throw StateError("provider down");
    co_return answer();
}

// Separates the two ways a recheck can fail: a host that moved on gives false, while a provider
// that fails or answers differently raises an error with a code. An absent, an invalid and a
// different context share the code contextChanged.
TEST_F(RuntimeHostTest, TheContextRecheckNamesWhatChanged) {
    const ClientPilotHostContext start = runtimeHostContextOf(binding);
    const std::vector<HostRecheckCase> cases = {
        {"same context", [](const auto& x) { return std::optional<ClientPilotHostContext>(x); }, false, false, "true"},
        {"provider fails", [](const auto& x) { return std::optional<ClientPilotHostContext>(x); }, true, false,
         "contextProviderFailed"},
        {"disposed host", [](const auto& x) { return std::optional<ClientPilotHostContext>(x); }, false, true, "false"},
        {"no context", [](const auto&) { return std::optional<ClientPilotHostContext>(); }, false, false,
         "contextChanged"},
        {"invalid context",
         [](const auto& x) {
             ClientPilotHostContext changed = x;
             changed.role = "owner";
             return std::optional<ClientPilotHostContext>(changed);
         },
         false, false, "contextChanged"},
        {"another generation",
         [](const auto& x) {
             ClientPilotHostContext changed = x;
             changed.contextGeneration += 1;
             return std::optional<ClientPilotHostContext>(changed);
         },
         false, false, "contextChanged"},
    };
    for (const HostRecheckCase& c : cases) {
        SCOPED_TRACE(c.label);
        std::shared_ptr<ClientPilotRuntimeHost> host = makeHost([&](ClientPilotRuntimeHostInputs& in) {
            // Copies all it needs, because the host keeps the provider longer than this lambda
            // lives.
            in.contextProvider = [answer = c.answer, start, fail = c.providerFails] {
                return hostTestProvider([answer, start] { return answer(start); }, fail);
            };
        });
        // Read before the dispose, which raises the counter; the recheck then meets an outdated
        // generation on a disposed host.
        const std::int64_t generation = host->lifecycleGeneration();
        if (c.dispose) runTask(host->dispose());
        std::string outcome;
        try {
            outcome = runTask(host->recheckHostContext(start, generation)) ? "true" : "false";
        } catch (const ClientPilotHostContextError& error) {
            outcome = error.code();
        }
        EXPECT_EQ(outcome, c.outcome);
    }
    // A generation that moved gives false as well.
    std::shared_ptr<ClientPilotRuntimeHost> host = makeHost();
    // The host is alive and only the expected number is off by one, so the generation by itself is
    // enough for false.
    EXPECT_FALSE(runTask(host->recheckHostContext(start, host->lifecycleGeneration() + 1)));
}

}  // namespace
}  // namespace nurv

/*
 * Builds pilot runtimes with buildPilotRuntime over a seeded SQLite file and a fake HTTP server,
 * then runs session tasks and checks what was claimed, sent and stored. The fixture supplies the
 * factory's arguments and replaces close recovery and command delivery with recorders that write
 * to shared logs. A session first awaits its bootstrap result, whose two modes decide whether
 * stored commands are drained and whether changes are pulled and acknowledged. Tests seed commands
 * and set the recovery verdict before they build a coordinator. The last test attaches a runtime
 * to the host and watches the snapshots an app shell publishes.
 */
#include "commands/runtime/build_pilot_runtime.h"

#include "commands/coordinator/app_shell_coordinator.h"
#include "commands/transport/v3_http_transport.h"
#include "core/async/async_completion.h"
#include "core/base/errors.h"
#include "core/errors/errors_pilot.h"
#include "core/net/api_client.h"
#include "core/net/http_test_support.h"
#include "host/runtime_host_fixture.h"
#include "pilot_seed_fixture.h"
#include "support/async_test.h"
#include "support/fake_http_server.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace nurv::testing {
namespace {

constexpr const char* kRuntimeTestDeviceKey = "runtime-device-key-7e1";
constexpr const char* kRuntimeTestToken = "runtime-access-token";

// Answers every recovery question with its verdict and counts them.
class VerdictRecovery final : public RentalCloseRecoveryAuthorizer {
public:
    VerdictRecovery(bool verdict, std::shared_ptr<std::vector<std::string>> asked, V3RentalCloseMode mode)
        : verdict_(verdict), asked_(std::move(asked)), mode_(mode) {}
    // Logs the mode number and the first four characters of the point and user ids, for example "0
    // 5555 4444", so a test can compare which modes were asked, in which order and for whom.
    QCoro::Task<bool> hasRecoverableRentalClose(RentalCloseRecoveryQuestion question) override {
        asked_->push_back(std::to_string(static_cast<int>(mode_)) + " " + question.pointId.substr(0, 4) + " " +
                          question.actorUserId.substr(0, 4));
        co_return verdict_;
    }

private:
    // Copied at construction: a later change of the fixture's recoveryVerdict does not reach an
    // authorizer that already exists.
    bool verdict_;
    // One list shared by the authorizers of all modes, so their questions appear in a single
    // sequence.
    std::shared_ptr<std::vector<std::string>> asked_;
    V3RentalCloseMode mode_;
};

// What the delivery step saw of each claimed command: its operation, the
// device and whether the device key reached it, and how many requests the
// server had by then.
struct StepLog {
    std::vector<std::string> claims;
    // Overwritten by each claim, so it holds the count seen by the latest one.
    std::size_t requestsBefore = 0;
};

// A free coroutine with by-value parameters: the frame owns the log, claim and context even after
// the lambda that started it is gone. The server is a plain pointer and has to outlive the task.
QCoro::Task<DeliveryOutcome> recordClaimedCommand(std::shared_ptr<StepLog> log, const FakeHttpServer* server,
                                                  CommandDeliveryClaim claim, DeliveryContext context) {
    // Compares the key and logs just the result, so the expected text reads "given" when the right
    // key arrived.
    log->claims.push_back(claim.record.operationId + " " + context.deviceId.substr(0, 4) + " key " +
                          (context.deviceKey == kRuntimeTestDeviceKey ? "given" : "missing"));
    log->requestsBefore = server->requestCount();
    co_return DeliveryOutcome{};
}

QCoro::Task<std::string> runtimeTestToken() { co_return std::string(kRuntimeTestToken); }

// Writes one entry before the gate and one after it, so a test can tell a bootstrap that has
// started from one that has finished. Without a gate there is no wait between the two.
QCoro::Task<PilotBootstrapResult> answerBootstrap(PilotBootstrapResult result, std::optional<Completion<void>> gate,
                                                  std::shared_ptr<std::vector<std::string>> order, std::string name) {
    order->push_back(name + " bootstrap");
    // Waits on a copy of the test's Completion; the test releases it through its own object, so
    // the copies have to share one state.
    if (gate) co_await *gate;
    order->push_back(name + " bootstrapped");
    co_return result;
}

// Tests fill this by position, as in {true, false, false, false} for partial preserve. Reordering
// the fields would silently change what those rows switch on.
struct RecoveryFlags {
    bool partialPreserve = false;
    bool finalPreserveNoDeposit = false;
    bool finalPreserveCashDepositReturn = false;
    bool cashAdjudication = false;
};

// Holds what the runtimes under test need: server, API client, host, seeded database and the logs
// the recorders write to. A test usually seeds a command, calls build() and runs session() on the
// coordinator.
class PilotRuntimeTest : public RuntimeHostTest {
protected:
    void SetUp() override {
        RuntimeHostTest::SetUp();
        api = std::make_unique<ApiClient>(configFor(server.baseUrl()), fixedInstallationId, clock);
        host = makeHost();
        seedDb = openFile(file);
        // Writes through the handle opened just above, while arguments() takes the runtime's
        // database from the host's factory.
        seed = std::make_unique<PilotSeed>(*seedDb, *protector);
        seed->grant();
        // Answers with no changes at cursor 0, in the wire version the query asked for: 2 when
        // wire_version=2 is present, otherwise 1.
        server.route("GET", "/api/v3/changes/pull", [](const RecordedRequest& request) {
            const bool wire2 = request.target.find("wire_version=2") != std::string::npos;
            return FakeResponse::json(200, serving::v3ChangePullAnswer(0, 0, Json::array(), wire2 ? 2 : 1));
        });
        // Echoes the posted cursor as both cursors of the answer, so acknowledging 0 later shows
        // up as "0/0" in the pilot file.
        server.route("POST", "/api/v3/changes/ack", [](const RecordedRequest& request) {
            const std::int64_t cursor = request.json().at("cursor").get<std::int64_t>();
            return FakeResponse::json(200, serving::v3ChangeAckAnswer(kPilotOrg, kPilotDevice, cursor, cursor));
        });
    }

    // These ids are the scope that a bootstrap result has to match; the scope mismatch test
    // changes them one at a time.
    PilotRecoveryContext context() {
        PilotRecoveryContext built;
        built.organizationId = kPilotOrg;
        built.deviceId = kPilotDevice;
        built.deviceKey = kRuntimeTestDeviceKey;
        built.pointId = kPilotPoint;
        built.actorUserId = kPilotUser;
        // Reads recoveryVerdict when the runtime asks for an authorizer, not when the context is
        // made.
        built.closeRecovery = [this](ClientPilotDatabase*, V3RentalCloseMode mode) {
            return std::make_shared<VerdictRecovery>(recoveryVerdict, asked, mode);
        };
        // The transport is ignored, so a claimed command causes no request and the request counts
        // in the tests come from pulling and acknowledging alone. The step holds the shared log
        // and the server's address instead of the fixture pointer.
        built.deliveryStep = [this](std::shared_ptr<V3CommandTransport>) -> DeliveryStep {
            return [log = steps, server = &server](CommandDeliveryClaim claim, DeliveryContext delivery) {
                return recordClaimedCommand(log, server, std::move(claim), std::move(delivery));
            };
        };
        return built;
    }

    // The factory's arguments over the host's pilot file.
    PilotRuntimeArguments arguments(RecoveryFlags flags = {}) {
        PilotRuntimeArguments built;
        built.api = api.get();
        built.http = std::make_shared<V3HttpTransport>(*api);
        built.database = host->inputs().databaseFactory();
        built.sessionSource = [] { return runtimeTestToken(); };
        built.recoveryContext = context();
        // Assigned even when false: the factory tells a switch that is off from one that was not
        // given, and refuses the latter.
        built.recoverPartialPreserveCloses = flags.partialPreserve;
        built.recoverFinalPreserveNoDepositCloses = flags.finalPreserveNoDeposit;
        built.recoverFinalPreserveCashDepositReturnCloses = flags.finalPreserveCashDepositReturn;
        built.recoverCashAdjudications = flags.cashAdjudication;
        built.clock = &clock;
        return built;
    }

    // Keeps a reference until TearDown, so a coordinator stays alive even if the test drops its
    // own pointer.
    std::shared_ptr<ClientPilotCoordinator> build(RecoveryFlags flags = {}) {
        std::shared_ptr<ClientPilotCoordinator> coordinator = buildPilotRuntime(arguments(flags)).coordinator;
        coordinators.push_back(coordinator);
        return coordinator;
    }

    // The session task with a bootstrap that answers `result`.
    QCoro::Task<void> session(const std::shared_ptr<ClientPilotCoordinator>& coordinator, PilotBootstrapResult result,
                              std::optional<Completion<void>> gate = std::nullopt, std::string name = "session") {
        // Copies the result, gate, log and name into the callback, because the coordinator may
        // call it after this function has returned. The coordinator passed to the callback is not
        // used.
        PilotRuntimeBootstrap bootstrap = [result, gate, order = order, name](std::shared_ptr<ClientPilotCoordinator>) {
            return answerBootstrap(result, gate, order, name);
        };
        return coordinator->runSessionTask(std::move(bootstrap), std::nullopt);
    }

    // Lists method and target, query included, in the order the server recorded them, so tests can
    // check the sequence as well as the content.
    std::vector<std::string> targets() const {
        std::vector<std::string> sent;
        for (const RecordedRequest& request : server.requests()) sent.push_back(request.method + " " + request.target);
        return sent;
    }

    // Takes things down in reverse: coordinators first, then the seed before the database it was
    // built on, and the base fixture last.
    void TearDown() override {
        coordinators.clear();
        seed.reset();
        seedDb.reset();
        RuntimeHostTest::TearDown();
    }

    // Declared before the other members and therefore destroyed after them, so the client and the
    // host go first.
    FakeHttpServer server;
    std::unique_ptr<ApiClient> api;
    std::shared_ptr<ClientPilotRuntimeHost> host;
    std::shared_ptr<SqliteDatabase> seedDb;
    std::unique_ptr<PilotSeed> seed;
    // Has to be set before build(), since authorizers copy it when they are created.
    bool recoveryVerdict = false;
    std::shared_ptr<std::vector<std::string>> asked = std::make_shared<std::vector<std::string>>();
    std::shared_ptr<StepLog> steps = std::make_shared<StepLog>();
    std::shared_ptr<std::vector<std::string>> order = std::make_shared<std::vector<std::string>>();
    std::vector<std::shared_ptr<ClientPilotCoordinator>> coordinators;
};

// "code | text" of a coded failure, the text of any other, or "passed".
std::string runtimeOutcomeOf(const std::function<void()>& action) {
    // The coded handler stands first: a general handler ahead of it would also take coded failures
    // derived from std::exception and lose the code.
    try {
        action();
    } catch (const CodedProblem& problem) {
        return problem.code() + " | " + problem.what();
    } catch (const std::exception& error) {
        return error.what();
    }
    return "passed";
}

// Switches on recovery flags singly and together, and follows them from the factory's arguments
// into the coordinator, its transport and the capability flags.
TEST_F(PilotRuntimeTest, TheFactorysSwitchTable) {
    struct Row {
        const char* name;
        RecoveryFlags flags;
        // Expected value of the three protocol switches, atomic submit, receipt probe and wire 2
        // pull. One recovery flag is enough to turn all three on.
        bool protocol;
    };
    const std::vector<Row> rows = {
        {"all off", {}, false},
        {"cash adjudication only", {false, false, false, true}, true},
        {"partial preserve only", {true, false, false, false}, true},
        {"final preserve without deposit only", {false, true, false, false}, true},
        {"final preserve with cash deposit return only", {false, false, true, false}, true},
        {"all four", {true, true, true, true}, true},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        const std::shared_ptr<ClientPilotCoordinator> coordinator = build(row.flags);
        // Starts from the defaults and sets just the four recovery fields, so an unexpected switch
        // elsewhere breaks the equality.
        ClientPilotSwitches expected;
        expected.closePartialPreserve.recovery = row.flags.partialPreserve;
        expected.closeFinalPreserveNoDeposit.recovery = row.flags.finalPreserveNoDeposit;
        expected.closeFinalPreserveCashDepositReturn.recovery = row.flags.finalPreserveCashDepositReturn;
        expected.cashAdjudication.recovery = row.flags.cashAdjudication;
        // Every intake, rental create both ways and consent prefetch stay off.
        EXPECT_EQ(coordinator->switches(), expected);
        EXPECT_EQ(coordinator->featureSwitches(), expected);
        EXPECT_FALSE(coordinator->hasConsentTask());
        EXPECT_EQ(coordinator->options().atomicSubmit, row.protocol);
        EXPECT_EQ(coordinator->options().receiptProbe, row.protocol);
        EXPECT_EQ(coordinator->options().pullWire2, row.protocol);

        // The transport keeps a switch set of its own, so agreement in the coordinator alone would
        // not prove what may be sent.
        const V3CommandTransportSwitches& sent = coordinator->transport().switches();
        EXPECT_EQ(sent.atomicSubmit, row.protocol);
        EXPECT_EQ(sent.receiptProbe, row.protocol);
        EXPECT_EQ(sent.pullWire2, row.protocol);
        EXPECT_FALSE(sent.rentalCreateIntake || sent.cashAdjudicationIntake || sent.partialPreserve.intake ||
                     sent.finalPreserveNoDeposit.intake || sent.finalPreserveCashDepositReturn.intake);
        EXPECT_EQ(sent.partialPreserve.recovery, row.flags.partialPreserve);
        EXPECT_EQ(sent.finalPreserveNoDeposit.recovery, row.flags.finalPreserveNoDeposit);
        EXPECT_EQ(sent.finalPreserveCashDepositReturn.recovery, row.flags.finalPreserveCashDepositReturn);
        EXPECT_EQ(sent.cashAdjudicationRecovery, row.flags.cashAdjudication);

        // Capabilities have one flag per feature without separate intake and recovery, so recovery
        // alone has to raise the flag.
        const V3CapabilityFlags& flags = coordinator->transport().capabilities().flags();
        EXPECT_EQ(flags.closePartialPreserve, row.flags.partialPreserve);
        EXPECT_EQ(flags.closeFinalPreserveNoDeposit, row.flags.finalPreserveNoDeposit);
        EXPECT_EQ(flags.closeFinalPreserveCashDepositReturn, row.flags.finalPreserveCashDepositReturn);
        EXPECT_EQ(flags.cashAdjudication, row.flags.cashAdjudication);
        EXPECT_FALSE(flags.rentalCreate);
        EXPECT_EQ(coordinator->transport().allowsReceiptV2(), row.protocol);
    }
    EXPECT_FALSE(cashAdjudicationIntakeEnabled(*api));
    // Building a runtime sends nothing and leaves the host disabled-free of
    // any runtime.
    EXPECT_EQ(server.requestCount(), 0u);
    EXPECT_EQ(host->attachedRuntime(), nullptr);
}

// Removes one argument at a time. The row's name is also part of the expected text, so dropping
// api has to give "buildPilotRuntime requires api."
TEST_F(PilotRuntimeTest, EveryArgumentOfTheFactoryIsRequired) {
    struct Row {
        const char* name;
        std::function<void(PilotRuntimeArguments&)> drop;
    };
    const std::vector<Row> rows = {
        {"api", [](PilotRuntimeArguments& a) { a.api = nullptr; }},
        {"http", [](PilotRuntimeArguments& a) { a.http.reset(); }},
        {"database", [](PilotRuntimeArguments& a) { a.database.reset(); }},
        {"sessionSource", [](PilotRuntimeArguments& a) { a.sessionSource = nullptr; }},
        {"recoveryContext", [](PilotRuntimeArguments& a) { a.recoveryContext.reset(); }},
        {"recoverPartialPreserveCloses", [](PilotRuntimeArguments& a) { a.recoverPartialPreserveCloses.reset(); }},
        {"recoverFinalPreserveNoDepositCloses",
         [](PilotRuntimeArguments& a) { a.recoverFinalPreserveNoDepositCloses.reset(); }},
        {"recoverFinalPreserveCashDepositReturnCloses",
         [](PilotRuntimeArguments& a) { a.recoverFinalPreserveCashDepositReturnCloses.reset(); }},
        {"recoverCashAdjudications", [](PilotRuntimeArguments& a) { a.recoverCashAdjudications.reset(); }},
    };
    for (const Row& row : rows) {
        // Built anew for each row: the previous set was moved into the factory and had an argument
        // removed.
        PilotRuntimeArguments given = arguments();
        row.drop(given);
        EXPECT_EQ(runtimeOutcomeOf([&] { buildPilotRuntime(std::move(given)); }),
                  std::string("buildPilotRuntime requires ") + row.name + ".");
    }
    // A context that is present but has an empty delivery step is refused as well. Its exact text
    // is left open here; the check is just that the build does not pass.
    PilotRuntimeArguments noStep = arguments();
    noStep.recoveryContext->deliveryStep = nullptr;
    EXPECT_NE(runtimeOutcomeOf([&] { buildPilotRuntime(std::move(noStep)); }), "passed");
}

// A session drains the stored commands first, then pulls and acknowledges
// on the fake server with the session's token and the device key, and
// records the acknowledgement in the pilot file.
TEST_F(PilotRuntimeTest, ASessionDrainsStoredCommandsThenPullsAndAcknowledges) {
    SeedCommand command;
    command.operationId = pilotTestUuid(501);
    seed->command(command);
    // No cursor row exists yet, so the one found at the end has to come from this session.
    ASSERT_EQ(pilotValue(file, "SELECT count(*) FROM nurv_v3_cursor_state"), "0");

    const std::shared_ptr<ClientPilotCoordinator> coordinator = build();
    runTask(session(coordinator, coordinator->bootstrapResult(true, true)));

    ASSERT_EQ(steps->claims.size(), 1u);
    // "2222" is the start of the device id, and "given" means the step received the configured
    // device key.
    EXPECT_EQ(steps->claims[0], pilotTestUuid(501) + " 2222 key given");
    // Zero requests at the time of the claim proves that the drain came before the pull.
    EXPECT_EQ(steps->requestsBefore, 0u);
    // The recording step returns a default outcome, and the claimed command is still in flight
    // when the session ends.
    EXPECT_EQ(pilotCommandColumn(file, pilotTestUuid(501), "status"), "in_flight");
    EXPECT_EQ(targets(),
              (std::vector<std::string>{"GET /api/v3/changes/pull?cursor=0&limit=100", "POST /api/v3/changes/ack"}));
    for (const RecordedRequest& request : server.requests()) {
        EXPECT_EQ(request.header("authorization"), std::string("Bearer ") + kRuntimeTestToken);
        EXPECT_EQ(request.header("x-device-id"), kPilotDevice);
        EXPECT_EQ(request.header("x-device-key"), kRuntimeTestDeviceKey);
    }
    // The acknowledgement's record made the cursor row.
    EXPECT_EQ(pilotValue(file, "SELECT ack_cursor || '/' || applied_cursor FROM nurv_v3_cursor_state"), "0/0");
    // With the recovery flags off, the pull has no close mode to ask the recovery scan about.
    EXPECT_TRUE(asked->empty());
}

// The bootstrap's modes decide what runs; skip runs nothing at all.
// A context that names no pieces of its own delivers through the system's
// step: the stored command is probed on the server before anything else.
TEST_F(PilotRuntimeTest, AContextWithoutPiecesOfItsOwnDeliversThroughTheSystemsStep) {
    SeedCommand command;
    command.operationId = pilotTestUuid(502);
    seed->command(command);
    // The failing probe leaves a visible trace: the command ends as pending_external with
    // receipt_probe_failed, which the recording step would not produce.
    server.route("POST", "/api/v3/receipts/probe", FakeResponse::json(500, Json::object()));
    PilotRuntimeArguments built = arguments();
    PilotRecoveryContext plain;
    plain.organizationId = kPilotOrg;
    plain.deviceId = kPilotDevice;
    plain.deviceKey = kRuntimeTestDeviceKey;
    plain.pointId = kPilotPoint;
    plain.actorUserId = kPilotUser;
    // A default context already carries both callbacks, so leaving them alone is different from
    // setting them to null, which the factory refuses.
    ASSERT_TRUE(plain.closeRecovery && plain.deliveryStep);
    built.recoveryContext = plain;
    const std::shared_ptr<ClientPilotCoordinator> coordinator = buildPilotRuntime(built).coordinator;
    coordinators.push_back(coordinator);
    // Pulling is off, so a request seen by the server comes from delivering the command.
    runTask(session(coordinator, coordinator->bootstrapResult(true, false)));

    // The fixture's recorder was replaced along with the context and must stay empty.
    EXPECT_TRUE(steps->claims.empty());
    ASSERT_FALSE(server.requests().empty());
    EXPECT_EQ(server.requests().front().method + " " + server.requests().front().target, "POST /api/v3/receipts/probe");
    EXPECT_EQ(pilotCommandColumn(file, pilotTestUuid(502), "status"), "pending_external");
    EXPECT_EQ(pilotCommandColumn(file, pilotTestUuid(502), "last_error_code"), "receipt_probe_failed");
}

TEST_F(PilotRuntimeTest, TheBootstrapResultsModesDecideWhatRuns) {
    struct Row {
        bool commands;
        bool changes;
        std::size_t claims;
        std::size_t requests;
    };
    // Both off runs nothing, commands alone claims without a request, and changes alone makes two
    // requests, the pull and the acknowledgement.
    const std::vector<Row> rows = {{false, false, 0, 0}, {true, false, 1, 0}, {false, true, 0, 2}};
    // Incremented before use, so the rows seed commands 601, 602 and 603, while the trace shows
    // 600, 601 and 602.
    int n = 600;
    for (const Row& row : rows) {
        SCOPED_TRACE(std::to_string(n));
        SeedCommand command;
        command.operationId = pilotTestUuid(++n);
        // Rising sequences put this row's command behind leftovers. The second row drains 601 and
        // then 602, which is why the last claim is the one compared.
        command.sequence = n;
        seed->command(command);
        steps->claims.clear();
        // The server keeps its requests across rows, so each row is measured as a difference from
        // this count.
        const std::size_t before = server.requestCount();
        const std::shared_ptr<ClientPilotCoordinator> coordinator = build();
        runTask(session(coordinator, coordinator->bootstrapResult(row.commands, row.changes)));
        // Commands left pending by an earlier row are drained along.
        EXPECT_EQ(steps->claims.empty(), row.claims == 0);
        if (row.claims != 0) {
            EXPECT_EQ(steps->claims.back(), pilotTestUuid(n) + " 2222 key given");
        }
        EXPECT_EQ(server.requestCount() - before, row.requests);
        EXPECT_EQ(pilotCommandColumn(file, pilotTestUuid(n), "status"), row.commands ? "in_flight" : "pending");
    }
}

// Another coordinator's bootstrap result is refused before anything is
// claimed or sent.
TEST_F(PilotRuntimeTest, AForeignBootstrapIsRefused) {
    SeedCommand command;
    command.operationId = pilotTestUuid(701);
    seed->command(command);
    const std::shared_ptr<ClientPilotCoordinator> mine = build();
    const std::shared_ptr<ClientPilotCoordinator> other = build();
    // Both runtimes share the same context, so the owner is what tells their bootstrap results
    // apart.
    ASSERT_NE(mine->owner(), other->owner());

    EXPECT_EQ(runtimeOutcomeOf([&] { runTask(session(mine, other->bootstrapResult(true, true))); }),
              "bootstrap_owner_mismatch | NurvV3ClientPilotCoordinatorException(bootstrap_owner_mismatch): "
              "Bootstrap result belongs to another coordinator.");
    // Both modes were on and a command was waiting, so empty logs show that the refusal came
    // before the drain and the pull.
    EXPECT_TRUE(steps->claims.empty());
    EXPECT_EQ(server.requestCount(), 0u);
    EXPECT_EQ(pilotCommandColumn(file, pilotTestUuid(701), "status"), "pending");

    // The refusal does not hold up the chain: the own result runs next.
    runTask(session(mine, mine->bootstrapResult(true, false)));
    // The claim is the command left pending by the refused session.
    EXPECT_EQ(steps->claims.size(), 1u);
}

// A result of this coordinator for another scope never takes the device
// key anywhere.
TEST_F(PilotRuntimeTest, AResultForAnotherScopeIsRefusedBeforeAnythingIsRead) {
    SeedCommand command;
    command.operationId = pilotTestUuid(801);
    seed->command(command);
    const std::shared_ptr<ClientPilotCoordinator> coordinator = build();
    // One edit for each of the four scope fields, so a comparison that skipped a field would let
    // its row pass and fail the test.
    const std::vector<std::function<void(PilotBootstrapScope&)>> edits = {
        [](PilotBootstrapScope& s) { s.organizationId = pilotTestUuid(1); },
        [](PilotBootstrapScope& s) { s.deviceId = pilotTestUuid(2); },
        [](PilotBootstrapScope& s) { s.pointId = pilotTestUuid(3); },
        [](PilotBootstrapScope& s) { s.actorUserId = pilotTestUuid(4); },
    };
    for (std::size_t i = 0; i < edits.size(); ++i) {
        SCOPED_TRACE(i);
        // Runs each edit with commands only and with changes only, eight refusals in all, so
        // neither path can slip by the check.
        for (const bool commands : {true, false}) {
            // Made by this very coordinator, so the owner check is satisfied and the edited scope
            // is what gets refused.
            PilotBootstrapResult result = coordinator->bootstrapResult(commands, !commands);
            edits[i](result.scope);
            EXPECT_EQ(runtimeOutcomeOf([&] { runTask(session(coordinator, result)); }),
                      "bootstrap_scope_mismatch | NurvV3ClientPilotCoordinatorException(bootstrap_scope_mismatch): "
                      "Bootstrap scope does not match the runtime context.");
        }
    }
    // Checked once after all eight attempts, since a single claim or request from one of them
    // would still show here.
    EXPECT_TRUE(steps->claims.empty());
    EXPECT_EQ(server.requestCount(), 0u);
    EXPECT_EQ(pilotCommandColumn(file, pilotTestUuid(801), "status"), "pending");
}

// Session tasks run one after another on the work chain: the second does
// not bootstrap before the first ended.
TEST_F(PilotRuntimeTest, SessionTasksRunOneAfterAnother) {
    const std::shared_ptr<ClientPilotCoordinator> coordinator = build();
    Completion<void> gate;
    // Stops inside its bootstrap at the gate and so occupies the chain while the second task is
    // queued.
    StartedTask<void> first(session(coordinator, coordinator->bootstrapResult(false, true), gate, "first"));
    StartedTask<void> second(session(coordinator, coordinator->bootstrapResult(false, false), std::nullopt, "second"));
    // Gives the second task a chance to run; without it, the order check below could pass merely
    // because nothing had been processed yet.
    spinPending();
    EXPECT_EQ(*order, (std::vector<std::string>{"first bootstrap"}));
    EXPECT_FALSE(second.done());
    gate.setValue();
    ASSERT_TRUE(spinUntil([&] { return first.done() && second.done(); }));
    first.result();
    second.result();
    EXPECT_EQ(*order, (std::vector<std::string>{"first bootstrap", "first bootstrapped", "second bootstrap",
                                                "second bootstrapped"}));
    // Both requests belong to the first session, a pull and its acknowledgement; the second has
    // both modes off.
    EXPECT_EQ(server.requestCount(), 2u);
}

// The close modes of a pull come from the transport's close checks: a mode
// under recovery asks the recovery scan for the runtime's point and user,
// and only a mode the scan finds recoverable asks for wire 2.
TEST_F(PilotRuntimeTest, APullAsksForACloseModeOnlyWhenTheRecoveryScanFindsOne) {
    struct Row {
        const char* name;
        RecoveryFlags flags;
        bool verdict;
        // Expected questions in order. Mode numbers 0, 1 and 2 follow the first three recovery
        // flags, and an empty list means the scan must not be asked.
        std::vector<std::string> asked;
        const char* target;
    };
    const std::vector<Row> rows = {
        {"partial, none found",
         {true, false, false, false},
         false,
         {"0 5555 4444"},
         "GET /api/v3/changes/pull?cursor=0&limit=100"},
        {"partial, one found",
         {true, false, false, false},
         true,
         {"0 5555 4444"},
         "GET /api/v3/changes/pull?cursor=0&limit=100&wire_version=2"},
        {"all close modes found: the cash deposit return is asked for",
         {true, true, true, false},
         true,
         {"0 5555 4444", "1 5555 4444", "2 5555 4444"},
         "GET /api/v3/changes/pull?cursor=0&limit=100&wire_version=2"},
        // No close mode: the wire-1 form, although the protocol switches are on.
        {"cash adjudication only",
         {false, false, false, true},
         true,
         {},
         "GET /api/v3/changes/pull?cursor=0&limit=100"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        // Has to come before build(), because the authorizers take their verdict when they are
        // created.
        recoveryVerdict = row.verdict;
        asked->clear();
        // Also the index of this row's first request in the server's growing list, which is the
        // pull; the acknowledgement follows it.
        const std::size_t before = server.requestCount();
        const std::shared_ptr<ClientPilotCoordinator> coordinator = build(row.flags);
        runTask(session(coordinator, coordinator->bootstrapResult(false, true)));
        EXPECT_EQ(*asked, row.asked);
        ASSERT_EQ(server.requestCount(), before + 2);
        const RecordedRequest& pull = server.requests()[before];
        EXPECT_EQ(pull.method + " " + pull.target, row.target);
    }
}

// With a runtime's database held by the host, a refresh detaches it: the
// host's notifications of the detach arrive while the coordinator
// evaluates and are ignored, so one snapshot is published, and the
// runtime's database is closed once.
TEST_F(PilotRuntimeTest, AHostNotificationWhileEvaluatingIsIgnored) {
    const std::shared_ptr<ClientPilotCoordinator> runtime = build();
    auto attached = std::make_shared<ClientPilotAttachedRuntime>();
    // Shares the coordinator's database with the host, so the detach below acts on the database of
    // a real runtime.
    attached->database = runtime->database();
    attached->context = runtimeHostContextOf(binding);
    ASSERT_TRUE(host->attachRuntime(attached));

    const CoordinatorHostSession signedIn{1, kPilotUser, kPilotDevice, kPilotPoint};
    std::shared_ptr<AppShellCoordinator> shell =
        AppShellCoordinator::create(host, [signedIn] { return std::optional<CoordinatorHostSession>(signedIn); });
    shell->attachHostSession(signedIn);
    // Collects each published snapshot, so a notification that was wrongly let through would show
    // up as an extra entry.
    std::vector<CoordinatorSnapshot> published;
    shell->addListener([&] { published.push_back(shell->snapshot()); });

    runTask(shell->refreshPilotCoordinator());
    // The detach notifies the host's listeners during the refresh; exactly one snapshot means that
    // none of those calls was published separately.
    ASSERT_EQ(published.size(), 1u);
    EXPECT_EQ(published[0].generation, 1);
    EXPECT_EQ(published[0].status.readiness, ClientPilotReadiness::detached);
    EXPECT_TRUE(attached->closed);
    EXPECT_EQ(host->attachedRuntime(), nullptr);

    // Outside an evaluation a notification is published again.
    host->publishStatus(readyStatus());
    // The second entry shows that ignoring notifications ends with the evaluation and does not
    // leave the shell deaf to the host.
    EXPECT_EQ(published.size(), 2u);
    // Run to its end while the vector the listener writes to is still in scope.
    runTask(shell->dispose());
}

}  // namespace
}  // namespace nurv::testing

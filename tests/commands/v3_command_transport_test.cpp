/*
 * Tests the construction rules, capabilities and close authority of the command transport, then
 * the failure mapping of the request runner beneath it. Each transport test takes a fresh set of
 * parts, edits switches or durations and builds a transport from them, since bad combinations are
 * refused in the constructor. Authority tests replace the recovery authorizer with one that
 * records its questions. The runner tests need no fixture: they hand over a send operation and a
 * decoder, and turn the result or exception into a short text to compare.
 */
#include "commands/transport/v3_command_transport.h"

#include "commands/transport/v3_request_runner.h"
#include "core/base/errors.h"
#include "core/errors/errors_pilot.h"
#include "core/json/contract_readers.h"
#include "core/net/api_client.h"

#include "core/net/http_test_support.h"
#include "recording_recovery_authorizer.h"
#include "support/async_test.h"
#include "support/fake_clock.h"
#include "support/fake_http_server.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace nurv {
namespace {

// Compared as the whole message. A lease that is too short and a request time-out that is too long
// both give it, since both enter the same comparison.
constexpr const char* kCommandTransportLeaseMessage =
    "Command lease must outlive one bounded receipt probe and submit plus the local persistence safety margin.";
constexpr const char* kCommandTransportRentalMessage =
    "Rental sync requires atomic submit, receipt probe and pull wire v2.";

using testing::RecordingRecoveryAuthorizer;

class V3CommandTransportTest : public ::testing::Test {
protected:
    void SetUp() override {
        api = std::make_unique<ApiClient>(testing::configFor(server.baseUrl()), testing::fixedInstallationId, clock);
        http = std::make_unique<V3HttpTransport>(*api);
        ClientPilotDatabaseOptions options;
        // The holder needs a path, but no test here opens the database itself.
        options.databasePath = "unused.db";
        options.clock = &clock;
        database = std::make_unique<ClientPilotDatabase>(options);
    }

    // Lends raw pointers to fixture members, so a transport built from these parts must not
    // outlive the test. Durations keep their defaults unless the caller edits them.
    V3CommandTransportParts parts(V3CommandTransportSwitches switches = {}) {
        V3CommandTransportParts built;
        built.database = database.get();
        built.http = http.get();
        built.clock = &clock;
        built.switches = switches;
        return built;
    }

    static V3CommandTransportSwitches protocolOn() {
        V3CommandTransportSwitches switches;
        // Turns on the three protocol switches together. The intake and recovery switches keep
        // their defaults.
        switches.pullWire2 = switches.receiptProbe = switches.atomicSubmit = true;
        return switches;
    }

    // Members are destroyed in reverse order, so the HTTP transport goes before the API client it
    // was built on, and the clock outlasts all that point to it.
    testing::FakeClock clock;
    testing::FakeHttpServer server;
    std::unique_ptr<ApiClient> api;
    std::unique_ptr<V3HttpTransport> http;
    std::unique_ptr<ClientPilotDatabase> database;
};

std::string commandTransportRefusal(const std::function<void()>& build) {
    try {
        // An empty string means that construction passed. Another kind of exception is not caught
        // and fails the test.
        build();
    } catch (const ArgumentError& error) {
        return error.what();
    }
    return "";
}

TEST_F(V3CommandTransportTest, ConstructionRefusesSwitchesAndLeasesDeliveryCannotHonour) {
    struct Case {
        std::string name;
        std::function<void(V3CommandTransportParts&)> edit;
        std::string refusal;
    };
    // With the default time-out the lease must be strictly longer than 105 s: 105 s is refused and
    // one microsecond more is accepted. Raising the time-out to 30 s moves that limit to 120 s or
    // beyond, so the 120 s lease no longer passes.
    const std::vector<Case> cases = {
        {"defaults", [](V3CommandTransportParts&) {}, ""},
        {"a 105 s lease", [](V3CommandTransportParts& p) { p.durations.commandLease = std::chrono::seconds(105); },
         kCommandTransportLeaseMessage},
        {"a lease one microsecond past 105 s",
         [](V3CommandTransportParts& p) {
             p.durations.commandLease = std::chrono::seconds(105) + std::chrono::microseconds(1);
         },
         ""},
        {"a 30 s time-out under the 120 s lease",
         [](V3CommandTransportParts& p) { p.durations.requestTimeout = std::chrono::seconds(30); },
         kCommandTransportLeaseMessage},
        {"close recovery without the protocol switches",
         [](V3CommandTransportParts& p) { p.switches.finalPreserveNoDeposit.recovery = true; },
         kCommandTransportRentalMessage},
        {"cash adjudication recovery without atomic submit",
         [](V3CommandTransportParts& p) {
             // Starts from all three protocol switches and takes one away, so the missing atomic
             // submit is the one cause of the refusal.
             p.switches = protocolOn();
             p.switches.atomicSubmit = false;
             p.switches.cashAdjudicationRecovery = true;
         },
         kCommandTransportRentalMessage},
        {"the switch check comes before the lease check",
         [](V3CommandTransportParts& p) {
             // Both rules are broken at once, as a 105 s lease is refused by itself. The message
             // that comes back shows which check runs first.
             p.switches.rentalCreateIntake = true;
             p.durations.commandLease = std::chrono::seconds(105);
         },
         kCommandTransportRentalMessage},
        {"rental create with all three protocol switches",
         [](V3CommandTransportParts& p) {
             p.switches = protocolOn();
             p.switches.rentalCreateIntake = true;
         },
         ""},
    };
    for (const Case& c : cases) {
        // New parts for each case, so that one case's edits do not carry over into the next.
        V3CommandTransportParts built = parts();
        c.edit(built);
        EXPECT_EQ(commandTransportRefusal([&] { V3CommandTransport transport(built); }), c.refusal) << c.name;
    }
    // Neither accepted nor refused construction sends a request.
    EXPECT_EQ(server.requestCount(), 0u);
}

TEST_F(V3CommandTransportTest, HoldsCapabilitiesOfItsIntakeAndRecoverySwitches) {
    V3CommandTransportSwitches switches = protocolOn();
    switches.receiptProbe = false;
    switches.atomicSubmit = false;
    switches.pullWire2 = true;
    V3CommandTransport plain(parts(switches));
    // With just the pull wire on, the transport is contract aware but does not allow the second
    // receipt version.
    EXPECT_FALSE(plain.allowsReceiptV2());
    EXPECT_TRUE(plain.contractAware());

    switches = protocolOn();
    // One mode gets recovery alone and another gets intake alone. Either switch is enough for the
    // mode's capability, while the mode with neither stays false below.
    switches.partialPreserve.recovery = true;
    switches.finalPreserveCashDepositReturn.intake = true;
    switches.cashAdjudicationRecovery = true;
    V3CommandTransport transport(parts(switches));
    const V3CapabilityFlags& flags = transport.capabilities().flags();
    EXPECT_TRUE(flags.closePartialPreserve);
    EXPECT_FALSE(flags.closeFinalPreserveNoDeposit);
    EXPECT_TRUE(flags.closeFinalPreserveCashDepositReturn);
    EXPECT_TRUE(flags.cashAdjudication);
    EXPECT_FALSE(flags.rentalCreate);
    EXPECT_TRUE(transport.allowsReceiptV2());
    EXPECT_EQ(transport.deliveryBatch(), 32);
    EXPECT_EQ(transport.submitBatch(), 100);
    EXPECT_EQ(transport.changePage(), 64);
    EXPECT_EQ(transport.durations().probeRetryDelay, std::chrono::seconds(60));
}

TEST_F(V3CommandTransportTest, CloseModeTransportAuthority) {
    struct Case {
        std::string name;
        // The first value is intake and the second recovery, so {false, true} is a mode that may
        // finish old closes but take no new ones.
        V3CloseModeSwitches mode;
        std::optional<bool> authorizer;  // none: no authorizer
        // Decides how a missing authority is reported: as a problem when true, as a plain false
        // when not. A recovery mode without an authorizer is a problem either way.
        bool required;
        std::string outcome;  // "true", "false" or the problem code
        bool asked;
    };
    // Intake grants by itself without a question, even where the authorizer would refuse. With
    // neither switch on, an authorizer that would agree is not asked either. The authorizer's
    // answer counts in the recovery cases.
    const std::vector<Case> cases = {
        {"intake", {true, false}, false, true, "true", false},
        {"neither switch, required", {false, false}, true, true, "rental_close_transport_unauthorized", false},
        {"neither switch, feed cycle", {false, false}, true, false, "false", false},
        {"recovery without authorizer",
         {false, true},
         std::nullopt,
         false,
         "rental_close_recovery_scope_missing",
         false},
        {"recovery refused, required", {false, true}, false, true, "rental_close_recovery_not_authorized", true},
        {"recovery refused, feed cycle", {false, true}, false, false, "false", true},
        {"recovery granted", {false, true}, true, true, "true", true},
    };
    for (const Case& c : cases) {
        V3CommandTransportSwitches switches = protocolOn();
        switches.finalPreserveNoDeposit = c.mode;
        switches.partialPreserve.intake = true;  // another mode's intake does not count
        V3CommandTransportParts built = parts(switches);
        std::shared_ptr<RecordingRecoveryAuthorizer> authorizer;
        if (c.authorizer) authorizer = std::make_shared<RecordingRecoveryAuthorizer>(*c.authorizer);
        built.finalPreserveNoDepositRecovery = authorizer;
        // The authorizer of another mode would say yes, so the case without an authorizer also
        // shows that it is not used as a substitute.
        built.partialPreserveRecovery = std::make_shared<RecordingRecoveryAuthorizer>(true);
        V3CommandTransport transport(built);
        std::string outcome;
        try {
            outcome =
                testing::runTask(transport.authorizeCloseModeTransport(
                    V3RentalCloseMode::finalPreserveNoDeposit, "device-1", "org-1", "point-1", "user-1", c.required))
                    ? "true"
                    : "false";
        } catch (const NurvV3PilotDatabaseException& problem) {
            outcome = problem.code();
        }
        EXPECT_EQ(outcome, c.outcome) << c.name;
        // A null authorizer counts as not asked. ASSERT stops here on a mismatch, because the
        // lines below read the first question.
        ASSERT_EQ(authorizer && !authorizer->questions.empty(), c.asked) << c.name;
        if (c.asked) {
            // All four ids are different strings, so a swapped argument on the way to the question
            // would show.
            const RentalCloseRecoveryQuestion& asked = authorizer->questions.front();
            EXPECT_EQ(asked.organizationId, "org-1");
            EXPECT_EQ(asked.deviceId, "device-1");
            EXPECT_EQ(asked.pointId, "point-1");
            EXPECT_EQ(asked.actorUserId, "user-1");
        }
    }
}

QCoro::Task<Json> commandTransportFailingSend(std::exception_ptr failure) {
    std::rethrow_exception(failure);
    // Not reached, but it makes the function a coroutine: the exception is then held in the task
    // and comes out when it is awaited, not from the call itself.
    co_return Json::object();
}

TEST(V3RequestRunnerTest, MapsSendAndDecodeFailures) {
    struct Case {
        std::string name;
        std::exception_ptr sendFailure;
        std::function<int(const Json&)> decode;
        std::string outcome;
    };
    const auto decoded = [](const Json& answer) { return answer.at("n").get<int>(); };
    // The same body sent with 401 and 409 shows that the status decides: 401 stays an HTTP error,
    // while 409 becomes a server problem built from the body's code and message key. A body that
    // cannot be read gives a contract error with the HTTP status, and a format error gives one
    // without a status. Time-outs and state errors pass through unchanged.
    const std::vector<Case> cases = {
        {"an answer", nullptr, decoded, "7"},
        {"401 unchanged", std::make_exception_ptr(ApiHttpError(401, R"({"detail":{"code":"a","message_key":"b"}})")),
         decoded, "http 401"},
        {"409 problem", std::make_exception_ptr(ApiHttpError(409, R"({"detail":{"code":"a","message_key":"b"}})")),
         decoded, "NURV v3 API 409: a (b)"},
        {"500 not JSON", std::make_exception_ptr(ApiHttpError(500, "<html>")), decoded, "contract 500"},
        {"a format error while sending", std::make_exception_ptr(FormatError("not JSON")), decoded, "contract"},
        {"a time-out passes on", std::make_exception_ptr(DeadlineExceededError("late")), decoded, "deadline"},
        {"a decoder's format error", nullptr,
         [](const Json&) -> int { throwContractFormatError("n must be a string"); }, "contract"},
        {"a decoder's contract error keeps its status", nullptr,
         [](const Json&) -> int { throw V3ProtocolContractError(418); }, "contract 418"},
        {"a decoder's other failure passes on", nullptr, [](const Json&) -> int { throw StateError("off"); }, "state"},
    };
    for (const Case& c : cases) {
        // A null exception pointer means that the send succeeds with n = 7. The outer lambda
        // returns a task without being a coroutine, and the inner coroutine captures nothing, so
        // no task refers to a closure that is already gone.
        V3SendOperation send = [failure = c.sendFailure]() -> QCoro::Task<Json> {
            if (failure) return commandTransportFailingSend(failure);
            return []() -> QCoro::Task<Json> { co_return Json::object({{"n", 7}}); }();
        };
        std::string outcome;
        try {
            outcome = std::to_string(testing::runTask(runV3Request(std::move(send), c.decode)));
        } catch (const V3ProtocolContractError& error) {
            // The status is optional, so "contract 500" and plain "contract" tell an unreadable
            // answer from a failure that has no HTTP status.
            outcome = error.status() ? "contract " + std::to_string(*error.status()) : "contract";
        } catch (const V3ServerProblem& problem) {
            outcome = problem.what();
        } catch (const ApiHttpError& error) {
            outcome = "http " + std::to_string(error.status());
        } catch (const DeadlineExceededError&) {
            outcome = "deadline";
        } catch (const StateError&) {
            outcome = "state";
        }
        EXPECT_EQ(outcome, c.outcome) << c.name;
    }
}

}  // namespace
}  // namespace nurv

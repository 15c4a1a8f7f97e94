/*
 * Runs the rental command transport against a fake HTTP server and checks both the requests it
 * sends and the errors it raises. The fixture installs default routes that answer correctly for
 * submit, receipt probe, change pull and acknowledgement, and each test replaces a route or edits
 * an answer to provoke one failure. Some tests go through the capability gate, which picks the
 * wire version and headers. Others call the transport directly, to reach argument checks and
 * answer checks with modes of their own choosing. Routes and recorded requests last for a whole
 * test, so loops that count requests per row clear them first.
 */
#include "commands/transport/v3_transport_capabilities.h"

#include "command_fixtures.h"
#include "commands/transport/v3_request_runner.h"
#include "core/base/errors.h"
#include "core/errors/errors_pilot.h"
#include "core/net/api_client.h"

#include "core/net/http_test_support.h"
#include "support/async_test.h"
#include "support/fake_clock.h"
#include "support/fake_http_server.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>

namespace nurv {
namespace {

using testing::FakeResponse;
using testing::RecordedRequest;

// The organization and device ids have to be lowercase UUIDs, because the transport refuses any
// other form before it sends. One test passes this same organization id in capitals to prove it.
constexpr const char* kTransportTestOrganization = "0a1b2c3d-4e5f-4a6b-8c7d-9e0f1a2b3c4d";
constexpr const char* kTransportTestDevice = "4e5f6a7b-8c9d-4eaf-8b1c-3c4d5e6f7081";
constexpr const char* kTransportTestKey = "dk-5f0c9e2a71b4";

// An empty id keeps the operation id stored in the fixture file. A given id replaces only that
// field, so batch({"", other}) yields two commands that differ in nothing else.
Json transportTestCommand(const std::string& operationId = {}) {
    Json command = testing::readCommandFixture("envelope/rental_close_command.json");
    if (!operationId.empty()) command["operation_id"] = operationId;
    return command;
}

std::string transportTestOperation() { return transportTestCommand().at("operation_id").get<std::string>(); }

// Starts from a stored applied receipt and overwrites the two fields that tie it to a request, the
// operation id and the command hash. Without both, the transport would reject the default answers
// as belonging to another command.
Json transportTestReceipt(const CommandEnvelope& command) {
    Json receipt = testing::readCommandFixture("wire/applied_receipt.json");
    receipt["operation_id"] = command.operationId();
    receipt["request_hash"] = commandEnvelopeSha256(command);
    return receipt;
}

// The default routes use this to answer in the wire version the request asked for, since a wire 1
// answer to a wire 2 request counts as a protocol error.
bool transportTestWire2(const RecordedRequest& request) {
    return request.target.find("wire_version=2") != std::string::npos;
}

// Member order matters here. The transport is built on a reference to the API client, so it is
// declared after it and destroyed before it, and the server and clock outlive both.
class V3TransportTest : public ::testing::Test {
protected:
    void SetUp() override {
        api = std::make_unique<ApiClient>(testing::configFor(server.baseUrl()), testing::fixedInstallationId, clock);
        transport = std::make_unique<V3HttpTransport>(*api);
        // Parses the commands actually received and returns one matching receipt for each, in
        // request order. The edit hook runs on the bare receipt array before it is wrapped, so a
        // test can spoil one receipt while the surrounding answer stays well formed.
        server.route("POST", "/api/v3/commands/submit", [this](const RecordedRequest& request) {
            Json receipts = Json::array();
            const Json body = request.json();
            for (const Json& command : body.at("commands"))
                receipts.push_back(transportTestReceipt(parseCommandEnvelope(command)));
            if (submitAnswerEdit) submitAnswerEdit(receipts);
            return FakeResponse::json(200, serving::v3SubmitAnswer(receipts, transportTestWire2(request) ? 2 : 1));
        });
        // Answers that no receipt exists, with null in its place. The wire test reads this back as
        // permission to retry.
        server.route("POST", "/api/v3/receipts/probe", [](const RecordedRequest& request) {
            return FakeResponse::json(
                200, serving::v3ProbeAnswer(false, nullptr, true, nullptr, transportTestWire2(request) ? 2 : 1));
        });
        // The page is fixed at cursor 7 with no changes, whatever cursor the request carries, so
        // tests using this route pull from 7.
        server.route("GET", "/api/v3/changes/pull", [](const RecordedRequest& request) {
            return FakeResponse::json(
                200, serving::v3ChangePullAnswer(7, 7, Json::array(), transportTestWire2(request) ? 2 : 1));
        });
        server.route("POST", "/api/v3/changes/ack", [](const RecordedRequest& request) {
            // Echoes the acknowledged cursor and puts the head three further on: acknowledging 7
            // gives a head of 10, which lets a test tell the two numbers apart.
            const std::int64_t cursor = request.json().at("cursor").get<std::int64_t>();
            return FakeResponse::json(
                200, serving::v3ChangeAckAnswer(kTransportTestOrganization, kTransportTestDevice, cursor, cursor + 3));
        });
    }

    // The default list holds one empty id, which means one unmodified fixture command. The batch
    // constructor enforces its own length limit, so too many ids throw here, before any transport
    // call.
    CommandSubmitBatch batch(const std::vector<std::string>& ids = {""}) {
        std::vector<CommandEnvelope> commands;
        for (const std::string& id : ids) commands.push_back(parseCommandEnvelope(transportTestCommand(id)));
        return CommandSubmitBatch(std::move(commands));
    }

    // Every value is padded with spaces on purpose. Tests that compare the sent headers with the
    // bare values thereby also prove that the transport trims them.
    CommandSubmitCredentials credentials() {
        return {std::string(" ") + kTransportTestDevice + " ", " device-key ", " grant-1 ", " grant-secret "};
    }

    // Hash of the unmodified fixture command, which is what a correct receipt for a default batch
    // must carry.
    std::string hash() { return commandEnvelopeSha256(parseCommandEnvelope(transportTestCommand())); }

    testing::FakeClock clock;
    testing::FakeHttpServer server;
    std::unique_ptr<ApiClient> api;
    std::unique_ptr<V3HttpTransport> transport;
    // Read through the fixture at request time, so a test may set it after SetUp. It stays in
    // force for later submits in the same test until it is replaced, and an empty function leaves
    // the receipts alone.
    std::function<void(Json&)> submitAnswerEdit;
};

// Turns the flag names of a table row into a flag set.
V3CapabilityFlags transportTestFlags(const Json& names) {
    V3CapabilityFlags flags;
    for (const Json& name : names) {
        const std::string flag = name.get<std::string>();
        // Or-assignment keeps a flag that an earlier name switched on. A name that matches none of
        // these lines changes nothing and raises no error, so a misspelt flag in the table acts as
        // a flag left off.
        flags.pullWire2 |= flag == "pullWire2";
        flags.probeWire2 |= flag == "probeWire2";
        flags.submitWire2 |= flag == "submitWire2";
        flags.rentalCreate |= flag == "rentalCreate";
        flags.closePartialPreserve |= flag == "closePartialPreserve";
        flags.closeFinalPreserveNoDeposit |= flag == "closeFinalPreserveNoDeposit";
        flags.closeFinalPreserveCashDepositReturn |= flag == "closeFinalPreserveCashDepositReturn";
        flags.cashAdjudication |= flag == "cashAdjudication";
    }
    return flags;
}

bool transportTestHas(const Json& names, const char* name) {
    for (const Json& item : names) {
        if (item == name) return true;
    }
    return false;
}

// Table-driven: each row names an entry point, the enabled flags and the requested modes, and then
// either the exact refusal text or the query and headers that must go out.
TEST_F(V3TransportTest, EachEntryPointChecksItsCapabilityAndPicksItsWire) {
    const Json cases = testing::readCommandFixture("wire/transport_gates.json");
    // Pins the table size, so that rows lost from the file cannot pass unnoticed. Change it
    // together with the table.
    ASSERT_EQ(cases.size(), 23u);
    for (const Json& row : cases) {
        SCOPED_TRACE(row.at("case").get<std::string>());
        // The counts checked below, zero or one, are per row, so requests from the previous row
        // have to go first.
        server.clearRequests();
        const std::string call = row.at("call");
        const Json modeNames = row.value("modes", Json::array());
        // The initializer is positional: partial, final without deposit, final with cash deposit
        // return. A row without a modes list gets an empty array and so false for all three.
        V3CloseModes modes{transportTestHas(modeNames, "partialPreserve"),
                           transportTestHas(modeNames, "finalPreserveNoDeposit"),
                           transportTestHas(modeNames, "finalPreserveCashDepositReturn")};
        std::string refusal;
        try {
            // Built inside the try block, so a refusal raised while constructing the gate is
            // recorded in the same way as one raised by the call.
            V3TransportCapabilities capabilities(*transport, transportTestFlags(row.at("flags")));
            const CommandSubmitCredentials grant = credentials();
            // A call name that matches no branch sends nothing and leaves the refusal empty, so
            // the row fails below whether it expects a refusal or a request.
            if (call == "submit") {
                testing::runTask(capabilities.submitCommandBatch(grant, batch()));
            } else if (call == "submitContractAware") {
                // Rental creation is listed among the row's modes but travels as an argument of
                // its own, separate from the close modes.
                testing::runTask(capabilities.submitContractAwareBatch(
                    grant, batch(), transportTestHas(modeNames, "rentalCreate"), modes));
            } else if (call == "submitCash") {
                testing::runTask(capabilities.submitCashAdjudicationBatch(grant, batch()));
            } else if (call == "probe") {
                testing::runTask(capabilities.probeReceipt(kTransportTestDevice, kTransportTestKey,
                                                           transportTestOperation(), hash()));
            } else if (call == "probeContractAware") {
                testing::runTask(capabilities.probeReceiptContractAware(kTransportTestDevice, kTransportTestKey,
                                                                        transportTestOperation(), hash(), modes));
            } else if (call == "probeCash") {
                testing::runTask(capabilities.probeCashAdjudicationReceipt(kTransportTestDevice, kTransportTestKey,
                                                                           transportTestOperation(), hash()));
            } else if (call == "pull") {
                testing::runTask(capabilities.pullChanges("tok", kTransportTestDevice, kTransportTestKey, 7,
                                                          kTransportTestOrganization));
            } else if (call == "pullContractAware") {
                testing::runTask(capabilities.pullChangesContractAware("tok", kTransportTestDevice, kTransportTestKey,
                                                                       7, kTransportTestOrganization, modes));
            }
        } catch (const StateError& error) {
            // State and argument errors are both kept as text and compared with the row. An
            // exception of another type leaves the loop and fails the test.
            refusal = error.what();
        } catch (const ArgumentError& error) {
            refusal = error.what();
        }
        // A refusal must come before any network use, hence the exact message together with a
        // request count of zero.
        if (row.contains("refusal")) {
            EXPECT_EQ(refusal, row.at("refusal").get<std::string>());
            EXPECT_EQ(server.requestCount(), 0u);
            continue;
        }
        // These are assertions that stop the test, because reading the first recorded request
        // needs at least one to exist.
        ASSERT_EQ(refusal, "");
        ASSERT_EQ(server.requestCount(), 1u);
        const RecordedRequest& sent = server.requests().front();
        // Cutting the path off the target leaves the query with its question mark. For example,
        // "/api/v3/commands/submit?wire_version=2" leaves "?wire_version=2", and a request without
        // a query leaves an empty string.
        EXPECT_EQ(sent.target.substr(sent.path.size()), row.at("query").get<std::string>());
        EXPECT_EQ(sent.header("x-nurv-rental-close"), row.at("mode").get<std::string>());
        // Rows that don't mention creation or adjudication fall back to an empty string, so a
        // value sent in either header without being asked for fails the row.
        EXPECT_EQ(sent.header("x-nurv-rental-create"), row.value("create", ""));
        EXPECT_EQ(sent.header("x-nurv-cash-adjudication"), row.value("adjudication", ""));
    }
}

// A submit identifies itself by device and offline grant headers alone. An access token must not
// be attached.
TEST_F(V3TransportTest, SubmitSendsTheGrantAndNoBearer) {
    V3TransportCapabilities capabilities(
        *transport, transportTestFlags(Json::array(
                        {"pullWire2", "probeWire2", "submitWire2", "closeFinalPreserveCashDepositReturn"})));
    // The false leaves rental creation off, and only the third close mode is set, which has to
    // show up as the cash deposit return header value below.
    const CommandSubmitResponse response = testing::runTask(
        capabilities.submitContractAwareBatch(credentials(), batch(), false, V3CloseModes{false, false, true}));
    ASSERT_EQ(server.requestCount(), 1u);
    const RecordedRequest& sent = server.requests().front();
    EXPECT_EQ(sent.method, "POST");
    EXPECT_EQ(sent.target, "/api/v3/commands/submit?wire_version=2");
    EXPECT_EQ(sent.header("x-nurv-rental-close"), "final-preserve-cash-deposit-return-v1");
    EXPECT_EQ(sent.header("x-nurv-offline-grant-id"), "grant-1");
    EXPECT_EQ(sent.header("x-nurv-offline-grant-secret"), "grant-secret");
    EXPECT_EQ(sent.header("x-device-id"), kTransportTestDevice);
    EXPECT_EQ(sent.header("x-device-key"), "device-key");
    EXPECT_FALSE(sent.hasHeader("authorization"));
    // The body still says schema version 1 although the query asks for wire version 2. Only the
    // answer reports 2, so the two numbers must not be aligned with each other.
    EXPECT_EQ(sent.json(),
              Json::object(
                  {{"schema_version", 1},
                   {"commands", Json::array({commandEnvelopeToJson(parseCommandEnvelope(transportTestCommand()))})}}));
    EXPECT_EQ(response.schemaVersion, 2);
    ASSERT_EQ(response.receipts.size(), 1u);
    EXPECT_EQ(response.receipts[0].requestHash, hash());
}

// Makes the three calls first and inspects the recorded requests afterwards, so the indexes 0, 1
// and 2 below follow the call order.
TEST_F(V3TransportTest, ProbePullAndAcknowledgementOnTheWire) {
    V3TransportCapabilities capabilities(*transport,
                                         transportTestFlags(Json::array({"pullWire2", "probeWire2", "submitWire2"})));
    const std::string operation = transportTestOperation();
    std::string shouted = hash();
    // The cast to unsigned char is required, since toupper has undefined behaviour for negative
    // char values. The resulting upper-case hash is sent padded, and the body check below expects
    // it trimmed and in lower case again.
    for (char& c : shouted) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    const ReceiptProbeAnswer probe = testing::runTask(capabilities.probeReceipt(
        kTransportTestDevice, std::string(" ") + kTransportTestKey + " ", " " + operation + " ", "  " + shouted + " "));
    EXPECT_TRUE(probe.retryAllowed);
    EXPECT_EQ(probe.schemaVersion, 2);
    const V3ChangePullResponse page = testing::runTask(
        capabilities.pullChanges(" tok ", kTransportTestDevice, kTransportTestKey, 7, kTransportTestOrganization));
    EXPECT_EQ(page.cursor, 7);
    const ChangeAckReceipt ack = testing::runTask(
        capabilities.acknowledgeChanges("tok", kTransportTestDevice, kTransportTestKey, kTransportTestOrganization, 7));
    // The default route adds three to the acknowledged cursor, so 7 comes back with a head of 10.
    EXPECT_EQ(ack.headCursor, 10);

    ASSERT_EQ(server.requestCount(), 3u);
    const RecordedRequest& sentProbe = server.requests()[0];
    EXPECT_EQ(sentProbe.target, "/api/v3/receipts/probe?wire_version=2");
    EXPECT_EQ(sentProbe.json(),
              Json::object({{"operation_id", operation}, {"request_hash", hash()}, {"schema_version", 1}}));
    EXPECT_EQ(sentProbe.header("x-device-key"), kTransportTestKey);
    // A probe relies on the device headers only, so neither an access token nor any part of the
    // offline grant may be sent with it.
    for (const char* absent : {"authorization", "x-nurv-offline-grant-id", "x-nurv-offline-grant-secret"})
        EXPECT_FALSE(sentProbe.hasHeader(absent)) << absent;
    const RecordedRequest& sentPull = server.requests()[1];
    EXPECT_EQ(sentPull.method, "GET");
    // The caller gave no limit, so the 100 is the default page size. The comparison also fixes the
    // order of the query parameters.
    EXPECT_EQ(sentPull.target, "/api/v3/changes/pull?cursor=7&limit=100&wire_version=2");
    EXPECT_EQ(sentPull.header("authorization"), "Bearer tok");
    EXPECT_EQ(sentPull.header("x-device-id"), kTransportTestDevice);
    const RecordedRequest& sentAck = server.requests()[2];
    // No wire version is appended here even though all three wire 2 flags are on. Acknowledgements
    // have a single form.
    EXPECT_EQ(sentAck.target, "/api/v3/changes/ack");
    // Compared as text rather than as parsed JSON, so key order and the absence of spaces are part
    // of the expectation.
    EXPECT_EQ(sentAck.body.toStdString(), R"({"schema_version":1,"cursor":7})");
    EXPECT_EQ(sentAck.header("authorization"), "Bearer tok");
    EXPECT_FALSE(sentAck.hasHeader("x-nurv-rental-close"));
}

// Each row pairs the expected message with a call that breaks one rule. The calls go straight to
// the transport, so the refusals come from its own checks and not from the capability gate.
TEST_F(V3TransportTest, BadArgumentsSendNothing) {
    const std::vector<std::pair<std::string, std::function<void()>>> calls = {
        {"limit must be in 1..500",
         [&] {
             // The last argument is the limit, and 501 is the first value above the allowed range.
             testing::runTask(transport->pullChanges("tok", {}, 7, kTransportTestDevice, kTransportTestKey,
                                                     kTransportTestOrganization, 501));
         }},
        {"cursor must be in 0..9223372036854775807",
         [&] {
             // The upper bound in the message is the largest signed 64-bit integer, so for a
             // cursor of that type only a negative value can be out of range.
             testing::runTask(transport->pullChanges("tok", {}, -1, kTransportTestDevice, kTransportTestKey,
                                                     kTransportTestOrganization));
         }},
        {"expectedOrganizationId must be a lowercase UUID",
         [&] {
             testing::runTask(transport->pullChanges("tok", {}, 7, kTransportTestDevice, kTransportTestKey,
                                                     "0A1B2C3D-4E5F-4A6B-8C7D-9E0F1A2B3C4D"));
         }},
        {"deviceId must be a lowercase UUID",
         [&] {
             testing::runTask(
                 transport->requestChangeAck("tok", "device-1", kTransportTestKey, kTransportTestOrganization, 7));
         }},
        {"accessToken must not be empty",
         [&] {
             // A single space is not an empty string, but it is one after trimming, so the
             // emptiness check has to follow the trim.
             testing::runTask(transport->requestChangeAck(" ", kTransportTestDevice, kTransportTestKey,
                                                          kTransportTestOrganization, 7));
         }},
        {"offlineGrantSecret must not be empty",
         [&] {
             CommandSubmitCredentials grant = credentials();
             grant.offlineGrantSecret = "  ";
             testing::runTask(transport->sendCommandSubmit({}, grant, batch()));
         }},
        {"Rental v3 requires atomic wire version 2",
         [&] {
             CommandSubmitModes modes;
             // Only creation is switched on and wire 2 is left at its default. The transport
             // refuses this combination itself, so the rule holds for callers that bypass the
             // gate.
             modes.rentalCreate = true;
             testing::runTask(transport->sendCommandSubmit(modes, credentials(), batch()));
         }},
        {"requestHash: invalid SHA-256: " + hash().substr(1),
         [&] {
             // Dropping the first digit leaves 63 of the 64 hexadecimal digits. The message quotes
             // the rejected value, which is why the expected text is built from the same
             // expression.
             testing::runTask(transport->requestReceiptProbe({}, kTransportTestDevice, kTransportTestKey,
                                                             transportTestOperation(), hash().substr(1)));
         }},
    };
    for (const auto& [message, call] : calls) {
        try {
            call();
            // Reached only when the call threw nothing, which would otherwise let the row pass
            // silently.
            ADD_FAILURE() << message;
        } catch (const ArgumentError& error) {
            EXPECT_EQ(std::string(error.what()), message);
        }
    }
    std::vector<std::string> ids;
    // Adding to a twelve-digit base keeps the last UUID group at twelve digits, from 100000000000
    // to 100000000100. That makes 101 distinct, well-formed ids, one more than a batch may hold.
    for (int i = 0; i < 101; ++i) ids.push_back("00000000-0000-4000-8000-" + std::to_string(100000000000 + i));
    try {
        batch(ids);
        ADD_FAILURE();
    } catch (const ContractFormatError& error) {
        EXPECT_STREQ(error.what(), "commands length must be 1..100");
    }
    // Recorded requests are never cleared in this test, so this one check covers all the calls
    // above.
    EXPECT_EQ(server.requestCount(), 0u);
}

// Here every answer arrives with status 200, and what is wrong lies in the content or in its
// relation to the request. The rows share one server and run in order, so a route set by one row
// stays until another replaces it.
TEST_F(V3TransportTest, AnswersThatDoNotAnswerTheRequestAreProtocolErrors) {
    const std::string other = "00000000-0000-4000-8000-000000000077";
    const std::vector<std::pair<std::string, std::function<void()>>> calls = {
        {"a receipt hash one digit off",
         [&] {
             submitAnswerEdit = [](Json& receipts) {
                 std::string hash = receipts[0]["request_hash"];
                 // Swaps one character for a different digit: '0' becomes '1' and anything else
                 // becomes '0'. The value is still a valid hash in form, so only a comparison with
                 // the request can reject it.
                 hash[5] = hash[5] == '0' ? '1' : '0';
                 receipts[0]["request_hash"] = hash;
             };
             testing::runTask(transport->sendCommandSubmit({}, credentials(), batch()));
         }},
        {"one receipt for two commands",
         [&] {
             // Two commands go out and the second receipt is dropped, so the answer is valid in
             // itself but too short.
             submitAnswerEdit = [](Json& receipts) { receipts.erase(1); };
             testing::runTask(transport->sendCommandSubmit({}, credentials(), batch({"", other})));
         }},
        {"the same receipt twice",
         [&] {
             // The count of two is right, but the first command is answered twice and the second
             // not at all. A check of length alone would miss this.
             submitAnswerEdit = [](Json& receipts) { receipts[1] = receipts[0]; };
             testing::runTask(transport->sendCommandSubmit({}, credentials(), batch({"", other})));
         }},
        {"a wire 1 answer to an atomic submit",
         [&] {
             // Replaces the default route, which also takes the edit hook out of play. The hook
             // still holds the previous row's function and would add a second receipt, hiding the
             // version mismatch this row is about.
             server.route("POST", "/api/v3/commands/submit", [](const RecordedRequest& request) {
                 const Json command = request.json().at("commands")[0];
                 return FakeResponse::json(
                     200,
                     serving::v3SubmitAnswer(Json::array({transportTestReceipt(parseCommandEnvelope(command))}), 1));
             });
             CommandSubmitModes modes;
             modes.wire2 = true;
             testing::runTask(transport->sendCommandSubmit(modes, credentials(), batch()));
         }},
        {"a probe receipt of another operation",
         [&] {
             Json receipt = transportTestReceipt(parseCommandEnvelope(transportTestCommand()));
             // The hash still matches the probed command, so the operation id is the only thing
             // that can give this receipt away.
             receipt["operation_id"] = other;
             server.route("POST", "/api/v3/receipts/probe",
                          FakeResponse::json(200, serving::v3ProbeAnswer(true, true, false, receipt)));
             testing::runTask(transport->requestReceiptProbe({}, kTransportTestDevice, kTransportTestKey,
                                                             transportTestOperation(), hash()));
         }},
        {"a wire 1 page to a wire 2 pull",
         [&] {
             // The pull below asks for wire 2 through {true}, while this fixed page declares
             // version 1.
             server.route("GET", "/api/v3/changes/pull",
                          FakeResponse::json(200, serving::v3ChangePullAnswer(7, 7, Json::array(), 1)));
             testing::runTask(transport->pullChanges("tok", {true}, 7, kTransportTestDevice, kTransportTestKey,
                                                     kTransportTestOrganization));
         }},
        {"an acknowledgement of another cursor",
         [&] {
             // The request acknowledges 7 and the answer confirms 6. Accepting it would let the
             // caller treat an unconfirmed position as acknowledged.
             server.route("POST", "/api/v3/changes/ack",
                          FakeResponse::json(
                              200, serving::v3ChangeAckAnswer(kTransportTestOrganization, kTransportTestDevice, 6, 9)));
             testing::runTask(transport->requestChangeAck("tok", kTransportTestDevice, kTransportTestKey,
                                                          kTransportTestOrganization, 7));
         }},
        {"an acknowledgement with an extra key",
         [&] {
             Json answer = serving::v3ChangeAckAnswer(kTransportTestOrganization, kTransportTestDevice, 7, 9);
             // Organization, device and cursor all match the request, so the row fails only if
             // unknown keys are rejected.
             answer["extra"] = 1;
             server.route("POST", "/api/v3/changes/ack", FakeResponse::json(200, answer));
             testing::runTask(transport->requestChangeAck("tok", kTransportTestDevice, kTransportTestKey,
                                                          kTransportTestOrganization, 7));
         }},
        {"an answer that is no JSON",
         [&] {
             server.route("POST", "/api/v3/changes/ack", FakeResponse::text(200, "ok"));
             testing::runTask(transport->requestChangeAck("tok", kTransportTestDevice, kTransportTestKey,
                                                          kTransportTestOrganization, 7));
         }},
    };
    for (const auto& [name, call] : calls) {
        try {
            call();
            ADD_FAILURE() << name;
        } catch (const V3ProtocolContractError& error) {
            // All mismatches share one fixed text, so the row name is what tells them apart in
            // test output. The status is empty because the HTTP exchange itself succeeded.
            EXPECT_STREQ(error.what(), "NURV v3 response does not match the frozen protocol contract") << name;
            EXPECT_FALSE(error.status().has_value()) << name;
        }
    }
}

// Runs each failure case against both the probe and the submit path. A status with a well-formed
// problem body becomes a server problem, and one with any other body becomes a protocol error that
// keeps the status.
TEST_F(V3TransportTest, HttpFailuresBecomeCodedProblems) {
    const Json extraDetail = Json::parse(R"({"detail":{"code":"c","message_key":"m","extra":1}})");
    const Json longCode = serving::v3ProblemAnswer(std::string(161, 'c'), "m");
    // The problem flag selects the expected exception: true for V3ServerProblem, false for
    // V3ProtocolContractError.
    struct Case {
        std::string name;
        FakeResponse answer;
        int status;
        bool problem;
    };
    const std::vector<Case> cases = {
        {"a well-formed problem", FakeResponse::json(409, serving::v3ProblemAnswer("command_conflict", "errors.x")),
         409, true},
        {"a body that is no JSON", FakeResponse::text(500, "<html>"), 500, false},
        {"a detail with an extra key", FakeResponse::json(500, extraDetail), 500, false},
        {"a code of 161 characters", FakeResponse::json(422, longCode), 422, false},
        {"an old client", FakeResponse::json(426, serving::v3ProblemAnswer("client_too_old", "errors.update")), 426,
         true},
    };
    const std::vector<std::pair<std::string, std::function<void()>>> calls = {
        {"/api/v3/receipts/probe",
         [&] {
             testing::runTask(transport->requestReceiptProbe({}, kTransportTestDevice, kTransportTestKey,
                                                             transportTestOperation(), hash()));
         }},
        {"/api/v3/commands/submit",
         [&] { testing::runTask(transport->sendCommandSubmit({}, credentials(), batch())); }},
    };
    for (const auto& [path, call] : calls) {
        for (const Case& c : cases) {
            server.route("POST", path, c.answer);
            try {
                call();
                ADD_FAILURE() << path << ": " << c.name;
            } catch (const V3ServerProblem& problem) {
                EXPECT_TRUE(c.problem) << path << ": " << c.name;
                EXPECT_EQ(problem.status(), c.status) << c.name;
                // Searching backwards from position 0 can only match at the start, so this is a
                // prefix test, for example for "NURV v3 API 409: ".
                EXPECT_EQ(std::string(problem.what()).rfind("NURV v3 API " + std::to_string(c.status) + ": ", 0), 0u);
            } catch (const V3ProtocolContractError& error) {
                EXPECT_FALSE(c.problem) << path << ": " << c.name;
                // Unlike a mismatch inside a 200 answer, a failed request keeps its HTTP status
                // here, so the caller can still tell a 422 from a 500.
                EXPECT_EQ(error.status(), std::optional<int>(c.status)) << c.name;
            }
        }
    }
    // Status 401 is the exception to the mapping above. Even with a well-formed problem body it
    // has to surface as the plain HTTP error.
    for (const auto& [path, call] : calls) {
        server.route("POST", path, FakeResponse::json(401, serving::v3ProblemAnswer("expired", "x")));
        try {
            call();
            ADD_FAILURE() << path;
        } catch (const V3ServerProblem&) {
            ADD_FAILURE() << path << ": 401 must reach the caller unchanged";
        } catch (const ApiHttpError& error) {
            EXPECT_EQ(error.status(), 401) << path;
        }
    }
    server.route("POST", "/api/v3/receipts/probe", FakeResponse::json(409, serving::v3ProblemAnswer("a", "b")));
    try {
        testing::runTask(transport->requestReceiptProbe({}, kTransportTestDevice, kTransportTestKey,
                                                        transportTestOperation(), hash()));
        ADD_FAILURE();
    } catch (const V3ServerProblem& problem) {
        EXPECT_EQ(problem.code(), "a");
        EXPECT_EQ(problem.messageKey(), "b");
        // The full text is the status, the code and then the message key in parentheses.
        EXPECT_STREQ(problem.what(), "NURV v3 API 409: a (b)");
    }
    // Repeats the 401 rule for the pull, which is a GET with an access token and isn't part of the
    // table above.
    server.route("GET", "/api/v3/changes/pull", FakeResponse::json(401, serving::v3ProblemAnswer("expired", "x")));
    try {
        testing::runTask(
            transport->pullChanges("tok", {}, 7, kTransportTestDevice, kTransportTestKey, kTransportTestOrganization));
        ADD_FAILURE();
    } catch (const V3ServerProblem&) {
        ADD_FAILURE() << "401 must reach the caller unchanged";
    } catch (const ApiHttpError& error) {
        EXPECT_EQ(error.status(), 401);
    }
}

// The three answers lead to three different exception types: 409 to a server problem, 401 to the
// plain HTTP error, and the non-JSON 500 to a protocol error.
TEST_F(V3TransportTest, AnEchoedGrantSecretReachesNoErrorText) {
    // The server echoes the grant secret in its refusal; the secret went in
    // its header only and shows in no text the caller can log or display.
    const std::vector<FakeResponse> answers = {
        FakeResponse::json(409, serving::v3ProblemAnswer("grant-secret", "errors.grant-secret")),
        FakeResponse::json(401, serving::v3ProblemAnswer("grant-secret", "grant-secret")),
        FakeResponse::text(500, "bad grant-secret"),
    };
    for (const FakeResponse& answer : answers) {
        server.clearRequests();
        server.route("POST", "/api/v3/commands/submit", answer);
        std::string text;
        try {
            testing::runTask(transport->sendCommandSubmit({}, credentials(), batch()));
        } catch (const V3ServerProblem& problem) {
            // Joins every string the exception offers here, because the code and message key come
            // from the server and are where an echo would surface.
            text = std::string(problem.what()) + problem.code() + problem.messageKey();
        } catch (const ApiHttpError& error) {
            text = std::string(error.what()) + error.body();
        } catch (const V3ProtocolContractError& error) {
            text = error.what();
        }
        // An empty text would mean that nothing was thrown, and the search below would then pass
        // without having tested anything.
        EXPECT_FALSE(text.empty());
        EXPECT_EQ(text.find("grant-secret"), std::string::npos) << text;
        // One request per answer also shows that a failed submit isn't repeated.
        ASSERT_EQ(server.requestCount(), 1u);
        const RecordedRequest& sent = server.requests().front();
        EXPECT_EQ(sent.header("x-nurv-offline-grant-secret"), "grant-secret");
        EXPECT_EQ(sent.body.toStdString().find("grant-secret"), std::string::npos);
        EXPECT_EQ(sent.target.find("grant-secret"), std::string::npos);
    }
}

// The limit runs on the fake clock, so the test takes no real 25 seconds.
TEST_F(V3TransportTest, ASubmitIsOneAttemptWithinTwentyFiveSeconds) {
    server.route("POST", "/api/v3/commands/submit", FakeResponse::hang());
    testing::StartedTask<CommandSubmitResponse> task(transport->sendCommandSubmit({}, credentials(), batch()));
    // Time may move only once the request has reached the server and no connection is still being
    // opened. Otherwise the advance could fall before the wait for an answer begins.
    ASSERT_TRUE(
        testing::spinUntil([&] { return server.requestCount() == 1 && api->transport().connectingRequests() == 0; }));
    // Stops 1 ms short of 25000. Letting pending work run before the check gives a deadline that
    // fires too early the chance to show itself.
    clock.advance(std::chrono::milliseconds(24999));
    testing::spinPending();
    EXPECT_FALSE(task.done());
    clock.advance(std::chrono::milliseconds(1));
    ASSERT_TRUE(testing::spinUntil([&] { return task.done(); }));
    EXPECT_THROW(task.result(), DeadlineExceededError);
    // Running out of time must not trigger a second attempt, as the server may already have taken
    // the first one.
    EXPECT_EQ(server.requestCount(), 1u);
}

}  // namespace
}  // namespace nurv

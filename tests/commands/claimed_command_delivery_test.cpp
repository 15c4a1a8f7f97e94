/*
 * Runs the drain of persisted commands against a seeded database file and a fake HTTP server, then
 * checks both ends: the requests the server saw and the row each command was left in. A claimed
 * command passes local checks, a receipt probe, the reading of its grant secret, the submit and
 * the recording of the receipt, and the tests break off that path at different points. Probe and
 * submit answers are queued by the test; an empty queue gives an answer that lets the command
 * through. Retry and lease times are measured on a test clock that is advanced by hand. Loops call
 * reseed before useTransport, because the transport takes its database pointer from the fixture's
 * holder when it is built.
 */
#include "commands/dispatch/claimed_command_delivery.h"

#include "commands/database/offline_grant_secrets.h"
#include "commands/envelope/command_envelope.h"
#include "commands/fields/pilot_canonical_json.h"
#include "commands/transport/v3_command_transport.h"
#include "core/base/errors.h"
#include "core/errors/errors_pilot.h"
#include "core/json/contract_timestamps.h"
#include "core/net/api_client.h"
#include "delivery_step_seed.h"
#include "pilot_seed_fixture.h"
#include "proofs/close_proof_fixture.h"
#include "recording_recovery_authorizer.h"

#include "core/net/http_test_support.h"
#include "support/async_test.h"
#include "support/fake_http_server.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <deque>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace nurv {
namespace {

using std::chrono::seconds;
using testing::FakeResponse;
using testing::kPilotDevice;
using testing::kPilotGrant;
using testing::kPilotOrg;
using testing::kSeedGrantSecret;
using testing::pilotTestUuid;
using testing::RecordedRequest;
using testing::SeedCommand;
using testing::seedReceipt;
using testing::tamperStoredCommand;
using testing::withAdjudicationReference;

constexpr const char* kStepTestDeviceKey = "device-key-71c4";

using StepReply = std::function<FakeResponse(const RecordedRequest&)>;

// A target without wire_version=2 counts as version 1. Replies built on this fit the request they
// answer, so the same queued reply serves transports with the wire 2 switch on or off.
int stepTestWire(const RecordedRequest& request) {
    return request.target.find("wire_version=2") != std::string::npos ? 2 : 1;
}

// A probe answer in the wire version the probe asked for.
StepReply probeReply(bool found, Json identityMatch, bool retryAllowed, Json receipt = nullptr) {
    // The arguments are captured by value because the reply runs later, when the server is asked,
    // after the arranging code has returned.
    return [=](const RecordedRequest& request) {
        return FakeResponse::json(
            200, serving::v3ProbeAnswer(found, identityMatch, retryAllowed, receipt, stepTestWire(request)));
    };
}

StepReply fixedReply(FakeResponse response) {
    return [response](const RecordedRequest&) { return response; };
}

// Submit answers built from the commands the request carried.
StepReply submitReceipts(std::function<Json(const std::string& operationId, const std::string& hash)> receiptsOf) {
    return [receiptsOf](const RecordedRequest& request) {
        // The hash is computed from the command as it arrived, so a test can build a matching
        // receipt without knowing the hash beforehand. Reading the first element is enough, since
        // a submit carries one command.
        const CommandEnvelope command = parseCommandEnvelope(request.json().at("commands")[0]);
        return FakeResponse::json(
            200, serving::v3SubmitAnswer(receiptsOf(command.operationId(), commandEnvelopeSha256(command)),
                                         stepTestWire(request)));
    };
}

// One final receipt with the right id and hash at sequence 1: the answer used when a test queues
// no submit reply.
StepReply submitApplied() {
    return submitReceipts([](const std::string& id, const std::string& hash) {
        return Json::array({seedReceipt(id, hash, 1, "applied")});
    });
}

// Adds to the seeded database a server with the probe and submit routes, a client pointed at it
// and the transport under test. Tests queue the answers that matter to them, call drain and then
// read the rows and the request list.
class ClaimedCommandDeliveryTest : public testing::PilotSeedTest {
protected:
    void SetUp() override {
        PilotSeedTest::SetUp();
        api = std::make_unique<ApiClient>(testing::configFor(server.baseUrl()), testing::fixedInstallationId, clock);
        http = std::make_unique<V3HttpTransport>(*api);
        server.route("POST", "/api/v3/receipts/probe", [this](const RecordedRequest& request) {
            // With nothing queued the probe finds no receipt and allows a retry, which is the
            // answer that lets a submit follow.
            if (probes.empty()) return probeReply(false, nullptr, true)(request);
            // The reply is copied out before the pop, since pop_front destroys the queued
            // function. Each queued reply therefore answers one request, in the order of queueing.
            StepReply reply = probes.front();
            probes.pop_front();
            return reply(request);
        });
        server.route("POST", "/api/v3/commands/submit", [this](const RecordedRequest& request) {
            if (submits.empty()) return submitApplied()(request);
            StepReply reply = submits.front();
            submits.pop_front();
            return reply(request);
        });
        useTransport({});
    }

    // Replaces the transport with one built from the current database holder, switches and
    // recovery authorizer. These are picked up at the call, so a test that reseeds or swaps the
    // authorizer has to call this afterwards.
    void useTransport(V3CommandTransportSwitches switches) {
        V3CommandTransportParts parts;
        parts.database = holder.get();
        parts.http = http.get();
        parts.clock = &clock;
        parts.switches = switches;
        // One authorizer serves all three close modes, so a question from whichever mode lands in
        // the same list.
        parts.partialPreserveRecovery = recovery;
        parts.finalPreserveNoDepositRecovery = recovery;
        parts.finalPreserveCashDepositReturnRecovery = recovery;
        transport = std::make_unique<V3CommandTransport>(parts);
    }

    // Turns on the three protocol switches and leaves the command modes as they are by default.
    // The close and cash adjudication tests start from this and add the mode they need.
    static V3CommandTransportSwitches protocolOn() {
        V3CommandTransportSwitches switches;
        switches.pullWire2 = switches.receiptProbe = switches.atomicSubmit = true;
        return switches;
    }

    // The session of the seeded commands: the envelope fixture's point and
    // user.
    static DeliveryContext seededContext() {
        return {kPilotDevice, kStepTestDeviceKey, kPilotOrg, testing::kCloseProofPoint, testing::kCloseProofUser};
    }

    // Runs one pass to its end. An exception that ends the pass comes out of this call, which the
    // protector and close tests rely on.
    void drain(DeliveryContext context = seededContext()) {
        testing::runTask(drainPersistedCommands(transport.get(), PilotDrainMode::drainExisting, std::move(context)));
    }

    // A client update of the seed, as command n.
    std::string seedPlain(int n = 1, std::vector<std::string> dependencies = {}) {
        // The number n gives the operation id too, and the tests rely on lower numbers being
        // claimed first. The result is the envelope hash, which callers put into their receipts.
        SeedCommand command{pilotTestUuid(n), n};
        command.dependencies = std::move(dependencies);
        return seed->command(command);
    }

    // The paths the server was asked, in order ("probe" or "submit").
    std::string requestTrail() const {
        // An empty result means no request left the client. A path other than the two known ones
        // is listed as it is, so an unexpected call breaks the comparison instead of being
        // dropped.
        std::string trail;
        for (const RecordedRequest& request : server.requests()) {
            const std::string name = request.path == "/api/v3/receipts/probe"    ? "probe"
                                     : request.path == "/api/v3/commands/submit" ? "submit"
                                                                                 : request.path;
            trail += (trail.empty() ? "" : ",") + name;
        }
        return trail;
    }

    // The count comes back as text, hence the comparisons with "1" and "2".
    std::string receiptCount(const std::string& operationId) {
        return testing::pilotValue(
            file, "SELECT COUNT(*) FROM nurv_v3_receipt_events WHERE operation_id = '" + operationId + "'");
    }

    // Reads the clock when called, so it has to be compared before the test advances time again.
    std::string inSixtySeconds() const { return formatUtcIsoTimestamp(clock.now() + seconds(60)); }

    // Members are destroyed in reverse order, so the transport goes first, then the http and api
    // objects it was built on, and the server last.
    testing::FakeHttpServer server;
    std::unique_ptr<ApiClient> api;
    std::unique_ptr<V3HttpTransport> http;
    std::shared_ptr<testing::RecordingRecoveryAuthorizer> recovery =
        std::make_shared<testing::RecordingRecoveryAuthorizer>(true);
    std::unique_ptr<V3CommandTransport> transport;
    std::deque<StepReply> probes;
    std::deque<StepReply> submits;
};

TEST_F(ClaimedCommandDeliveryTest, EverySubmitFollowsAProbeAndCarriesTheGrantInItsHeadersOnly) {
    for (int n = 1; n <= 3; ++n) seedPlain(n);
    drain();
    EXPECT_EQ(requestTrail(), "probe,submit,probe,submit,probe,submit");
    // Both kinds of request identify the device. The two grant headers must be present on a submit
    // and absent from a probe, so the comparison with submit checks both directions.
    for (const RecordedRequest& request : server.requests()) {
        const bool submit = request.path == "/api/v3/commands/submit";
        EXPECT_EQ(request.header("x-device-id"), kPilotDevice);
        EXPECT_EQ(request.header("x-device-key"), kStepTestDeviceKey);
        EXPECT_EQ(request.hasHeader("x-nurv-offline-grant-id"), submit);
        EXPECT_EQ(request.hasHeader("x-nurv-offline-grant-secret"), submit);
        if (submit) {
            EXPECT_EQ(request.header("x-nurv-offline-grant-id"), kPilotGrant);
            EXPECT_EQ(request.header("x-nurv-offline-grant-secret"), kSeedGrantSecret);
            EXPECT_EQ(request.json().at("commands").size(), 1u);
        }
        // This runs for probes as well as submits: the secret may appear in neither body nor URL.
        EXPECT_EQ(request.body.toStdString().find(kSeedGrantSecret), std::string::npos);
        EXPECT_EQ(request.target.find(kSeedGrantSecret), std::string::npos);
    }
    // The probe asks for the command it precedes.
    const Json probe = server.requests()[0].json();
    EXPECT_EQ(probe.at("operation_id"), pilotTestUuid(1));
    // The probe asks by the digest stored in the row, so the server can tell this command from
    // another request under the same operation id.
    EXPECT_EQ(probe.at("request_hash"), column(pilotTestUuid(1), "envelope_sha256"));
    for (int n = 1; n <= 3; ++n) {
        EXPECT_EQ(column(pilotTestUuid(n), "status"), "applied");
        EXPECT_EQ(column(pilotTestUuid(n), "lease_token"), "");
        EXPECT_EQ(receiptCount(pilotTestUuid(n)), "1");
    }
    EXPECT_EQ(server.requestLog().find(kSeedGrantSecret), std::string::npos);
    // The grant row keeps the secret in protected form, so the plain text must not turn up in a
    // snapshot of the rows either.
    EXPECT_EQ(testing::pilotRowsSnapshot(file).find(kSeedGrantSecret), std::string::npos);
}

// One row of the step's outcomes: what the file and the server hold, and
// where command 1 ends.
struct StepOutcomeRow {
    const char* label;
    // Seeds command 1 and queues any answers that differ from the defaults. It runs after the
    // database and queues have been reset.
    std::function<void()> arrange;
    // In the form requestTrail returns; empty when the claim must end before a request is sent.
    const char* trail;
    const char* status;
    // In the table "probe" goes with a command that waits for its receipt, "none" with one set
    // aside for attention and "submit" with an applied one.
    const char* action;
    const char* code;
    // True expects next_retry_at to be exactly sixty seconds from now; false expects it empty.
    bool probeInSixtySeconds;
    const char* receipts;
};

// The outcomes fall into groups. An answer that settles nothing, such as a failed call or a
// receipt that cannot be trusted, leaves the command in pending_external with a probe due in sixty
// seconds. A broken local identity, an unsupported close, an unusable grant or a contradiction
// with what is on record moves it to attention with no retry time. An applied receipt ends it.
TEST_F(ClaimedCommandDeliveryTest, EachOutcomeEndsTheClaimInItsState) {
    const std::string op = pilotTestUuid(1);
    // Reads the digest from the row when called, so an arrange function has to seed the command
    // before using it.
    const auto receiptFor = [this, op](std::int64_t sequence, const std::string& status, bool retryable) {
        return seedReceipt(op, column(op, "envelope_sha256"), sequence, status, retryable);
    };
    // These three answers are each used once for a probe and once for a submit. A coded refusal
    // and a bare 500 end alike in both places.
    const FakeResponse html = FakeResponse::text(500, "<html>");
    const FakeResponse conflict = FakeResponse::json(409, serving::v3ProblemAnswer("command_conflict", "errors.x"));
    const FakeResponse expired = FakeResponse::json(401, serving::v3ProblemAnswer("session_expired", "errors.y"));
    const std::vector<StepOutcomeRow> rows = {
        {"an envelope that does not read",
         [&] {
             seedPlain();
             Json unreadable = testing::seedCommandEnvelope(SeedCommand{op, 1});
             // The stored digest no longer matches this text either, yet the expected code is the
             // one for an invalid envelope: reading comes before comparing digests.
             unreadable["contract"] = "unknown.v9";
             tamperStoredCommand(*db, op, "envelope_json", encodePilotCanonicalJson(unreadable));
         },
         "", "attention", "none", "local_command_identity_invalid", false, "0"},
        {"a stored digest that is not the envelope's",
         [&] {
             seedPlain();
             // Well-formed as a digest but not the envelope's, so the row fails on the comparison
             // and not on its shape.
             tamperStoredCommand(*db, op, "envelope_sha256", std::string(64, 'a'));
         },
         "", "attention", "none", "local_command_identity_mismatch", false, "0"},
        {"an envelope of another device in this device's row",
         [&] {
             seedPlain();
             SeedCommand other{op, 1};
             other.deviceId = "77777777-7777-4777-8777-777777777777";
             // Text and digest are replaced together and agree with each other. What remains wrong
             // is that the envelope names another device than the row.
             const testing::SeedEnvelopeText text = testing::seedEnvelopeText(testing::seedCommandEnvelope(other));
             tamperStoredCommand(*db, op, "envelope_json", text.text);
             tamperStoredCommand(*db, op, "envelope_sha256", text.sha256);
         },
         "", "attention", "none", "local_command_identity_mismatch", false, "0"},
        {"a cash adjudication while its switches are off",
         [&] {
             // Being switched off says nothing against the command, so it waits and is looked at
             // again in sixty seconds instead of going to attention, although no request was sent.
             seed->commandWithEnvelope(SeedCommand{op, 1}, testing::seedAdjudicationEnvelope(op, 1));
         },
         "", "pending_external", "probe", "cash_adjudication_transport_unavailable", true, "0"},
        {"a close with an unsupported deposit resolution",
         [&] {
             seed->commandWithEnvelope(SeedCommand{op, 1}, testing::seedUnsupportedCloseEnvelope(op, 1));
         },
         "", "attention", "none", "rental_close_mode_unsupported", false, "0"},
        {"a probe answered 500 without a problem body",
         [&] {
             seedPlain();
             probes.push_back(fixedReply(html));
         },
         "probe", "pending_external", "probe", "receipt_probe_failed", true, "0"},
        {"a probe refused 409",
         [&] {
             seedPlain();
             probes.push_back(fixedReply(conflict));
         },
         "probe", "pending_external", "probe", "receipt_probe_failed", true, "0"},
        {"a probe refused 401",
         [&] {
             seedPlain();
             probes.push_back(fixedReply(expired));
         },
         "probe", "pending_external", "probe", "receipt_probe_failed", true, "0"},
        {"a probe receipt whose entities do not fit the command",
         [&] {
             seedPlain();
             // Id, hash and sequence are right; the added adjudication reference does not belong
             // to a plain client update, so the receipt is not recorded.
             probes.push_back(
                 probeReply(true, true, false, withAdjudicationReference(receiptFor(2, "applied", false))));
         },
         "probe", "pending_external", "probe", "receipt_probe_untrusted", true, "0"},
        {"a probe receipt of sequence 0",
         [&] {
             seedPlain();
             // Sequence 0 marks a receipt that is not durable. It matches the command but is
             // neither recorded nor taken as leave to submit.
             probes.push_back(probeReply(true, true, true, receiptFor(0, "pending_external", true)));
         },
         "probe", "pending_external", "probe", "receipt_probe_not_durable", true, "0"},
        {"a probe that found another request under the operation",
         [&] {
             seedPlain();
             // The operation id is already tied to a different request on the server, so probing
             // again would not change the answer and the command goes to attention.
             probes.push_back(probeReply(true, false, false));
         },
         "probe", "attention", "none", "receipt_identity_mismatch", false, "0"},
        // The probe reader refuses a not-found answer that allows no retry,
        // so the command is probed again and nothing is submitted.
        {"a probe that found nothing and allows no retry",
         [&] {
             seedPlain();
             probes.push_back(probeReply(false, nullptr, false));
         },
         "probe", "pending_external", "probe", "receipt_probe_failed", true, "0"},
        {"a probe that found a final applied receipt",
         [&] {
             seedPlain();
             // A final receipt found by the probe settles the command without a submit, and it is
             // recorded like one from a submit.
             probes.push_back(probeReply(true, true, false, receiptFor(3, "applied", false)));
         },
         "probe", "applied", "submit", "", false, "1"},
        {"a grant whose secret was cleared",
         [&] {
             seedPlain();
             // The probe still goes out, because the secret is read only once a submit is about to
             // follow.
             testing::runTask(clearOfflineGrantSecret(holder.get(), kPilotGrant));
         },
         "probe", "attention", "none", "offline_grant_unavailable", false, "0"},
        {"a grant whose secret the protector refuses as damaged",
         [&] {
             seedPlain();
             // Here the protector gives a verdict on the stored bytes, which retrying would not
             // alter. A protector that fails to answer is a different case, tested further down
             // with setFailureCode.
             memoryProtector->setRefusing(true);
         },
         "probe", "attention", "none", "offline_grant_unprotectable", false, "0"},
        {"a submit answered 500 without a problem body",
         [&] {
             seedPlain();
             // The server may have applied the command before the answer failed, so the next step
             // is a probe and not a second submit.
             submits.push_back(fixedReply(html));
         },
         "probe,submit", "pending_external", "probe", "command_submit_indeterminate", true, "0"},
        // Kept as specified: a coded refusal of the submit is left to the
        // next probe like any failed submit.
        {"a submit refused 409",
         [&] {
             seedPlain();
             submits.push_back(fixedReply(conflict));
         },
         "probe,submit", "pending_external", "probe", "command_submit_indeterminate", true, "0"},
        {"a submit refused 401",
         [&] {
             seedPlain();
             submits.push_back(fixedReply(expired));
         },
         "probe,submit", "pending_external", "probe", "command_submit_indeterminate", true, "0"},
        {"a submit answered without receipts",
         [&] {
             seedPlain();
             submits.push_back(submitReceipts([](const std::string&, const std::string&) { return Json::array(); }));
         },
         "probe,submit", "pending_external", "probe", "command_submit_receipt_missing", true, "0"},
        {"a submit receipt of sequence 0",
         [&] {
             seedPlain();
             submits.push_back(submitReceipts([](const std::string& id, const std::string& hash) {
                 return Json::array({seedReceipt(id, hash, 0, "pending_external", true)});
             }));
         },
         "probe,submit", "pending_external", "probe", "ephemeral_submit_receipt", true, "0"},
        {"two receipts for the one command",
         [&] {
             seedPlain();
             submits.push_back(submitReceipts([](const std::string& id, const std::string& hash) {
                 // Either receipt would be accepted alone; the submit of one command has to bring
                 // exactly one.
                 const Json receipt = seedReceipt(id, hash, 1, "applied");
                 return Json::array({receipt, receipt});
             }));
         },
         "probe,submit", "pending_external", "probe", "command_submit_receipt_untrusted", true, "0"},
        {"a submit receipt whose hash is one digit off",
         [&] {
             seedPlain();
             submits.push_back(submitReceipts([](const std::string& id, const std::string& hash) {
                 std::string off = hash;
                 // Writes '1' over a '0' and '0' over anything else, so the digit differs whatever
                 // the hash was.
                 off[7] = off[7] == '0' ? '1' : '0';
                 return Json::array({seedReceipt(id, off, 1, "applied")});
             }));
         },
         "probe,submit", "pending_external", "probe", "command_submit_receipt_untrusted", true, "0"},
        {"a submit receipt whose entities do not fit the command",
         [&] {
             seedPlain();
             submits.push_back(submitReceipts([](const std::string& id, const std::string& hash) {
                 return Json::array({withAdjudicationReference(seedReceipt(id, hash, 1, "applied"))});
             }));
         },
         "probe,submit", "pending_external", "probe", "command_submit_receipt_untrusted", true, "0"},
        {"a submit receipt that contradicts the recorded one",
         [&] {
             seedPlain();
             // The file already holds sequence 1 with one reason and the submit answers sequence 1
             // with another. The new receipt fits the command, so the conflict is with the
             // history: the recorded receipt stays and the count remains 1.
             seed->receipt(receiptFor(1, "pending_external", true));
             submits.push_back(submitReceipts([](const std::string& id, const std::string& hash) {
                 Json receipt = seedReceipt(id, hash, 1, "pending_external", true);
                 receipt["reason_code"] = "other_reason";
                 return Json::array({receipt});
             }));
         },
         "probe,submit", "attention", "none", "receipt_history_identity_mismatch", false, "1"},
        {"a submit answered with a retryable conflict",
         [&] {
             seedPlain();
             submits.push_back(submitReceipts([](const std::string& id, const std::string& hash) {
                 // A retryable conflict is recorded but does not end the command; it returns to
                 // pending_external with the receipt's own reason code as its last error.
                 return Json::array({seedReceipt(id, hash, 1, "conflict", true)});
             }));
         },
         "probe,submit", "pending_external", "probe", "conflict_reason", true, "1"},
        {"a submit answered with an applied receipt", [&] { seedPlain(); }, "probe,submit", "applied", "submit", "",
         false, "1"},
        // The retained probe receipt takes the place of the probe-required
        // transition: it is recorded again, now ending the lease.
        {"a retryable pending_external probe receipt, then a failed submit",
         [&] {
             seedPlain();
             // The last error is the receipt's reason and not command_submit_indeterminate,
             // although it was the submit that failed.
             probes.push_back(probeReply(true, true, true, receiptFor(2, "pending_external", true)));
             submits.push_back(fixedReply(html));
         },
         "probe,submit", "pending_external", "probe", "pending_external_reason", true, "1"},
    };
    int n = 0;
    for (const StepOutcomeRow& row : rows) {
        SCOPED_TRACE(row.label);
        // Protector settings made by one row are undone first, so that the next row starts with a
        // protector that works.
        memoryProtector->setFailureCode(std::nullopt);
        memoryProtector->setRefusing(false);
        reseed("outcome-" + std::to_string(++n) + ".db");
        useTransport({});
        server.clearRequests();
        // A row that ends before its request leaves its replies unused, and they would answer the
        // next row's requests.
        probes.clear();
        submits.clear();
        row.arrange();
        drain();
        EXPECT_EQ(requestTrail(), row.trail);
        EXPECT_EQ(column(op, "status"), row.status);
        EXPECT_EQ(column(op, "next_delivery_action"), row.action);
        EXPECT_EQ(column(op, "last_error_code"), row.code);
        EXPECT_EQ(column(op, "next_retry_at"), row.probeInSixtySeconds ? inSixtySeconds() : "");
        // The claim is over in each outcome: the lease is gone and one attempt is counted, even
        // for rows that sent nothing.
        EXPECT_EQ(column(op, "lease_token"), "");
        EXPECT_EQ(column(op, "attempt_count"), "1");
        EXPECT_EQ(receiptCount(op), row.receipts);
    }
}

TEST_F(ClaimedCommandDeliveryTest, ARetainedProbeReceiptIsRecordedOnceAndEndsTheLeaseWhenTheSubmitFails) {
    const std::string hash = seedPlain();
    // Sequence 2, retryable and with a retry allowed: durable enough to record, but not final, so
    // the submit still follows.
    const Json pending = seedReceipt(pilotTestUuid(1), hash, 2, "pending_external", true);
    probes.push_back(probeReply(true, true, true, pending));
    submits.push_back(fixedReply(FakeResponse::text(500, "<html>")));
    drain();
    EXPECT_EQ(requestTrail(), "probe,submit");
    // The submit went out under the lease the probe receipt kept.
    EXPECT_EQ(server.requests()[1].header("x-nurv-offline-grant-id"), kPilotGrant);
    EXPECT_EQ(testing::pilotValue(file, "SELECT receipt_sequence || ' ' || status FROM nurv_v3_receipt_events"),
              "2 pending_external");
    EXPECT_EQ(column(pilotTestUuid(1), "next_retry_at"), inSixtySeconds());

    // Sixty seconds later the next pass starts with a probe again.
    clock.advance(seconds(60));
    server.clearRequests();
    // The final receipt has a higher sequence than the one on record, so it extends the history
    // instead of contradicting it.
    probes.push_back(probeReply(true, true, false, seedReceipt(pilotTestUuid(1), hash, 3, "applied")));
    drain();
    EXPECT_EQ(requestTrail(), "probe");
    EXPECT_EQ(column(pilotTestUuid(1), "status"), "applied");
    EXPECT_EQ(column(pilotTestUuid(1), "attempt_count"), "2");
    // Sequence 2 from the first pass and 3 from the second. If the retained receipt had been
    // stored twice, this would be 3.
    EXPECT_EQ(receiptCount(pilotTestUuid(1)), "2");
}

// A server that takes the submit and drops the connection without a byte of
// an answer receives it once: the command waits for its probe, and the next
// pass asks the probe before anything could be submitted again.
TEST_F(ClaimedCommandDeliveryTest, ASubmitWhoseConnectionClosesUnansweredGoesOutOnceAndIsProbedNext) {
    const std::string hash = seedPlain();
    submits.push_back(fixedReply(FakeResponse::close()));
    drain();
    // Gives events still queued a chance to run, so that a resend by the HTTP layer would show up
    // in the trail read next.
    testing::spinPending();
    EXPECT_EQ(requestTrail(), "probe,submit") << server.requestLog();
    EXPECT_EQ(column(pilotTestUuid(1), "status"), "pending_external");
    EXPECT_EQ(column(pilotTestUuid(1), "last_error_code"), "command_submit_indeterminate");
    EXPECT_EQ(column(pilotTestUuid(1), "next_retry_at"), inSixtySeconds());
    EXPECT_EQ(column(pilotTestUuid(1), "lease_token"), "");

    // Before the probe is due nothing goes out.
    clock.advance(seconds(59));
    server.clearRequests();
    drain();
    EXPECT_EQ(requestTrail(), "");

    // The server had applied it: the probe finds the receipt, no second submit.
    clock.advance(seconds(1));
    probes.push_back(probeReply(true, true, false, seedReceipt(pilotTestUuid(1), hash, 1, "applied")));
    drain();
    EXPECT_EQ(requestTrail(), "probe");
    EXPECT_EQ(column(pilotTestUuid(1), "status"), "applied");
}

TEST_F(ClaimedCommandDeliveryTest, OnlyAnAppliedReceiptLetsADependentCommandGoInTheSamePass) {
    struct Case {
        const char* label;
        const char* trail;
        const char* second;
    };
    // A dependency applied in the pass lets its dependant go; one whose
    // probe failed holds it back without a request.
    const std::vector<Case> cases = {
        {"applied through the probe", "probe,probe,submit", "applied"},
        {"probe failed", "probe", "pending_external"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        // The first seven characters of the label give each case its own file, "applied.db" and
        // "probe f.db".
        reseed(std::string(c.label).substr(0, 7) + ".db");
        useTransport({});
        server.clearRequests();
        const std::string hash = seedPlain(1);
        seedPlain(2, {pilotTestUuid(1)});
        const bool applied = std::string(c.label).starts_with("applied");
        // Just the first probe is scripted. In the applied case command 2 takes the default
        // answers, which give the second probe and the submit in the trail.
        probes.push_back(applied ? probeReply(true, true, false, seedReceipt(pilotTestUuid(1), hash, 1, "applied"))
                                 : fixedReply(FakeResponse::text(500, "<html>")));
        drain();
        EXPECT_EQ(requestTrail(), c.trail);
        EXPECT_EQ(column(pilotTestUuid(2), "status"), c.second);
        if (!applied) {
            // The dependant carries a code of its own, so it can be told apart from a command
            // whose own probe failed.
            EXPECT_EQ(column(pilotTestUuid(2), "last_error_code"), "dependency_not_ready");
        }
    }
}

// Mended: a protector that cannot answer now is no refusal of the grant,
// whatever its code (EACCES of an unreadable key is 13, the number the
// system protector also gives refused bytes). The failure ends the pass
// with the claim's lease in place and the secret kept; once the lease has
// run out the command is claimed again and goes out with its secret. It
// never reaches attention.
TEST_F(ClaimedCommandDeliveryTest, AGrantProtectorThatCannotAnswerNowEndsThePassAndTheCommandIsSentLater) {
    for (const int code : {ENOENT, EACCES}) {
        SCOPED_TRACE(code);
        reseed("unanswered-" + std::to_string(code) + ".db");
        useTransport({});
        server.clearRequests();
        seedPlain(1);
        seedPlain(2);
        memoryProtector->setFailureCode(code);
        try {
            drain();
            ADD_FAILURE() << "the pass must end";
        } catch (const StateError& error) {
            // The number in the message is the code set above, so the failure reaches the caller
            // with its cause.
            EXPECT_EQ(std::string(error.what()), "DPAPI unprotect failed: " + std::to_string(code));
        }
        // Command 1 was probed before its secret was needed, and the pass ended there; command 2
        // was not claimed and stays pending.
        EXPECT_EQ(requestTrail(), "probe");
        EXPECT_EQ(column(pilotTestUuid(1), "status"), "in_flight");
        EXPECT_NE(column(pilotTestUuid(1), "lease_token"), "");
        EXPECT_EQ(column(pilotTestUuid(1), "last_error_code"), "");
        EXPECT_EQ(column(pilotTestUuid(2), "status"), "pending");
        // Joins two facts in one value: "1 -" means the protected secret is present and no
        // clearing time was set.
        const std::string secretKept =
            "SELECT (protected_secret IS NOT NULL) || ' ' || IFNULL(secret_cleared_at, '-') "
            "FROM nurv_v3_offline_grants";
        EXPECT_EQ(testing::pilotValue(file, secretKept), "1 -");

        memoryProtector->setFailureCode(std::nullopt);
        // The lease lasts 120 seconds on this clock. At 119 command 1 is still held, and the one
        // more second below makes it claimable again.
        clock.advance(seconds(119));
        server.clearRequests();
        drain();
        // Command 1's lease still runs; command 2 goes out.
        EXPECT_EQ(requestTrail(), "probe,submit");
        EXPECT_EQ(column(pilotTestUuid(1), "status"), "in_flight");

        clock.advance(seconds(1));
        server.clearRequests();
        drain();
        EXPECT_EQ(requestTrail(), "probe,submit");
        ASSERT_EQ(server.requests().size(), 2u);
        EXPECT_EQ(server.requests()[1].header("x-nurv-offline-grant-secret"), kSeedGrantSecret);
        EXPECT_EQ(column(pilotTestUuid(1), "status"), "applied");
        // The pass that ended with the exception counts as the first attempt. A claim released by
        // the offline window, in the next test, does not count.
        EXPECT_EQ(column(pilotTestUuid(1), "attempt_count"), "2");
        EXPECT_EQ(testing::pilotValue(file, secretKept), "1 -");
    }
}

// Mended: once a probe past its time-out has opened the transport's offline
// window, the next claimed command's probe is refused before it is sent.
// That command is given back as it was (no attempt, no probe retry) and the
// pass ends; the later commands are not claimed.
TEST_F(ClaimedCommandDeliveryTest, ARequestRefusedByTheOfflineWindowEndsThePassAndReleasesTheClaim) {
    seedPlain(1);
    seedPlain(2);
    seedPlain(3);
    probes.push_back(fixedReply(FakeResponse::hang()));
    // The pass is started but not awaited, because its first probe hangs and the clock has to move
    // while it waits.
    testing::StartedTask<DrainResult> pass(
        drainPersistedCommands(transport.get(), PilotDrainMode::drainExisting, seededContext()));
    ASSERT_TRUE(testing::spinUntil([&] { return server.requestCount() == 1; }));
    // The request has reached the server and the connection stands before time moves, so the 25
    // seconds run out on a probe already sent, not on one still being set up.
    ASSERT_TRUE(testing::waitUntilConnected(api->transport()));
    clock.advance(seconds(25));
    ASSERT_TRUE(testing::spinUntil([&] { return pass.done(); }));
    // Unlike a protector failure, the offline window ends the pass without an exception.
    ASSERT_NO_THROW(pass.result());
    EXPECT_TRUE(api->isOffline());
    EXPECT_EQ(requestTrail(), "probe");
    // The command whose probe went out waits for its probe.
    EXPECT_EQ(column(pilotTestUuid(1), "status"), "pending_external");
    EXPECT_EQ(column(pilotTestUuid(1), "last_error_code"), "receipt_probe_failed");
    EXPECT_EQ(column(pilotTestUuid(1), "attempt_count"), "1");
    // A released claim leaves no trace: status, attempt count, lease, retry time and error are as
    // they were before it.
    for (const int n : {2, 3}) {
        SCOPED_TRACE(n);
        const std::string op = pilotTestUuid(n);
        EXPECT_EQ(column(op, "status"), "pending");
        EXPECT_EQ(column(op, "attempt_count"), "0");
        EXPECT_EQ(column(op, "lease_token"), "");
        EXPECT_EQ(column(op, "next_retry_at"), "");
        EXPECT_EQ(column(op, "last_error_code"), "");
    }

    // Once the window has passed, the released commands go out.
    clock.advance(seconds(16));
    server.clearRequests();
    drain();
    EXPECT_EQ(requestTrail(), "probe,submit,probe,submit");
    EXPECT_EQ(column(pilotTestUuid(2), "status"), "applied");
    // The first claim was given back uncounted, so this delivery is attempt 1.
    EXPECT_EQ(column(pilotTestUuid(2), "attempt_count"), "1");
}

TEST_F(ClaimedCommandDeliveryTest, AClaimTakenAwayDuringTheProbeEndsThatCommandOnly) {
    seedPlain(1);
    seedPlain(2);
    probes.push_back([this](const RecordedRequest& request) {
        // Another worker touches the row while the probe is out.
        db->execute("UPDATE nurv_v3_commands SET updated_at = '2026-01-01T00:00:00.500Z' WHERE operation_id = ?",
                    {pilotTestUuid(1)});
        // This answer would normally move the command to attention with receipt_identity_mismatch.
        // The row below shows neither, so the lost claim wrote nothing.
        return probeReply(true, false, false)(request);
    });
    drain();
    // The pass goes on after the lost claim: the second probe and the submit are those of command
    // 2.
    EXPECT_EQ(requestTrail(), "probe,probe,submit");
    EXPECT_EQ(column(pilotTestUuid(1), "status"), "in_flight");
    EXPECT_EQ(column(pilotTestUuid(1), "last_error_code"), "");
    EXPECT_EQ(column(pilotTestUuid(2), "status"), "applied");
}

TEST_F(ClaimedCommandDeliveryTest, AnEchoedGrantSecretIsNeitherStoredNorRaised) {
    seedPlain();
    // The secret is placed in both the code and the message key of the answer, so storing either
    // one would put it in a row.
    submits.push_back(fixedReply(FakeResponse::json(
        409, serving::v3ProblemAnswer(kSeedGrantSecret, std::string("errors.") + kSeedGrantSecret))));
    drain();
    // The stored code is the client's own and not the text the server sent.
    EXPECT_EQ(column(pilotTestUuid(1), "last_error_code"), "command_submit_indeterminate");
    EXPECT_EQ(testing::pilotRowsSnapshot(file).find(kSeedGrantSecret), std::string::npos);
    ASSERT_EQ(requestTrail(), "probe,submit");
    // Shows that the secret really was sent, so finding none in the rows above means something.
    EXPECT_EQ(server.requests()[1].header("x-nurv-offline-grant-secret"), kSeedGrantSecret);
}

// A rental close of each mode: its probe and submit carry the mode, and a
// mode switched on only for recovery goes out only while the recovery scan
// finds the close for the exact session.
TEST_F(ClaimedCommandDeliveryTest, ACloseTravelsInItsModeUnderItsAuthority) {
    struct Case {
        const char* label;
        testing::CloseProofKind kind;
        // Intake first, recovery second, applied to the mode under test.
        V3CloseModeSwitches switches;
        // What the recovery authorizer answers if it is asked.
        bool recoverable;
        const char* header;  // "" when nothing may leave
        // The code that ends the pass; empty when the pass finishes normally.
        const char* refusal;
        // Whether the authorizer must have been questioned. It is asked only when the mode depends
        // on its recovery switch.
        bool asked;
    };
    // The first and last cases show what the authorizer does not decide. With intake on, the close
    // leaves although recovery would say no; with both switches off it is refused although
    // recovery would say yes, and in neither case is the question put.
    const std::vector<Case> cases = {
        {"partial by intake", testing::CloseProofKind::partial, {true, false}, false, "partial-preserve-v1", "", false},
        {"final without deposit by recovery",
         testing::CloseProofKind::noDeposit,
         {false, true},
         true,
         "final-preserve-no-deposit-v1",
         "",
         true},
        {"cash deposit return by recovery",
         testing::CloseProofKind::cashReturn,
         {false, true},
         true,
         "final-preserve-cash-deposit-return-v1",
         "",
         true},
        {"recovery that finds no close",
         testing::CloseProofKind::noDeposit,
         {false, true},
         false,
         "",
         "rental_close_recovery_not_authorized",
         true},
        {"neither switch",
         testing::CloseProofKind::partial,
         {false, false},
         true,
         "",
         "rental_close_transport_unauthorized",
         false},
    };
    const DeliveryContext closeContext{testing::kCloseProofDevice, kStepTestDeviceKey, testing::kCloseProofOrganization,
                                       testing::kCloseProofPoint, testing::kCloseProofUser};
    int n = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        reseed("close-" + std::to_string(++n) + ".db");
        // The authorizer is replaced before useTransport hands it over. A new one for each case
        // also starts with an empty question list.
        recovery = std::make_shared<testing::RecordingRecoveryAuthorizer>(c.recoverable);
        V3CommandTransportSwitches switches = protocolOn();
        // Another mode switched on changes nothing for this one.
        switches.rentalCreateIntake = true;
        // Exactly one of these three lines applies, so the other close modes stay at their
        // defaults.
        if (c.kind == testing::CloseProofKind::partial) switches.partialPreserve = c.switches;
        if (c.kind == testing::CloseProofKind::noDeposit) switches.finalPreserveNoDeposit = c.switches;
        if (c.kind == testing::CloseProofKind::cashReturn) switches.finalPreserveCashDepositReturn = c.switches;
        useTransport(switches);
        server.clearRequests();
        const Json command = testing::closeProofCommandJson(c.kind);
        const std::string op = command.at("operation_id");
        seed->commandWithEnvelope(SeedCommand{op, 17}, command);
        // A rejected receipt differs from the default applied one, so the final status shows that
        // this reply was the one used.
        submits.push_back(submitReceipts([](const std::string& id, const std::string& hash) {
            return Json::array({seedReceipt(id, hash, 1, "rejected")});
        }));
        const std::string refusal = problemOf([&] { drain(closeContext); });
        // Keeps the code in front of the colon. A text without a colon stays whole, because find
        // then returns npos, and so "done" from a finished pass compares directly.
        EXPECT_EQ(refusal.substr(0, refusal.find(':')), std::string(*c.refusal ? c.refusal : "done"));
        ASSERT_EQ(recovery->questions.size(), c.asked ? 1u : 0u);
        if (c.asked) {
            // The question has to name the organization, device, point and user of the session, so
            // that recovery is not granted on someone else's close.
            const RentalCloseRecoveryQuestion& asked = recovery->questions.front();
            EXPECT_EQ(asked.organizationId, testing::kCloseProofOrganization);
            EXPECT_EQ(asked.deviceId, testing::kCloseProofDevice);
            EXPECT_EQ(asked.pointId, testing::kCloseProofPoint);
            EXPECT_EQ(asked.actorUserId, testing::kCloseProofUser);
        }
        if (!*c.header) {
            // The refusal ends the pass before anything is sent; the lease
            // runs out by itself.
            EXPECT_EQ(requestTrail(), "");
            EXPECT_EQ(column(op, "status"), "in_flight");
            continue;
        }
        ASSERT_EQ(requestTrail(), "probe,submit");
        // The probe has to carry the mode header as well as the submit. The create header stays
        // absent even though rentalCreateIntake is on.
        for (const RecordedRequest& request : server.requests()) {
            EXPECT_EQ(request.header("x-nurv-rental-close"), c.header);
            EXPECT_FALSE(request.hasHeader("x-nurv-rental-create"));
            EXPECT_NE(request.target.find("wire_version=2"), std::string::npos);
        }
        EXPECT_EQ(column(op, "status"), "rejected");
    }
}

TEST_F(ClaimedCommandDeliveryTest, ATamperedCloseAsksNoRecoveryAndSendsNothing) {
    V3CommandTransportSwitches switches = protocolOn();
    // Recovery is on and the authorizer would agree, so an untampered close would lead to a
    // question. The digest check comes first and ends the claim before that.
    switches.finalPreserveNoDeposit.recovery = true;
    useTransport(switches);
    const Json command = testing::closeProofCommandJson(testing::CloseProofKind::noDeposit);
    const std::string op = command.at("operation_id");
    seed->commandWithEnvelope(SeedCommand{op, 17}, command);
    tamperStoredCommand(*db, op, "envelope_sha256", std::string(64, 'b'));
    drain({testing::kCloseProofDevice, kStepTestDeviceKey, testing::kCloseProofOrganization, testing::kCloseProofPoint,
           testing::kCloseProofUser});
    EXPECT_TRUE(recovery->questions.empty());
    EXPECT_EQ(requestTrail(), "");
    // A mismatch found locally is written to the row and the pass ends normally, whereas an
    // unauthorized close ends it with an exception and leaves the command in_flight.
    EXPECT_EQ(column(op, "status"), "attention");
    EXPECT_EQ(column(op, "last_error_code"), "local_command_identity_mismatch");
}

TEST_F(ClaimedCommandDeliveryTest, ACashAdjudicationTravelsOnlyForItsOwnPointAndUser) {
    struct Case {
        const char* label;
        const char* point;
        const char* user;
        const char* trail;
        const char* status;
    };
    // The switch is on in each case, so the session alone decides. A session of another point or
    // user leaves the command waiting, with no request sent and no attention state, so it is not
    // lost to its own session.
    const std::vector<Case> cases = {
        {"its point and user", testing::kCloseProofPoint, testing::kCloseProofUser, "probe,submit", "rejected"},
        {"another point", testing::kPilotPoint, testing::kCloseProofUser, "", "pending_external"},
        {"another user", testing::kCloseProofPoint, testing::kPilotUser, "", "pending_external"},
    };
    int n = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        reseed("cash-" + std::to_string(++n) + ".db");
        V3CommandTransportSwitches switches = protocolOn();
        switches.cashAdjudicationRecovery = true;
        useTransport(switches);
        server.clearRequests();
        const std::string op = pilotTestUuid(1);
        seed->commandWithEnvelope(SeedCommand{op, 1}, testing::seedAdjudicationEnvelope(op, 1));
        submits.push_back(submitReceipts([](const std::string& id, const std::string& hash) {
            return Json::array({seedReceipt(id, hash, 1, "rejected")});
        }));
        // Starts from the session that fits the envelope and replaces point and user by the case's
        // values, so a refused case differs in just one of them.
        DeliveryContext context = seededContext();
        context.pointId = c.point;
        context.actorUserId = c.user;
        drain(context);
        EXPECT_EQ(requestTrail(), c.trail);
        EXPECT_EQ(column(op, "status"), c.status);
        // Has nothing to check in the two held-back cases, where the empty trail above is the
        // proof. In the first case probe and submit both carry the header.
        for (const RecordedRequest& request : server.requests())
            EXPECT_EQ(request.header("x-nurv-cash-adjudication"), "1");
    }
}

}  // namespace
}  // namespace nurv

/*
 * Checks how an event in DeadLetter is resolved by asking the server whether it holds a receipt
 * for it. The first tests cover the pure steps: turning an answer into a decision, refusing
 * contradictory answers, and cleaning failure texts before they are stored. The fixture tests then
 * run probeDeadLetterReceipts over queued events and read back each event's status and recovery
 * error. The three answer builders serve both groups, so an invalid answer is made by changing one
 * field of a valid one.
 */
#include "sync/transport/receipt_probes.h"

#include "core/base/errors.h"
#include "sync/transport/receipt_probe_answer.h"

#include <gtest/gtest.h>

#include "sync_service_fixture.h"

namespace nurv {
namespace {

using namespace std::chrono_literals;
using testing::FakeResponse;
using testing::RecordedRequest;

// A receipt exists and belongs to this event, so resending is not allowed. The result status then
// decides between applied and rejected.
Json terminal(const std::string& eventId, const std::string& resultStatus) {
    return {{"event_id", eventId},    {"probe_status", "terminal_receipt"}, {"found", true}, {"identity_match", true},
            {"retry_allowed", false}, {"result_status", resultStatus}};
}
// There is no identity_match because no receipt was found to compare with. The invalid cases below
// show that adding the field makes the answer unacceptable.
Json absent(const std::string& eventId) {
    return {{"event_id", eventId}, {"probe_status", "verified_absent"}, {"found", false}, {"retry_allowed", true}};
}
// A receipt exists under this id but for different content. It carries no result_status, as that
// outcome would not be this event's.
Json mismatch(const std::string& eventId) {
    return {{"event_id", eventId},
            {"probe_status", "identity_mismatch"},
            {"found", true},
            {"identity_match", false},
            {"retry_allowed", false}};
}

// The first case answers " E1 " to a probe for "e1", so ids are compared without outer spaces or
// letter case. A duplicate counts as applied, because the server already has the change.
TEST(ReceiptProbeAnswerTest, ValidAnswersAreClassified) {
    struct Case {
        Json answer;
        ReceiptRecoveryAction action;
        std::string_view status;
    };
    const Case cases[] = {
        {terminal(" E1 ", "applied"), ReceiptRecoveryAction::applyWithoutResend, "Applied"},
        {terminal("e1", "duplicate"), ReceiptRecoveryAction::applyWithoutResend, "Applied"},
        {terminal("e1", "rejected"), ReceiptRecoveryAction::rejectPendingReconcile, "RejectedPendingReconcile"},
        {absent("e1"), ReceiptRecoveryAction::allowExactRetry, "ReceiptVerifiedAbsent"},
        {mismatch("e1"), ReceiptRecoveryAction::blockForIdentityMismatch, "ReceiptIdentityMismatch"},
    };
    for (const Case& c : cases) {
        const ReceiptRecoveryDecision decision = validateReceiptProbeResponse(c.answer, "e1");
        EXPECT_EQ(decision.action, c.action) << c.answer.dump();
        EXPECT_EQ(decision.status, c.status) << c.answer.dump();
    }
}

// The fields must agree with one another, not just be present. Each case breaks one rule of a
// valid answer, and guessing at such an answer could resend or drop an event wrongly.
TEST(ReceiptProbeAnswerTest, InvalidCombinationsAreFormatErrors) {
    Json absentWithIdentity = absent("e1");
    absentWithIdentity["identity_match"] = false;
    Json terminalRetry = terminal("e1", "applied");
    terminalRetry["retry_allowed"] = true;
    Json terminalEmpty = terminal("e1", " ");
    // The text "true" must not pass for the boolean.
    Json foundAsText = terminal("e1", "applied");
    foundAsText["found"] = "true";
    Json mismatchWithStatus = mismatch("e1");
    mismatchWithStatus["result_status"] = "applied";
    Json unknown = absent("e1");
    unknown["probe_status"] = "maybe";
    const std::pair<Json, std::string> cases[] = {
        {terminal("e2", "applied"), "Receipt probe returned another event id"},
        {absentWithIdentity, "Invalid absent receipt probe result"},
        {terminalRetry, "Invalid terminal receipt probe result"},
        {terminalEmpty, "Invalid terminal receipt probe result"},
        {foundAsText, "Invalid terminal receipt probe result"},
        {mismatchWithStatus, "Invalid identity mismatch probe result"},
        {unknown, "Unknown receipt probe status: maybe"},
    };
    for (const auto& [answer, text] : cases) {
        try {
            validateReceiptProbeResponse(answer, "e1");
            // Reached only when nothing was thrown. An exception other than FormatError is not
            // caught here and fails the test as well.
            ADD_FAILURE() << "accepted " << answer.dump();
        } catch (const FormatError& error) {
            EXPECT_EQ(error.what(), text) << answer.dump();
        }
    }
}

// These texts end up in the outbox, so credentials must be gone whatever the key's spelling,
// separator or spacing. A blank text gets a general message, and 900 characters are cut to 500.
TEST(ReceiptProbeAnswerTest, FailureTextsAreRedactedToOneShortLine) {
    const std::pair<std::string, std::string> cases[] = {
        {"device_key=k-123;password = hunter2", "device_key=<redacted>;password=<redacted>"},
        {"  \n ", "receipt probe transport failure"},
        {"API-KEY:zzz token=t", "API-KEY=<redacted> token=<redacted>"},
        // A key word as the value of another: the credential after it goes too.
        {"api_key: token: Zq7 tail", "api_key=<redacted> <redacted> tail"},
    };
    for (const auto& [text, expected] : cases) EXPECT_EQ(redactProbeFailureText(text), expected) << text;
    EXPECT_EQ(redactProbeFailureText(std::string(900, 'x')).size(), 500u);
    // The run of line breaks becomes one space and the colon becomes an equals sign. Just the
    // start of the text is fixed; the rest is checked for the absence of the credential and of
    // line breaks.
    const std::string header = redactProbeFailureText("HTTP 500\r\n\nAuthorization: Bearer abc, more");
    EXPECT_EQ(header.rfind("HTTP 500 Authorization=<redacted>", 0), 0u) << header;
    EXPECT_EQ(header.find("abc"), std::string::npos) << header;
    EXPECT_EQ(header.find('\n'), std::string::npos);
}

class ReceiptProbeRunTest : public testing::SyncServiceTest {
protected:
    // Queues e1 to eN for clients c1 to cN and writes the status directly, so no failed deliveries
    // have to be played first.
    void deadLetters(int count) {
        for (int i = 1; i <= count; ++i) {
            const std::string id = "e" + std::to_string(i);
            enqueue("clients", "c" + std::to_string(i), id, {{"id", i}});
            setColumn(id, "status", "DeadLetter");
        }
    }
    ProbeRunResult probe(int limit = 20, NetworkBudget budget = NetworkBudget::withoutDeadline()) {
        return settle(probeDeadLetterReceipts(service.get(), limit, budget));
    }
    // A column that holds no text reads as an empty string, so callers can search the result
    // without checking for null.
    std::string recoveryError(const std::string& id) {
        const Json value = column(id, "recovery_last_error");
        return value.is_string() ? value.get<std::string>() : std::string();
    }
};

// Five events get five different answers in one run. The handler picks the answer by event id, and
// a bad answer for e4 must not stop e5 from being handled.
TEST_F(ReceiptProbeRunTest, EachAnswerMovesItsEvent) {
    deadLetters(5);
    server.route("POST", "/api/sync/receipt-probe", [](const RecordedRequest& request) {
        const std::string id = request.json()["event_id"].get<std::string>();
        if (id == "e1") return FakeResponse::json(200, terminal(id, "duplicate_applied"));
        if (id == "e2") return FakeResponse::json(200, absent(id));
        if (id == "e3") return FakeResponse::json(200, mismatch(id));
        // The answer is well formed but names e9, so it says nothing about e4. That event stays in
        // DeadLetter with the reason in its recovery error.
        if (id == "e4") return FakeResponse::json(200, terminal("e9", "applied"));
        Json rejected = terminal(id, "rejected");
        // This message from the server must end up as the event's last_error.
        rejected["result_json"] = {{"message", "stock is gone"}};
        return FakeResponse::json(200, rejected);
    });
    EXPECT_EQ(probe(), (ProbeRunResult{1, 1, true}));
    EXPECT_EQ(status("e1"), "Applied");
    EXPECT_NE(column("e1", "server_response_json").get<std::string>().find("duplicate_applied"), std::string::npos);
    EXPECT_EQ(status("e2"), "ReceiptVerifiedAbsent");
    EXPECT_EQ(status("e3"), "ReceiptIdentityMismatch");
    EXPECT_EQ(status("e4"), "DeadLetter");
    EXPECT_EQ(recoveryError("e4"), "Receipt probe returned another event id");
    EXPECT_EQ(status("e5"), "RejectedPendingReconcile");
    EXPECT_EQ(column("e5", "last_error"), "stock is gone");
    const Json body = server.requests().front().json();
    // Compares the beginning of the serialized body, which fixes the order of the leading fields
    // as well as their values.
    EXPECT_EQ(body.dump().rfind(R"({"device_id":"dev-1","event_id":"e1","entity_type":"clients","entity_id":"c1",)", 0),
              0u)
        << body.dump();
}

// Unasked events must go back to DeadLetter when time runs out, so that a later run can probe
// them.
TEST_F(ReceiptProbeRunTest, APassedDeadlineReturnsTheRestUncounted) {
    deadLetters(5);
    int calls = 0;
    server.route("POST", "/api/sync/receipt-probe", [this, &calls](const RecordedRequest& request) {
        // The deadline is 20 seconds after the start and the second call moves the clock by 30, so
        // it has passed before e3 would be probed.
        if (++calls == 2) clock.setNow(clock.now() + 30s);
        return FakeResponse::json(200, absent(request.json()["event_id"].get<std::string>()));
    });
    EXPECT_EQ(probe(20, NetworkBudget{clock.now() + 20s, 8s, 1}), (ProbeRunResult{0, 0, false}));
    EXPECT_EQ(calls, 2);
    for (const char* id : {"e3", "e4", "e5"}) {
        EXPECT_EQ(status(id), "DeadLetter");
        EXPECT_EQ(recoveryError(id), "background synchronization deadline reached");
    }
}

// A 401 concerns the device and not one event, so asking on would be pointless and the error
// reaches the caller. Unlike after a deadline, e2 and e3 are not put back; their status shows that
// the batch is marked before the first request.
TEST_F(ReceiptProbeRunTest, ADeviceRejectionEndsTheRunAndLeavesLaterEventsInFlight) {
    deadLetters(3);
    server.route("POST", "/api/sync/receipt-probe",
                 FakeResponse::json(401, {{"detail", "Device key device-secret-1 unknown"}}));
    EXPECT_THROW(probe(), ApiHttpError);
    EXPECT_EQ(status("e1"), "DeadLetter");
    // The server's text repeats the device key, which must not be stored with the event.
    EXPECT_EQ(recoveryError("e1").find("device-secret-1"), std::string::npos) << recoveryError("e1");
    EXPECT_EQ(status("e2"), "ReceiptProbeInFlight");
    EXPECT_EQ(status("e3"), "ReceiptProbeInFlight");
    EXPECT_EQ(server.requestCount(), 1u);
}

// The first probe leaves the payload out. A mismatch is accepted as final only after a second
// probe that includes it, hence two requests for one event.
TEST_F(ReceiptProbeRunTest, AnOperationProbeRepeatsWithThePayloadAfterAMismatch) {
    enqueue("business_operations", "op-1", "e1", {{"id", "op-1"}, {"kind", " rental.create "}}, 1, {false, "upsert"});
    setColumn("e1", "status", "DeadLetter");
    // The stored transport selects the operations probe address in place of the legacy one.
    setColumn("e1", "submit_transport", "operations_v1");
    server.route("POST", "/api/operations/v1/receipts/probe", FakeResponse::json(200, mismatch("e1")));
    EXPECT_EQ(probe().failed, 0);
    ASSERT_EQ(server.requestCount(), 2u);
    const Json first = server.requests()[0].json();
    EXPECT_EQ(first["schema_version"], 1);
    // The queued kind has spaces around it, and the probe sends it trimmed.
    EXPECT_EQ(first["kind"], "rental.create");
    EXPECT_FALSE(first.contains("payload"));
    EXPECT_EQ(server.requests()[1].json()["payload"]["id"], "op-1");
    EXPECT_EQ(status("e1"), "ReceiptIdentityMismatch");
    EXPECT_EQ(recoveryError("e1"), "receipt identity mismatch; support review required");
}

}  // namespace
}  // namespace nurv

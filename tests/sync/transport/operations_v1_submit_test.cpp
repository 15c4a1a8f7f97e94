/*
 * Checks how claimed business operations are submitted as one command batch, how the answer
 * settles their outbox events, and how the preferred transport is learned and cached. The submit
 * tests enqueue and claim events in a test database, send them to a fake server and pass the
 * parsed results to classifyOperationOutcome, which alone moves the events out of Sending.
 * Submission itself only reads the claimed events, so one claim can serve many answers. The
 * capability tests drive a cache with a manual clock and count requests to tell a cached answer
 * from a fetched one. Error texts are compared exactly, so rewording one breaks these tests.
 */
#include "sync/transport/operations_v1_submit.h"
#include "core/base/errors.h"
#include "sync/outbox/named_argument_error.h"
#include "sync/outbox/outbox_repository.h"
#include "sync/transport/operation_capabilities.h"
#include "sync/transport/operation_command_result.h"

#include <gtest/gtest.h>

#include "transport_fixture.h"

namespace nurv {
namespace {

using namespace std::chrono_literals;
using testing::FakeResponse;

class OperationsV1SubmitTest : public testing::TransportTest {
protected:
    // Queues count operations and claims them, so they come back in Sending and the tests can
    // address them by position. The payload is deliberately untidy: entity OP-1 carries the id "
    // op-1" and the kind " rental.create ". Submission must therefore trim both and compare
    // identities without regard to case. The claim limit is 50, so a larger count would come back
    // cut short.
    std::vector<OutboxEventRecord> claimOperations(int count) {
        for (int i = 1; i <= count; ++i) {
            const std::string id = "OP-" + std::to_string(i);
            enqueue("business_operations", id, "E" + std::to_string(i),
                    {{"id", " op-" + std::to_string(i)}, {"kind", " rental.create "}}, 1, {false, "upsert"});
        }
        return outbox->claimOutboxBatch(true, 50, "operations_v1");
    }
    static std::vector<OutboxSubmission> submissionsOf(const std::vector<OutboxEventRecord>& events) {
        std::vector<OutboxSubmission> submissions;
        for (const OutboxEventRecord& event : events) submissions.push_back(OutboxSubmission::fromEvent(event));
        return submissions;
    }
    // Builds a well-formed result that echoes the identity of the event. The operation_id is the
    // entity id, OP-1, while the request carried op-1, so matching the answer must ignore case
    // too.
    static Json resultFor(const OutboxEventRecord& event, const std::string& outcome) {
        Json result = {{"outcome", outcome},
                       {"event_id", event.event_id},
                       {"operation_id", event.entity_id},
                       {"kind", "rental.create"},
                       {"payload_hash", event.payload_hash}};
        // A committed outcome must also bring a result object and the commit state "committed";
        // the other outcomes must not claim a commit.
        if (outcome == "applied" || outcome == "duplicate_applied") {
            result["result"] = {{"ok", true}};
            result["commit_state"] = "committed";
        }
        return result;
    }
    // Submits the claimed events against the given answer and returns the text of the FormatError.
    // An accepted answer gives "no error", which then shows up in the failed comparison; an
    // exception of another type escapes and fails the test.
    std::string submitFailure(const std::vector<OutboxEventRecord>& claimed, const Json& answer) {
        server.route("POST", "/api/operations/v1/commands/submit", FakeResponse::json(200, answer));
        try {
            settle(submitOperationsV1Commands(*api, "dev-1", "key-1", submissionsOf(claimed), 1, 6s));
        } catch (const FormatError& error) {
            return error.what();
        }
        return "no error";
    }
};

TEST_F(OperationsV1SubmitTest, ResultsLeadToTheirTransitions) {
    const std::vector<OutboxEventRecord> claimed = claimOperations(5);
    Json conflict = resultFor(claimed[2], "conflict");
    conflict["error"] = {{"code", "stale"}, {"message", "too old"}, {"recommended_action", "reload"}};
    Json retry = resultFor(claimed[3], "retryable_error");
    // A retryable error must not be terminal; true here would make the whole answer invalid.
    retry["terminal"] = false;
    // The error may be plain text as well as an object; it is stored as it stands.
    retry["error"] = "busy";
    // Left without an error on purpose, so that the fallback text is recorded for E5.
    Json mismatch = resultFor(claimed[4], "identity_mismatch");
    const Json answer = {
        {"results",
         {resultFor(claimed[0], "applied"), resultFor(claimed[1], "duplicate_applied"), conflict, retry, mismatch}}};
    server.route("POST", "/api/operations/v1/commands/submit", FakeResponse::json(200, answer));
    const std::vector<OperationCommandResult> results =
        settle(submitOperationsV1Commands(*api, "dev-1", "key-1", submissionsOf(claimed), 1, 6s));
    const testing::RecordedRequest& request = server.requests().back();
    // The device key header identifies the desk here; no authorization header may go along.
    EXPECT_FALSE(request.hasHeader("authorization"));
    EXPECT_EQ(request.header("x-device-key"), "key-1");
    const Json body = request.json();
    EXPECT_EQ(body["schema_version"], 1);
    EXPECT_EQ(body["commands"][0]["operation_id"], "op-1");
    EXPECT_EQ(body["commands"][0]["kind"], "rental.create");
    // rfind from position 0 that returns 0 means "starts with". This pins the order of the keys in
    // the sent text, which the lookups by name above cannot see.
    EXPECT_EQ(
        request.body.toStdString().rfind(R"({"schema_version":1,"device_id":"dev-1","commands":[{"event_id":"E1",)"
                                         R"("operation_id":"op-1","kind":"rental.create","operation":"upsert",)",
                                         0),
        0u);

    {
        // Created only now, so that the commits of enqueueing and claiming are not counted.
        const testing::CommitCounter counter(db());
        // The 2 covers applied and duplicate_applied, the 3 covers the conflict, the retry and the
        // mismatch. Results are matched to the claimed events, so both lists describe the same
        // five operations.
        EXPECT_EQ(classifyOperationOutcome(*outbox, claimed, results), (BatchOutcome{2, 3, 0, true}));
        EXPECT_EQ(counter.commits(), 1);  // the answer's five marks in one transaction
    }
    EXPECT_EQ(status("E1"), "Applied");
    EXPECT_EQ(status("E2"), "Applied");
    EXPECT_EQ(status("E3"), "RejectedPendingReconcile");
    // Code and message are joined by a colon, and the recommended action follows on a line of its
    // own.
    EXPECT_EQ(column("E3", "last_error"), "stale: too old\nreload");
    // Back in the queue for another attempt, unlike the conflict and the mismatch.
    EXPECT_EQ(status("E4"), "Pending");
    EXPECT_EQ(column("E4", "last_error"), "busy");
    EXPECT_EQ(status("E5"), "ReceiptIdentityMismatch");
    EXPECT_EQ(column("E5", "last_error"), "server did not provide operation error details");
    // Each event keeps its own result, not the answer of the whole batch.
    EXPECT_EQ(column("E1", "server_response_json"), answer["results"][0].dump());
}

TEST_F(OperationsV1SubmitTest, AMalformedAnswerFailsTheWholeBatch) {
    const std::vector<OutboxEventRecord> claimed = claimOperations(1);
    const OutboxEventRecord& e = claimed[0];
    struct Case {
        std::string name;
        Json result;
        std::string error;
    };
    // Replaces or adds one key in an otherwise valid result, so a case is refused because of that
    // key and not for a second reason.
    auto with = [&](const std::string& outcome, const std::string& key, Json value) {
        Json r = resultFor(e, outcome);
        r[key] = std::move(value);
        return r;
    };
    // Most cases start from "rejected", which needs no committed result. " Committed " shows that
    // the commit state is trimmed and lowercased before the check. The revision "2" is readable as
    // a number, so it passes the format check and fails only against the claimed revision 1. 2^63
    // is one more than the largest signed 64-bit integer, the first real too large to be a
    // revision.
    const std::vector<Case> cases = {
        {"pending commit", with("applied", "commit_state", "pending"),
         "Committed operation outcome has no committed result"},
        {"no result", with("applied", "result", "text"), "Committed operation outcome has no committed result"},
        {"terminal retry", with("retryable_error", "terminal", true),
         "Operation command envelope has an inconsistent terminal flag"},
        {"terminal text", with("rejected", "terminal", "yes"),
         "Operation command envelope has an invalid terminal flag"},
        {"committed rejection", with("rejected", "commit_state", " Committed "),
         "Non-applied operation outcome claims a committed result"},
        {"bad revision", with("rejected", "revision", 0), "Operation command envelope has an invalid revision"},
        // Reals beyond the 64-bit range are no revision (their cast to an integer was undefined).
        {"huge revision", with("rejected", "revision", 1e300), "Operation command envelope has an invalid revision"},
        {"revision 2^63", with("rejected", "revision", 9223372036854775808.0),
         "Operation command envelope has an invalid revision"},
        {"bad outcome", with("maybe", "x", 1), "Invalid operation command envelope"},
        {"short hash", with("rejected", "payload_hash", "abc"), "Invalid operation command envelope"},
        {"other event", with("rejected", "event_id", "E9"),
         "Operation command envelope identity does not match the request"},
        {"other revision", with("rejected", "revision", "2"),
         "Operation command envelope identity does not match the request"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(submitFailure(claimed, {{"results", {c.result}}}), c.error) << c.name;
    }
    // One command needs one result; an empty list and an answer without the list are refused
    // alike.
    EXPECT_EQ(submitFailure(claimed, {{"results", Json::array()}}),
              "Operation command batch returned an incomplete result set");
    EXPECT_EQ(submitFailure(claimed, Json::object()), "Operation command batch returned an incomplete result set");
    // The count is right here, but the single entry is text and not an object.
    EXPECT_EQ(submitFailure(claimed, {{"results", {"applied"}}}), "Operation command batch returned an invalid result");
    // Nothing was changed: the push releases the events by failure class.
    EXPECT_EQ(status("E1"), "Sending");
    // Classification checks the count for itself: one claimed event without a result throws
    // instead of leaving the event unsettled unnoticed.
    EXPECT_THROW(classifyOperationOutcome(*outbox, claimed, {}), ContractFormatError);
}

TEST_F(OperationsV1SubmitTest, ABatchThatCannotBeSentIsRefusedBeforeTheServer) {
    // An empty batch is an error of the caller, hence the argument error and not a format error.
    EXPECT_THROW(buildOperationCommandBatch("dev-1", {}), NamedArgumentError);
    // Identity and kind are in order, so only the entity type can cause the refusal.
    OutboxSubmission client{"e1", "clients", "c1", "upsert", {{"id", "c1"}, {"kind", "k"}}, "h", 1};
    try {
        buildOperationCommandBatch("dev-1", {client});
        FAIL();
    } catch (const NamedArgumentError& error) {
        EXPECT_EQ(error.name(), "events.entityType");
        EXPECT_EQ(error.message(), "must be business_operations");
    }
    // The payload id must name the same operation as the entity id; op2 against op1 is more than
    // the difference in case or padding that claimOperations relies on. A kind of blanks counts as
    // missing after trimming, and both give the same error.
    OutboxSubmission otherId{"e1", "business_operations", "op1", "upsert", {{"id", "op2"}, {"kind", "k"}}, "h", 1};
    OutboxSubmission noKind{"e1", "business_operations", "op1", "upsert", {{"id", "op1"}, {"kind", " "}}, "h", 1};
    for (const OutboxSubmission& s : {otherId, noKind}) {
        try {
            buildOperationCommandBatch("dev-1", {s});
            FAIL();
        } catch (const FormatError& error) {
            EXPECT_STREQ(error.what(), "Invalid business operation identity");
        }
    }
}

TEST(OperationResultErrorTest, DescribesTheErrorInOrderOfPreference) {
    struct Case {
        Json error;
        Json result;
        std::string text;
    };
    // "error" stands in for a missing message and "recommendation" for a missing
    // recommended_action. With no error given, the details are sought in the result, where
    // "reason" serves as the message and a numeric code such as 7 becomes text.
    const std::vector<Case> cases = {
        {{{"code", "c"}, {"message", "m"}}, nullptr, "c: m"},
        {{{"code", "c"}}, nullptr, "c"},
        {{{"error", "e"}, {"recommendation", "r"}}, nullptr, "e\nr"},
        {{{"recommended_action", " act "}}, nullptr, "act"},
        {" plain ", nullptr, "plain"},
        {nullptr, {{"reason", "why"}}, "why"},
        {nullptr, {{"code", 7}}, "7"},
        {nullptr, nullptr, "server did not provide operation error details"},
    };
    for (const Case& c : cases) {
        OperationCommandResult result;
        // A null in the table leaves the field unset, which is not the same as setting it to a
        // JSON null.
        if (!c.error.is_null()) result.error = c.error;
        if (!c.result.is_null()) result.result = c.result;
        EXPECT_EQ(describeOperationResultError(result), c.text) << c.error.dump();
    }
}

class OperationCapabilitiesTest : public testing::TransportTest {
protected:
    // The cache is passed in so that its state carries over between calls. The default device has
    // a capital letter to show what the cache key ignores.
    OperationCapabilities fetch(OperationCapabilityCache& cache, const std::string& device = "Dev-1") {
        return settle(cache.fetchOperationCapabilities(device, "key-1", 6s));
    }
};

TEST_F(OperationCapabilitiesTest, AnswersAreCachedForThreeHundredSecondsPerDevice) {
    server.route("GET", "/api/operations/v1/capabilities",
                 FakeResponse::json(200, {{"operation_api", {{"preferred_transport", " OPERATIONS_V1 "}}}}));
    OperationCapabilityCache capabilities(*api, clock);
    EXPECT_EQ(fetch(capabilities).preferredTransport, "operations_v1");
    // One second short of the lifetime, so the answer must still be served from the cache.
    clock.advance(299s);
    // Padding and case do not make another device: " dev-1 " finds the answer fetched for Dev-1.
    EXPECT_EQ(fetch(capabilities, " dev-1 ").preferredTransport, "operations_v1");
    EXPECT_EQ(server.requestCount("/api/operations/v1/capabilities"), 1u);
    // The last request is still the first fetch; the header keeps the case the caller gave, though
    // the cache ignores it.
    EXPECT_EQ(server.requests().back().header("x-device-id"), "Dev-1");
    fetch(capabilities, "dev-2");
    EXPECT_EQ(server.requestCount("/api/operations/v1/capabilities"), 2u);
    // Now 300 seconds have passed since the first fetch but only one since dev-2's, so the age
    // must count from the fetch of the answer held.
    clock.advance(1s);
    fetch(capabilities, "dev-2");
    EXPECT_EQ(server.requestCount("/api/operations/v1/capabilities"), 2u);
    fetch(capabilities, "dev-1");  // dev-2's answer replaced the cache
    EXPECT_EQ(server.requestCount("/api/operations/v1/capabilities"), 3u);
}

// A 404 is an answer, not a failure: the second call is served from the cache and the request
// count stays at 1.
TEST_F(OperationCapabilitiesTest, AMissingCommandInterfaceMeansLegacyAndIsCached) {
    server.route("GET", "/api/operations/v1/capabilities", FakeResponse::json(404, {{"detail", "Not Found"}}));
    OperationCapabilityCache capabilities(*api, clock);
    EXPECT_EQ(fetch(capabilities).preferredTransport, "legacy_sync");
    EXPECT_EQ(fetch(capabilities).preferredTransport, "legacy_sync");
    EXPECT_EQ(server.requestCount("/api/operations/v1/capabilities"), 1u);
}

TEST_F(OperationCapabilitiesTest, FailuresAreNotCached) {
    server.route("GET", "/api/operations/v1/capabilities", FakeResponse::json(500, Json::object()));
    OperationCapabilityCache capabilities(*api, clock);
    EXPECT_THROW(fetch(capabilities), ApiHttpError);
    // The clock has not moved, so a stored failure would still be in force; the second request
    // proves that nothing was kept.
    server.route("GET", "/api/operations/v1/capabilities",
                 FakeResponse::json(200, {{"preferred_transport", "legacy_sync"}}));
    EXPECT_EQ(fetch(capabilities).preferredTransport, "legacy_sync");
    EXPECT_EQ(server.requestCount("/api/operations/v1/capabilities"), 2u);
}

TEST_F(OperationCapabilitiesTest, AnUnregisteredDeviceIsRefused) {
    OperationCapabilityCache capabilities(*api, clock);
    for (const auto& [device, key] : std::vector<std::pair<std::string, std::string>>{{" ", "k"}, {"d", " "}}) {
        try {
            settle(capabilities.fetchOperationCapabilities(device, key, 6s));
            // Does not end the test, so the pair with the blank key is checked even if the blank
            // device was accepted.
            ADD_FAILURE() << "no error";
        } catch (const StateError& error) {
            EXPECT_STREQ(error.what(), "Next API device is not registered");
        }
    }
    // The refusal comes before any request is sent.
    EXPECT_EQ(server.requestCount(), 0u);
}

TEST(ParseOperationCapabilitiesTest, ReadsTheTransportAndChecksTheVersion) {
    struct Case {
        Json answer;
        std::string transport;  // empty: refused with `error`
        std::string error;
    };
    // The transport and the version are each looked up in operation_api and at the top level, so
    // the second case may split them. The version matters only for operations_v1: 0 is refused
    // there, as a number or as text, but passes with legacy_sync. An unreadable version such as
    // "v2" is not held against the answer.
    const std::vector<Case> cases = {
        {{{"preferred_transport", " OPERATIONS_V1 "}}, "operations_v1", ""},
        {{{"operation_api", {{"version", "2"}}}, {"preferred_transport", "operations_v1"}}, "operations_v1", ""},
        {{{"operation_api", {{"preferred_transport", "operations_v1"}, {"version", 0}}}},
         "",
         "Operation capabilities returned an invalid protocol version"},
        {{{"preferred_transport", "operations_v1"}, {"protocol_version", "0"}},
         "",
         "Operation capabilities returned an invalid protocol version"},
        {{{"preferred_transport", "operations_v1"}, {"version", "v2"}}, "operations_v1", ""},
        {{{"preferred_transport", "legacy_sync"}, {"version", 0}}, "legacy_sync", ""},
        {{{"preferred_transport", "grpc"}}, "", "Operation capabilities returned an unsupported preferred transport"},
        {Json::object(), "", "Operation capabilities returned an unsupported preferred transport"},
    };
    for (const Case& c : cases) {
        if (c.transport.empty()) {
            try {
                parseOperationCapabilities(c.answer);
                ADD_FAILURE() << c.answer.dump();
            } catch (const FormatError& error) {
                EXPECT_EQ(error.what(), c.error) << c.answer.dump();
            }
        } else {
            EXPECT_EQ(parseOperationCapabilities(c.answer).preferredTransport, c.transport) << c.answer.dump();
        }
    }
}

}  // namespace
}  // namespace nurv

// Signals: the payload checks of each kind, the posted body, the rows of a
// poll answer, the guard's order and repeat rules, and the signalling client
// against the fake server (device headers, the poll query, one token
// renewal on a 401 answer).

#include "remote_support_fixture.h"
#include "support/secret_spellings.h"

namespace nurv::testing {
namespace {

// Turns the outcome of a check into text, so one table can hold both accepted and refused
// payloads. Only RemoteProtocolError is caught; an exception of any other type leaves the helper
// and fails the test, so a refusal with the wrong type can't pass as a match.
std::string payloadError(RemoteSignalKind kind, const Json& payload) {
    try {
        validateSignalPayload(kind, payload);
    } catch (const RemoteProtocolError& error) {
        return error.what();
    }
    return "accepted";
}

// Sets all three keys, with nullptr becoming a JSON null. A payload that lacks a key has to be
// written out by hand, as the row without sdp_mid does, because null and absent are judged
// differently.
Json ice(Json candidate, Json mid, Json index) {
    return Json{
        {"candidate", std::move(candidate)}, {"sdp_mid", std::move(mid)}, {"sdp_mline_index", std::move(index)}};
}

TEST(RemoteSignalsTest, PayloadChecksByKind) {
    struct Case {
        RemoteSignalKind kind;
        Json payload;
        std::string error;
    };
    const std::string sdp = "v=0\r\no=- 1 1 IN IP4 0.0.0.0\r\n";
    // The size rows sit on either side of each limit. The prefix "v=0" plus 65532 letters makes
    // 65535 characters and passes, while one more makes 65536 and is refused. A candidate may have
    // 4096 characters but not 4097, and sdp_mline_index must be a whole number from 0 to 65535 or
    // null. Whitespace before "v=0" is tolerated, yet an empty sdp gets a message of its own,
    // different from the one for a wrong start.
    const std::vector<Case> cases = {
        {RemoteSignalKind::offer, Json{{"sdp", sdp}}, "accepted"},
        {RemoteSignalKind::answer, Json{{"sdp", "  \n" + sdp}}, "accepted"},
        {RemoteSignalKind::offer, Json{{"sdp", "x=0"}}, "SDP is invalid or too large"},
        {RemoteSignalKind::offer, Json{{"sdp", "v=0" + std::string(65532, 'a')}}, "accepted"},
        {RemoteSignalKind::offer, Json{{"sdp", "v=0" + std::string(65533, 'a')}}, "SDP is invalid or too large"},
        {RemoteSignalKind::offer, Json{{"sdp", ""}}, "sdp must be a non-empty string"},
        {RemoteSignalKind::offer, Json{{"sdp", sdp}, {"type", "offer"}},
         "invalid object fields; missing=[] unexpected=[type]"},
        {RemoteSignalKind::ice, ice("candidate:1", "0", 65535), "accepted"},
        {RemoteSignalKind::ice, ice("candidate:1", nullptr, nullptr), "accepted"},
        {RemoteSignalKind::ice, ice("candidate:1", "0", 65536), "invalid ICE sdp_mline_index"},
        {RemoteSignalKind::ice, ice("candidate:1", "0", -1), "invalid ICE sdp_mline_index"},
        {RemoteSignalKind::ice, ice("candidate:1", "0", 1.5), "invalid ICE sdp_mline_index"},
        {RemoteSignalKind::ice, ice(std::string(4096, 'c'), "0", 0), "accepted"},
        {RemoteSignalKind::ice, ice(std::string(4097, 'c'), "0", 0), "ICE candidate is invalid or too large"},
        {RemoteSignalKind::ice, ice("candidate:1", "a b", 0), "invalid ICE sdp_mid"},
        {RemoteSignalKind::ice, ice("candidate:1", std::string(257, 'a'), 0), "invalid ICE sdp_mid"},
        {RemoteSignalKind::ice, Json{{"candidate", "c"}, {"sdp_mline_index", 0}},
         "invalid object fields; missing=[sdp_mid] unexpected=[]"},
        {RemoteSignalKind::hangup, Json{{"reason", "consent_revoked"}}, "accepted"},
        {RemoteSignalKind::hangup, Json{{"reason", "bored"}}, "unsupported session end reason"},
        {RemoteSignalKind::hangup, Json{{"reason", ""}}, "reason must be a non-empty string"},
    };
    // The payload is cut to 80 characters in the failure message, since some rows carry more than
    // 65000.
    for (const Case& c : cases) EXPECT_EQ(payloadError(c.kind, c.payload), c.error) << c.payload.dump().substr(0, 80);
}

TEST(RemoteSignalsTest, PostedBodyCarriesThePayloadKeysAtTheTop) {
    // A null sdp_mid beside a set index shows that the two fields are independent and that null is
    // posted as null, not left out.
    const RemoteSignal signal =
        buildRemoteSignal(kTestSessionId, "request-0001", RemoteSignalKind::ice, ice("candidate:1", nullptr, 2));
    // Comparing the dumped text checks the key order as well as the values: the request id and the
    // signal type come first, then the payload keys beside them with no "payload" wrapper. The
    // session id is not in the body.
    EXPECT_EQ(
        signalToJson(signal).dump(),
        R"({"request_id":"request-0001","signal_type":"ice","candidate":"candidate:1","sdp_mid":null,"sdp_mline_index":2})");
    // Both refusals use a valid hangup payload, so only the id can be the cause: first a session
    // id that is too short, then a request id with a space and an exclamation mark.
    EXPECT_THROW(
        buildRemoteSignal("short", "request-0001", RemoteSignalKind::hangup, Json{{"reason", "user_finished"}}),
        RemoteProtocolError);
    EXPECT_THROW(
        buildRemoteSignal(kTestSessionId, "bad id!", RemoteSignalKind::hangup, Json{{"reason", "user_finished"}}),
        RemoteProtocolError);
}

TEST(RemoteSignalsTest, PollRowsAreReadLenientlyAndCheckedStrictly) {
    // The row is untidy on purpose: the sequence is a string, the session id has spaces around it,
    // and the status, sender and signal type use capitals. The expectations below show each one
    // normalized.
    const Json answer = Json::parse(R"({"session":{"id":"session-ab_0001","status":"ACTIVE"},"next_sequence":3,
        "signals":[{"sequence":"2","session_id":" session-ab_0001 ","sender_type":"Controller","signal_type":"HANGUP",
        "payload":{"reason":"user_finished"},"request_id":"request-0002","created_at":"2026-01-01T03:00:00+03:00"}]})");
    const SignalPollResult result = signalPollResultOf(parseSignalPollPage(answer));
    EXPECT_EQ(result.status, RemoteServerSessionStatus::active);
    ASSERT_EQ(result.received.size(), 1u);
    const ReceivedRemoteSignal& received = result.received[0];
    EXPECT_EQ(received.sequence, 2);
    EXPECT_EQ(received.sessionId, "session-ab_0001");
    EXPECT_EQ(received.sender, RemoteSignalSender::controller);
    EXPECT_EQ(received.kind, RemoteSignalKind::hangup);
    EXPECT_EQ(received.payload, (Json{{"reason", "user_finished"}}));
    EXPECT_EQ(received.requestId, "request-0002");
    // The offset is applied, not dropped: 03:00 at +03:00 is midnight UTC.
    EXPECT_EQ(received.createdAt, Instant::parseIso8601("2026-01-01T00:00:00Z"));

    // A page with no session fails while its shape is being read, with FormatError. The values
    // refused below raise RemoteProtocolError instead, so callers can tell a malformed page from a
    // forbidden value.
    EXPECT_THROW(parseSignalPollPage(Json{{"signals", Json::array()}}), FormatError);
    // Every bad variant starts from a fresh copy of the good answer and changes one field, so no
    // refusal can be caused by an earlier change.
    Json badSender = answer;
    badSender["signals"][0]["sender_type"] = "server";
    EXPECT_THROW(signalPollResultOf(parseSignalPollPage(badSender)), RemoteProtocolError);
    Json badStatus = answer;
    badStatus["session"]["status"] = "paused";
    EXPECT_THROW(signalPollResultOf(parseSignalPollPage(badStatus)), RemoteProtocolError);
    // Zero is refused although the string "2" was accepted: leniency covers how a number is
    // written, not its range.
    Json zeroSequence = answer;
    zeroSequence["signals"][0]["sequence"] = 0;
    EXPECT_THROW(signalPollResultOf(parseSignalPollPage(zeroSequence)), RemoteProtocolError);
    // The lenient reader maps an empty reason to peerDisconnected, whereas a hangup payload with
    // an empty reason is refused by validateSignalPayload.
    EXPECT_EQ(parseEndReasonLenient(""), RemoteSessionEndReason::peerDisconnected);
    EXPECT_EQ(parseEndReasonLenient("consent_revoked"), RemoteSessionEndReason::consentRevoked);
}

TEST(RemoteSignalsTest, GuardSkipsRepeatsAndRefusesReusedIdsAndOldSequences) {
    SignalSequenceGuard guard(kTestSessionId);
    EXPECT_TRUE(guard.acceptReceivedSignal(iceSignal(1, "request-0001")));
    // The same id with the same sequence is a plain repeat: the guard returns false and doesn't
    // throw, so a signal delivered twice can be skipped.
    EXPECT_FALSE(guard.acceptReceivedSignal(iceSignal(1, "request-0001")));
    // Sequences need to rise but not to be consecutive, so going from 1 to 5 is fine.
    EXPECT_TRUE(guard.acceptReceivedSignal(iceSignal(5, "request-0005")));
    // Gives the text of the exception, or "accepted" when there is none. It ignores the returned
    // bool, so a skipped repeat would also read as "accepted".
    const auto refusal = [&guard](const ReceivedRemoteSignal& signal) {
        try {
            guard.acceptReceivedSignal(signal);
        } catch (const RemoteProtocolError& error) {
            return std::string(error.what());
        }
        return std::string("accepted");
    };
    // Each signal breaks one rule. Sequence 6 is new but its id belongs to sequence 1; sequence 4
    // has a new id but comes after 5; sequence 7 is new in both but names another session.
    EXPECT_EQ(refusal(iceSignal(6, "request-0001")), "signaling request-id was reused");
    EXPECT_EQ(refusal(iceSignal(4, "request-0004")), "signaling sequence is replayed or out of order");
    EXPECT_EQ(refusal(iceSignal(7, "request-0007", "session-other-1")), "signaling session mismatch");
    // Refused signals leave the guard as it was: 6 and 7 were both above 5, yet 5 is still the
    // last accepted.
    EXPECT_EQ(guard.lastAcceptedSequence(), 5);
}

TEST(RemoteSignalsTest, GuardForgetsTheOldestOfMoreThan1024RequestIds) {
    SignalSequenceGuard guard(kTestSessionId);
    // Adding 10000 keeps the ids equally long, from request-10001 to request-11025. The 1025th
    // pushes out exactly one id.
    for (int i = 1; i <= 1025; ++i)
        ASSERT_TRUE(guard.acceptReceivedSignal(iceSignal(i, "request-" + std::to_string(10000 + i))));
    // The first id is forgotten: it now fails only on its old sequence.
    EXPECT_THROW(guard.acceptReceivedSignal(iceSignal(1, "request-10001")), RemoteProtocolError);
    // The second id is still remembered, so it counts as a repeat and returns false, although its
    // sequence is far below 1025. This proves that no more than one id was dropped.
    EXPECT_FALSE(guard.acceptReceivedSignal(iceSignal(2, "request-10002")));
}

using RemoteSignalingClientTest = RemoteSupportFixture;

TEST_F(RemoteSignalingClientTest, DevicePollSendsItsHeadersAndTheSequence) {
    const std::string path = "/api/sync/remote-support/sessions/" + kTestSessionId + "/signals";
    // The route is registered without the query string; the query is checked on the recorded
    // target instead.
    server.route(
        "GET", path,
        FakeResponse::json(
            200, Json{{"session", {{"id", kTestSessionId}, {"status", "ended"}, {"end_reason", "consent_revoked"}}},
                      {"signals", Json::array()}}));
    auto client = deviceClient();
    const SignalPollResult result = runTask(client->pollSignals(kTestSessionId, 41));
    EXPECT_EQ(result.status, RemoteServerSessionStatus::ended);
    EXPECT_EQ(result.endReason, "consent_revoked");
    const RecordedRequest& request = server.requests().back();
    EXPECT_EQ(request.target, path + "?after_sequence=41&limit=100");
    EXPECT_EQ(request.header("x-device-id"), kTestDeviceId);
    EXPECT_EQ(request.header("x-device-key"), kTestDeviceKey);
    // A device identifies itself by its two headers alone and sends no bearer token.
    EXPECT_FALSE(request.hasHeader("authorization"));
    // Polling for a session other than the client's own is a StateError, not an HTTP failure.
    EXPECT_THROW(runTask(client->pollSignals("session-other-1", 0)), StateError);
}

// The spaces around the token are deliberate: the client must trim it before storing and sending
// it.
QCoro::Task<std::string> renewedToken() { co_return std::string(" token-2 "); }

TEST_F(RemoteSignalingClientTest, ControllerRenewsItsTokenOnceOnA401) {
    const std::string path = "/api/support/remote-sessions/" + kTestSessionId + "/signals";
    int calls = 0;
    // Any token but the renewed one gets a 401. So token-1 fails, the renewal supplies token-2 and
    // the repeated post succeeds, which makes two calls.
    server.route("POST", path, [&calls](const RecordedRequest& request) {
        ++calls;
        if (request.header("authorization") != "Bearer token-2")
            return FakeResponse::json(401, Json{{"detail", "expired"}});
        return FakeResponse::json(200, Json{{"sequence", 1}});
    });
    auto client = RemoteSignalingClient::forController(*api, clock, kTestSessionId, {"token-1", renewedToken});
    const RemoteSignal signal =
        buildRemoteSignal(kTestSessionId, "request-0001", RemoteSignalKind::offer, Json{{"sdp", "v=0\r\n"}});
    runTask(client->sendSignal(signal));
    EXPECT_EQ(calls, 2);
    EXPECT_EQ(client->accessToken(), "token-2");
    EXPECT_EQ(server.requests().front().header("authorization"), "Bearer token-1");
    EXPECT_EQ(server.requests().back().json().at("signal_type"), "offer");

    // A second 401 after the renewal is the result: no further renewal.
    server.route("POST", path, FakeResponse::json(401, Json{{"detail", "expired"}}));
    // The first client already holds token-2, so a fresh one is needed to start from token-1
    // again.
    auto again = RemoteSignalingClient::forController(*api, clock, kTestSessionId, {"token-1", renewedToken});
    // Without this the count below would include the two posts of the first client.
    server.clearRequests();
    EXPECT_THROW(runTask(again->sendSignal(signal)), ApiHttpError);
    EXPECT_EQ(server.requestCount(path), 2u);
}

TEST_F(RemoteSignalingClientTest, TheSessionsTurnCredentialsNeverReachAnErrorText) {
    const std::string base = "/api/sync/remote-support/sessions/" + kTestSessionId;
    server.route("GET", base + "/ice-config",
                 FakeResponse::json(200, Json{{"ice_servers",
                                               {Json{{"urls", {"turn:turn.test:3478"}},
                                                     {"username", "turn-user-77"},
                                                     {"credential", "turn-pass/+9"}}}}}));
    // The server echoes them, once JSON-escaped and once URL-encoded.
    server.route("POST", base + "/signals",
                 FakeResponse::text(400, "{\"detail\":\"bad turn-user-77 turn-pass\\/+9\"} turn-pass%2F%2B9"));
    auto client = deviceClient();
    // The answer is ignored, but the call has to come first: it is how the client learns which
    // values to redact from later error texts.
    runTask(client->getSessionResource("/ice-config"));
    const RemoteSignal ice =
        buildRemoteSignal(kTestSessionId, "request-0001", RemoteSignalKind::ice,
                          Json{{"candidate", "candidate:1"}, {"sdp_mid", "0"}, {"sdp_mline_index", 0}});
    try {
        runTask(client->sendSignal(ice));
        FAIL() << "the refusal was not raised";
    } catch (const ApiHttpError& error) {
        // Three replacements are expected: the user name, the credential with its escaped slash
        // and the URL-encoded credential. The text around them stays, so the message remains
        // useful.
        EXPECT_EQ(error.body(), "{\"detail\":\"bad <redacted> <redacted>\"} <redacted>");
    }
}

// Each spelling of the credential at two levels of nesting, inside a JSON
// text the server quotes in its answer, stays out of the thrown texts of
// the signal poll and of a sent signal.
TEST_F(RemoteSignalingClientTest, TheTurnCredentialInEverySpellingAtTwoLevelsReachesNoThrownText) {
    const std::string base = "/api/sync/remote-support/sessions/" + kTestSessionId;
    // The slash, the plus sign and the accented letter are characters that JSON or URL escaping
    // can write in more than one way, which gives the spelling list its variety.
    const std::string credential = "turn-pass/+9é";
    server.route("GET", base + "/ice-config",
                 FakeResponse::json(200, Json{{"ice_servers",
                                               {Json{{"urls", {"turn:turn.test:3478"}},
                                                     {"username", "turn-user-77"},
                                                     {"credential", credential}}}}}));
    auto client = deviceClient();
    runTask(client->getSessionResource("/ice-config"));
    const RemoteSignal ice =
        buildRemoteSignal(kTestSessionId, "request-0001", RemoteSignalKind::ice,
                          Json{{"candidate", "candidate:1"}, {"sdp_mid", "0"}, {"sdp_mline_index", 0}});
    const std::vector<std::string> spellings = testing::spellingsAtTwoLevels(credential);
    for (const std::string& spelling : spellings) {
        SCOPED_TRACE(spelling);
        // The raw strings keep their backslashes, so the detail string itself contains a quoted
        // JSON object with the spelling as its credential value.
        const std::string echo = R"({"detail":"bad {\"credential\":\")" + spelling + R"(\"}"})";
        // Both routes are set again on each pass to echo the current spelling, and both answer
        // with an error status so that each call throws.
        server.route("POST", base + "/signals", FakeResponse::text(400, echo, "application/json"));
        server.route("GET", base + "/signals", FakeResponse::text(500, echo, "application/json"));
        std::vector<std::string> texts;
        StartedTask<void> sent(client->sendSignal(ice));
        settle(sent);
        texts.push_back(outcomeText(sent));
        StartedTask<SignalPollResult> polled(client->pollSignals(kTestSessionId, 0));
        settle(polled);
        texts.push_back(outcomeText(polled));
        for (const std::string& text : texts) {
            // Requiring the marker proves that the echoed body reached the text and was redacted;
            // a message that left the body out would otherwise pass the next check.
            EXPECT_NE(text.find("<redacted>"), std::string::npos) << text;
            // Every spelling is searched for, not just the one sent, because decoding on the way
            // could turn one form into another.
            for (const std::string& form : spellings) EXPECT_EQ(text.find(form), std::string::npos) << text;
        }
    }
}

TEST_F(RemoteSignalingClientTest, EndFlushesTheAuditFirstAndWorksOnAClosedClient) {
    const std::string base = "/api/sync/remote-support/sessions/" + kTestSessionId;
    server.route("POST", base + "/actions", FakeResponse::json(200, Json{{"id", 1}}));
    server.route("POST", base + "/end", FakeResponse::json(200, Json{{"id", kTestSessionId}, {"status", "ended"}}));
    auto client = deviceClient();
    runTask(
        client->recordAction(makeRemoteActionRecord(kTestSessionId, newRemoteRequestId(), RemoteActionType::keyboard)));
    runTask(client->closeSignalingClient());
    EXPECT_TRUE(client->isClosed());
    // By the time the close has finished, the recorded action has been posted, and only once.
    EXPECT_EQ(server.requestCount(base + "/actions"), 1u);
    // Ending the session must still work after the close, so that shutdown can release the
    // client's signalling before it reports the end.
    runTask(client->endSession(kTestSessionId, "user_finished", "request-end-1"));
    EXPECT_EQ(server.requests().back().json(), (Json{{"request_id", "request-end-1"}, {"reason", "user_finished"}}));
    EXPECT_THROW(runTask(client->endSession(kTestSessionId, "bored", "request-end-2")), RemoteProtocolError);
    // The signal is valid and names the client's own session, so the StateError below comes from
    // the closed state alone.
    const RemoteSignal hangup =
        buildRemoteSignal(kTestSessionId, "request-0001", RemoteSignalKind::hangup, Json{{"reason", "user_finished"}});
    EXPECT_THROW(runTask(client->sendSignal(hangup)), StateError);
}

}  // namespace
}  // namespace nurv::testing

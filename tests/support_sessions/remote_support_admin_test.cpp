// The super-administrator's support calls against the fake server, the
// reading of session lists and details, the support command request id
// and the check that the controller account has not changed.

#include "support/remote_support_admin_calls.h"

#include "remote_support_fixture.h"

#include <limits>

namespace nurv::testing {
namespace {

QCoro::Task<std::string> adminToken() { co_return std::string("token-admin"); }

// Adds the administrator's calls to the shared fixture, with a token source that yields the same
// token each time.
class RemoteSupportAdminTest : public RemoteSupportFixture {
protected:
    void SetUp() override {
        // The base set-up has to run first, because the next line dereferences the api it
        // provides.
        RemoteSupportFixture::SetUp();
        calls = std::make_unique<RemoteSupportAdminCalls>(*api, adminToken, clock);
    }
    // As a member of the derived class it is destroyed before the base fixture's own members.
    std::unique_ptr<RemoteSupportAdminCalls> calls;
};

TEST(RemoteSupportRecordsTest, SessionsAreReadFromSessionsOrItems) {
    // One record covers the normalizations checked below: the id is trimmed, the status
    // lowercased, an empty access mode becomes "interactive" and the numeric string is read as
    // 900. The capture scope is absent and falls back to "application".
    const Json one{{"id", " s-1 "}, {"status", "ACTIVE"}, {"access_mode", ""}, {"active_ttl_seconds", "900"}};
    // An empty "items" beside a filled "sessions" shows that "sessions" is the one read when both
    // are present.
    EXPECT_EQ(parseRemoteSupportSessionList(Json{{"sessions", {one}}, {"items", Json::array()}}).sessions.size(), 1u);
    const RemoteSupportSessionList fromItems = parseRemoteSupportSessionList(Json{{"items", {one, one}}});
    ASSERT_EQ(fromItems.sessions.size(), 2u);
    EXPECT_EQ(fromItems.sessions[0].id, "s-1");
    EXPECT_EQ(fromItems.sessions[0].status, "active");
    EXPECT_EQ(fromItems.sessions[0].accessMode, "interactive");
    EXPECT_EQ(fromItems.sessions[0].captureScope, "application");
    EXPECT_EQ(fromItems.sessions[0].activeTtlSeconds, 900);
    EXPECT_TRUE(parseRemoteSupportSessionList(Json::object()).sessions.empty());
    // A value that isn't an array counts as no sessions, but an array holding something other than
    // an object is an error, as the next line shows.
    EXPECT_TRUE(parseRemoteSupportSessionList(Json{{"sessions", "none"}}).sessions.empty());
    EXPECT_THROW(parseRemoteSupportSessionList(Json{{"sessions", {1}}}), FormatError);
}

// A session's active time-to-live is held to a day: the largest numbers a
// server can send make no expiry or minute count that overflows.
TEST(RemoteSupportRecordsTest, TheActiveTimeToLiveIsHeldToADay) {
    // Integers above the limit are lowered to it and negative ones are raised to 0. Numbers that
    // don't fit 64 bits, such as 1e300 or the twenty-digit string, become 0 and not the maximum.
    const std::vector<std::pair<Json, std::int64_t>> cases = {
        {Json(1800), 1800},
        {Json(kMaxRemoteSessionTtlSeconds), kMaxRemoteSessionTtlSeconds},
        {Json(kMaxRemoteSessionTtlSeconds + 1), kMaxRemoteSessionTtlSeconds},
        {Json(std::numeric_limits<std::int64_t>::max()), kMaxRemoteSessionTtlSeconds},
        {Json(std::numeric_limits<std::int64_t>::min()), 0},
        {Json(-5), 0},
        {Json(1e300), 0},
        {Json("99999999999999999999"), 0},
    };
    for (const auto& [ttl, held] : cases) {
        const RemoteSupportSession session =
            parseRemoteSupportSession(Json{{"id", "s-1"}, {"active_ttl_seconds", ttl}});
        EXPECT_EQ(session.activeTtlSeconds, held) << ttl.dump();
    }
}

TEST(RemoteSupportRecordsTest, DetailCursorIsAPositiveLooseInteger) {
    const Json session{{"id", "s-1"}};
    // The cursor is read loosely and then kept only if positive: "42" gives 42 and 7.9 is cut to
    // 7, while 0, -1, "x" and null all mean there is no cursor.
    const std::vector<std::pair<Json, std::optional<std::int64_t>>> cases = {
        {0, std::nullopt}, {-1, std::nullopt}, {"42", 42}, {"x", std::nullopt}, {7.9, 7}, {nullptr, std::nullopt}};
    for (const auto& [value, expected] : cases) {
        const RemoteSupportSessionDetail detail =
            parseRemoteSupportSessionDetail(Json{{"session", session}, {"audit_next_before_id", value}});
        EXPECT_EQ(detail.nextBeforeId, expected) << value.dump();
    }
    const RemoteSupportSessionDetail detail = parseRemoteSupportSessionDetail(Json{
        {"session", session},
        {"audit",
         {{{"id", 5}, {"actor_user_name", " "}, {"action_count", "3"}, {"occurred_at", "2026-01-01T00:00:00Z"}}}}});
    ASSERT_EQ(detail.audit.size(), 1u);
    EXPECT_EQ(detail.audit[0].id, 5);
    // A blank actor name is treated as absent, so callers don't have to test for whitespace.
    EXPECT_EQ(detail.audit[0].actorUserName, std::nullopt);
    EXPECT_EQ(detail.audit[0].actionCount, 3);
    EXPECT_TRUE(detail.audit[0].occurredAt.has_value());
    try {
        // An audit list alone is not enough: the session is the one part the detail can't do
        // without.
        parseRemoteSupportSessionDetail(Json{{"audit", Json::array()}});
        FAIL();
    } catch (const FormatError& error) {
        EXPECT_STREQ(error.what(), "Remote support detail has no session");
    }
}

TEST(RemoteSupportRecordsTest, CommandRequestIdsShareAFiveMinutePeriod) {
    // The start lies one second into period 5000, counted in steps of 300000 milliseconds from the
    // epoch.
    const Instant start = Instant::fromMillisSinceEpoch(300000LL * 5000 + 1000);
    const std::string first = supportCommandRequestId("dev-1", "collect_diagnostics", start);
    EXPECT_EQ(first, "support-dev-1-collect_diagnostics-5000");
    // Ten seconds later is 11 seconds into the same period, so the id repeats and the two requests
    // can be recognized as one.
    EXPECT_EQ(supportCommandRequestId("dev-1", "collect_diagnostics", start + std::chrono::seconds(10)), first);
    // Adding 299 seconds reaches exactly 300 seconds, the start of period 5001. Periods are fixed
    // on the clock and don't run from the first request, so two requests less than five minutes
    // apart can still get different ids.
    EXPECT_EQ(supportCommandRequestId("dev-1", "collect_diagnostics", start + std::chrono::seconds(299)),
              "support-dev-1-collect_diagnostics-5001");
    EXPECT_TRUE(isDiagnosticsCommand(Json{{"command", "collect_diagnostics"}}));
    // The command name is compared exactly; a trailing space isn't trimmed here, unlike in session
    // ids.
    EXPECT_FALSE(isDiagnosticsCommand(Json{{"command", "collect_diagnostics "}}));
    EXPECT_EQ(supportDeviceProtocolVersion(Json{{"remote_support_protocol_version", "2"}}), 2);
    // A device that reports no protocol version reads as 0.
    EXPECT_EQ(supportDeviceProtocolVersion(Json::object()), 0);
}

TEST(RemoteSupportRecordsTest, RemoteAccountUnchangedNeedsTheSameSignedInSuperAdministrator) {
    // This snapshot matches the expected login generation 4, user "user-1" and identity counter 9,
    // and serves as the base for each case below.
    const RemoteAccountSnapshot same{true, 4, std::string("user-1"), "super_admin", false, 9};
    EXPECT_TRUE(remoteAccountUnchanged(4, "user-1", 9, same));
    struct Case {
        std::string name;
        std::function<void(RemoteAccountSnapshot&)> change;
    };
    // Each case changes a single field, so dropping any one condition from the check makes exactly
    // one named case fail.
    const std::vector<Case> cases = {
        {"unmounted", [](RemoteAccountSnapshot& s) { s.shellMounted = false; }},
        {"new login", [](RemoteAccountSnapshot& s) { s.loginGeneration = 5; }},
        {"signed out", [](RemoteAccountSnapshot& s) { s.userId.reset(); }},
        {"other user", [](RemoteAccountSnapshot& s) { s.userId = "user-2"; }},
        {"not a super administrator", [](RemoteAccountSnapshot& s) { s.role = "admin"; }},
        {"identity write running", [](RemoteAccountSnapshot& s) { s.sessionStoreWriting = true; }},
        {"identity changed", [](RemoteAccountSnapshot& s) { s.sessionStoreCounter = 10; }},
    };
    for (const Case& c : cases) {
        // Working on a copy keeps the changes of one case out of the next.
        RemoteAccountSnapshot changed = same;
        c.change(changed);
        EXPECT_FALSE(remoteAccountUnchanged(4, "user-1", 9, changed)) << c.name;
    }
}

TEST_F(RemoteSupportAdminTest, ListAndDetailSendTheirQueries) {
    server.route("GET", "/api/support/remote-sessions",
                 FakeResponse::json(200, Json{{"items", {{{"id", "s-1"}, {"status", "ended"}}}}}));
    const RemoteSupportSessionList list = runTask(calls->listRemoteSupportSessions());
    ASSERT_EQ(list.sessions.size(), 1u);
    EXPECT_EQ(server.requests().back().target, "/api/support/remote-sessions?limit=100");
    EXPECT_EQ(server.requests().back().header("authorization"), "Bearer token-admin");

    // The id "s/1" contains a slash, which has to be percent-encoded; sent as it is, it would
    // split into two path segments.
    const std::string detailPath = "/api/support/remote-sessions/s%2F1";
    server.route("GET", detailPath,
                 FakeResponse::json(200, Json{{"session", {{"id", "s/1"}}}, {"audit_next_before_id", 17}}));
    // A cursor of 0 is left out of the query just like a missing one, in line with the rule that
    // cursors are positive.
    const std::vector<std::pair<std::optional<std::int64_t>, std::string>> cases = {
        {std::nullopt, "?audit_limit=100"}, {0, "?audit_limit=100"}, {42, "?audit_limit=100&audit_before_id=42"}};
    for (const auto& [cursor, query] : cases) {
        const RemoteSupportSessionDetail detail = runTask(calls->fetchRemoteSessionDetail("s/1", cursor));
        // The next cursor comes from the answer, so it is 17 whichever cursor was sent.
        EXPECT_EQ(detail.nextBeforeId, 17);
        EXPECT_EQ(server.requests().back().target, detailPath + query);
    }
}

TEST_F(RemoteSupportAdminTest, PolicyCommandsAndDiagnostics) {
    server.route("PUT", "/api/support/devices/dev-1/remote-access-policy", FakeResponse::json(200, Json::object()));
    runTask(calls->setDeviceRemoteAccessPolicy("dev-1", false));
    // The capture scope is sent even when access is being switched off.
    EXPECT_EQ(server.requests().back().json(), (Json{{"enabled", false}, {"capture_scope", "desktop"}}));

    server.route("POST", "/api/support/devices/dev-1/commands", FakeResponse::json(200, Json::object()));
    runTask(calls->postSupportDeviceCommand("dev-1", "collect_diagnostics"));
    // Ten seconds keep both commands in one five-minute period, provided the fixture's clock
    // doesn't start in the last ten seconds of one.
    clock.advance(std::chrono::seconds(10));
    runTask(calls->postSupportDeviceCommand("dev-1", "collect_diagnostics"));
    const auto& requests = server.requests();
    // Index 0 is the policy PUT, so the two command posts are at 1 and 2.
    EXPECT_EQ(requests[1].json().at("request_id"), requests[2].json().at("request_id"));
    EXPECT_EQ(requests[1].json().at("command"), "collect_diagnostics");

    // The second command is of another kind and must be filtered out, which leaves one of the two.
    server.route("GET", "/api/support/devices/dev-1",
                 FakeResponse::json(200, Json{{"commands",
                                               {{{"id", 1},
                                                 {"command", "collect_diagnostics"},
                                                 {"status", "succeeded"},
                                                 {"result", {{"restricted", true}}}},
                                                {{"id", 2}, {"command", "restart"}}}}}));
    const std::vector<Json> commands = runTask(calls->fetchDiagnosticsCommands("dev-1"));
    ASSERT_EQ(commands.size(), 1u);
    // The result stays an object, so its "restricted" flag still counts.
    EXPECT_EQ(commands[0], (Json{{"id", 1},
                                 {"command", "collect_diagnostics"},
                                 {"status", "succeeded"},
                                 {"result", {{"restricted", true}}}}));
    // A null list means no commands, but a list of the wrong type is an error here, whereas the
    // session list reads a string as empty.
    server.route("GET", "/api/support/devices/dev-1", FakeResponse::json(200, Json{{"commands", nullptr}}));
    EXPECT_TRUE(runTask(calls->fetchDiagnosticsCommands("dev-1")).empty());
    server.route("GET", "/api/support/devices/dev-1", FakeResponse::json(200, Json{{"commands", "x"}}));
    EXPECT_THROW(runTask(calls->fetchDiagnosticsCommands("dev-1")), FormatError);
}

}  // namespace
}  // namespace nurv::testing

// The ICE servers of a session: the server's answer read leniently, the
// configuration built with its strict checks, and the request of each role.

#include "support/peer/remote_ice_config.h"

#include "remote_support_fixture.h"

namespace nurv::testing {
namespace {

// What one server answer gives: the error text, or the configured servers.
std::string configOutcome(const Json& answer) {
    // Reader and builder run inside one try, so an error from either comes back as plain text in
    // the same slot as a good result. An exception not derived from std::exception would escape to
    // the test.
    try {
        const Json config = peerConnectionConfigFor(iceServerMaps(parseRemoteIceConfig(answer)));
        // The dump is compact text, so the comparison also fixes the key order: urls, username,
        // credential, which is not alphabetical.
        return config.at("iceServers").dump();
    } catch (const std::exception& error) {
        return error.what();
    }
}

// The argument may be of any JSON kind. Braces around one text make a list of one, while a bare
// text stays a text, which is how the "urls not a list" row gets its malformed server.
Json server(Json urls) { return Json{{"urls", std::move(urls)}}; }

// URLs are dropped one by one, and a server is an error only when none of its URLs is left. An
// outcome beginning with a bracket is a configuration; anything else is an error message.
TEST(RemoteIceConfigTest, ServerAnswersGiveTheirConfigurationOrTheirError) {
    const Json stun = server({"stun:stun.test:3478"});
    struct Case {
        std::string name;
        Json answer;
        std::string outcome;
    };
    // In the second row three URLs go in: the first is trimmed and kept, http is not an ICE
    // scheme, and the upper-case STUN is dropped because the scheme must be in lower case, so one
    // is left. In "three servers" the same entry stands three times and still counts as three. The
    // long rows use 257 characters for the credential and 201 for the username, and both are
    // refused.
    const std::vector<Case> cases = {
        {"one stun server", Json{{"ice_servers", {stun}}}, R"([{"urls":["stun:stun.test:3478"]}])"},
        {"urls trimmed, unsafe ones dropped",
         Json{{"ice_servers", {server({" turn:relay.test:3478 ", "http://relay.test", "STUN:upper.test"})}}},
         R"([{"urls":["turn:relay.test:3478"]}])"},
        {"credentials kept",
         Json{{"ice_servers", {Json{{"urls", {"turn:relay.test"}}, {"username", " user "}, {"credential", "secret"}}}}},
         R"([{"urls":["turn:relay.test"],"username":"user","credential":"secret"}])"},
        // TLS relays are kept by the reader, as by the configuration.
        {"turns only", Json{{"ice_servers", {server({"turns:relay.test:5349"})}}},
         R"([{"urls":["turns:relay.test:5349"]}])"},
        {"no list", Json{{"servers", {stun}}}, "Remote support ICE config is missing"},
        {"list is an object", Json{{"ice_servers", stun}}, "Remote support ICE config is missing"},
        {"empty list", Json{{"ice_servers", Json::array()}}, "Remote support ICE config is empty"},
        {"no safe url", Json{{"ice_servers", {server({"http://relay.test"})}}},
         "Remote support ICE server has no safe URL"},
        {"urls not a list", Json{{"ice_servers", {server("stun:stun.test")}}},
         "Remote support ICE server has no safe URL"},
        {"three servers", Json{{"ice_servers", {stun, stun, stun}}}, "invalid callback-provided ICE server count"},
        {"username alone", Json{{"ice_servers", {Json{{"urls", {"turn:relay.test"}}, {"username", "user"}}}}},
         "ICE username and credential must be present together"},
        {"five urls",
         Json{{"ice_servers", {server({"stun:a.test", "stun:b.test", "stun:c.test", "stun:d.test", "stun:e.test"})}}},
         "invalid ICE server URL count"},
        {"long credential",
         Json{{"ice_servers",
               {Json{{"urls", {"turn:relay.test"}}, {"username", "user"}, {"credential", std::string(257, 'c')}}}}},
         "invalid ICE credential"},
        {"long username",
         Json{{"ice_servers",
               {Json{{"urls", {"turn:relay.test"}}, {"username", std::string(201, 'u')}, {"credential", "c"}}}}},
         "invalid ICE username"},
    };
    // EXPECT lets the loop go on after a failing row, and the streamed name tells which row it
    // was.
    for (const Case& c : cases) EXPECT_EQ(configOutcome(c.answer), c.outcome) << c.name;
}

// These maps go straight to the builder without the reader, so shapes that the reader would drop
// or reshape can be tried on the builder itself.
TEST(RemoteIceConfigTest, TheBuilderChecksEveryServerMap) {
    struct Case {
        Json servers;
        std::string error;
    };
    // An unknown key and a missing urls key give the same fields error. The long URL has 5 + 2044
    // = 2049 characters and is refused with the scheme text although its scheme is right. An empty
    // username is not treated as absent: it fails even with a credential beside it.
    const std::vector<Case> cases = {
        {Json::array(), "invalid callback-provided ICE server count"},
        {Json::array({Json{{"urls", {"stun:a.test"}}, {"port", 1}}}), "invalid callback-provided ICE server fields"},
        {Json::array({Json{{"username", "u"}}}), "invalid callback-provided ICE server fields"},
        {Json::array({Json{{"urls", 5}}}), "invalid ICE server URLs"},
        {Json::array({Json{{"urls", Json::array()}}}), "invalid ICE server URL count"},
        {Json::array({Json{{"urls", "http://a.test"}}}), "ICE server URL must use stun, turn, or turns"},
        {Json::array({Json{{"urls", "stun:" + std::string(2044, 'a')}}}),
         "ICE server URL must use stun, turn, or turns"},
        {Json::array({Json{{"urls", "turn:a.test"}, {"username", ""}, {"credential", "c"}}}), "invalid ICE username"},
    };
    for (const Case& c : cases) {
        // The catch is written out because the message is checked as well as the type. An
        // exception of another type is not caught here and fails the whole test.
        try {
            peerConnectionConfigFor(c.servers);
            ADD_FAILURE() << c.servers.dump();
        } catch (const RemoteProtocolError& error) {
            EXPECT_EQ(std::string(error.what()), c.error) << c.servers.dump();
        }
    }
    // A single URL text is taken as a one-element list; the fixed settings.
    const Json config = peerConnectionConfigFor(Json::array({Json{{"urls", "stun:a.test"}}}));
    // The whole object is compared, so a setting added to or taken from the builder must be
    // changed here too.
    EXPECT_EQ(config, Json::parse(R"({"iceServers":[{"urls":["stun:a.test"]}],"iceTransportPolicy":"all",
        "bundlePolicy":"max-bundle","rtcpMuxPolicy":"require","sdpSemantics":"unified-plan"})"));
}

TEST(RemoteIceConfigTest, OnlyTheFirstEightEntriesAreRead) {
    // The ninth entry has no safe URL, which the reader reports as an error when it reads it. A
    // result of 8 therefore shows that the cut comes before the check. The count here is the
    // reader's own limit; the builder refuses far fewer, as three servers show above.
    Json entries = Json::array();
    for (int i = 0; i < 8; ++i) entries.push_back(server({"stun:ok.test"}));
    entries.push_back(server({"http://unsafe.test"}));  // the ninth is never looked at
    EXPECT_EQ(parseRemoteIceConfig(Json{{"ice_servers", entries}}).servers.size(), 8u);
}

// This step stands between the lenient reader and the strict builder: it tries servers in their
// order and keeps the first ones the builder would take, two at most.
TEST(RemoteIceConfigTest, TheFirstUsableServersUpToTheLimitAreTakenAndTheRestLogged) {
    const Json a = server({"stun:a.test"});
    // The credential holds the word "secret" so that the last check of the loop can look for it in
    // the log lines.
    const Json b = Json{{"urls", {"turn:b.test"}}, {"username", "u"}, {"credential", "secret-b"}};
    const Json c = server({"stun:c.test"});
    const Json lonelyName = Json{{"urls", {"turn:d.test"}}, {"username", "u"}};
    const Json fiveUrls = server({"stun:1.test", "stun:2.test", "stun:3.test", "stun:4.test", "stun:5.test"});
    struct Case {
        std::string name;
        Json servers;
        Json taken;
        std::vector<std::string> logged;
    };
    const std::string prefix = "remote support ICE server ";
    // Positions in the log count from 1 over the list as it came. In the third row entry 1 lacks a
    // credential and entry 3 has five URLs, so entries 2 and 4 are taken in that order. When
    // nothing is usable the list comes back unchanged and unlogged, and the builder then refuses
    // it with its own error.
    const std::vector<Case> cases = {
        {"two", Json::array({a, b}), Json::array({a, b}), {}},
        {"three",
         Json::array({a, b, c}),
         Json::array({a, b}),
         {prefix + "3 of 3 left out: the peer connection takes 2"}},
        {"an unusable one is skipped",
         Json::array({lonelyName, a, fiveUrls, c}),
         Json::array({a, c}),
         {prefix + "1 of 4 left out: ICE username and credential must be present together",
          prefix + "3 of 4 left out: invalid ICE server URL count"}},
        {"none usable: as it is", Json::array({lonelyName}), Json::array({lonelyName}), {}},
    };
    for (const Case& c : cases) {
        std::vector<std::string> logged;
        const Json taken = usableIceServers(c.servers, [&logged](const std::string& line) { logged.push_back(line); });
        EXPECT_EQ(taken, c.taken) << c.name;
        EXPECT_EQ(logged, c.logged) << c.name;
        for (const std::string& line : logged) EXPECT_EQ(line.find("secret"), std::string::npos) << line;
    }
}

using RemoteIceFetchTest = RemoteSupportFixture;

// Three servers given straight to the builder are an error, so this passes only if the provider
// has already cut the list to two.
TEST_F(RemoteIceFetchTest, AnAnswerWithMoreServersThanThePeerTakesStillConfiguresIt) {
    const std::string devicePath = "/api/sync/remote-support/sessions/" + kTestSessionId + "/ice-config";
    // The fixture has a member called server which hides the free function of that name, so the
    // helper must be called with its namespace.
    const Json answer = Json{{"ice_servers",
                              {testing::server({"stun:a.test"}), testing::server({"stun:b.test"}),
                               Json{{"urls", {"turn:c.test"}}, {"username", "u"}, {"credential", "c"}}}}};
    server.route("GET", devicePath, FakeResponse::json(200, answer));
    const Json config = runTask(buildPeerConnectionConfig(iceServerProviderOf(deviceClient())));
    EXPECT_EQ(config.at("iceServers"), Json::parse(R"([{"urls":["stun:a.test"]},{"urls":["stun:b.test"]}])"));
}

// Fills the renewal slot of the controller's credentials. It has to be a coroutine to give a Task,
// and it finishes without waiting for anything.
QCoro::Task<std::string> noRenewal() { co_return std::string(); }

// Both paths give the same answer, so the roles differ only in what the fake server recorded: the
// path and the credential header.
TEST_F(RemoteIceFetchTest, EachRoleAsksItsOwnPathWithItsCredentials) {
    const Json answer =
        Json{{"ice_servers", {Json{{"urls", {"turn:relay.test"}}, {"username", "u"}, {"credential", "c"}}}},
             {"expires_at", "2026-12-30T15:00:00Z"}};
    const std::string devicePath = "/api/sync/remote-support/sessions/" + kTestSessionId + "/ice-config";
    const std::string controllerPath = "/api/support/remote-sessions/" + kTestSessionId + "/ice-config";
    server.route("GET", devicePath, FakeResponse::json(200, answer));
    server.route("GET", controllerPath, FakeResponse::json(200, answer));

    // The answer's expires_at does not appear here: the provider hands on the server list alone.
    const Json expected = Json::parse(R"([{"urls":["turn:relay.test"],"username":"u","credential":"c"}])");
    EXPECT_EQ(runTask(iceServerProviderOf(deviceClient())()), expected);
    // The last recorded request must be read before the next fetch, which adds its own behind it.
    EXPECT_EQ(server.requests().back().header("x-device-key"), kTestDeviceKey);
    auto controller = RemoteSignalingClient::forController(*api, clock, kTestSessionId, {"token-1", noRenewal});
    EXPECT_EQ(runTask(fetchRemoteIceServers(controller)), expected);
    EXPECT_EQ(server.requests().back().path, controllerPath);
    EXPECT_EQ(server.requests().back().header("authorization"), "Bearer token-1");

    // Routing the path again puts the new answer in place of the old one. An empty list surfaces
    // as a FormatError from the reader, while the builder's refusals are RemoteProtocolError.
    server.route("GET", devicePath, FakeResponse::json(200, Json{{"ice_servers", Json::array()}}));
    EXPECT_THROW(runTask(fetchRemoteIceServers(deviceClient())), FormatError);
}

}  // namespace
}  // namespace nurv::testing

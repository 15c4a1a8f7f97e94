// The signed settings client against the fake server's history route and a
// temporary main database: chained deliveries become the last known good
// copy in app_meta, every broken answer falls back to that copy, offline
// the copy answers, and a device clock behind the server's gives the
// revision without settings.

#include "navigation/settings/signed_settings_client.h"
#include "core/base/errors.h"
#include "core/database/main_database.h"
#include "core/net/api_client.h"

#include "core/net/http_test_support.h"
#include "signed_settings_fixture.h"
#include "support/async_test.h"
#include "support/data_location.h"
#include "support/fake_clock.h"
#include "support/sqlite3_cli.h"
#include "support/temp_dir.h"

#include <gtest/gtest.h>

#include <memory>

namespace nurv::testing {
namespace {

// The signer builds a chain of deliveries, the fake server pages it out, and the client verifies
// it, stores the newest envelope in the database and answers from there. Each revision's sampling
// percent is ten times its number, so a percent of 30 proves that revision 3 is the one in effect.
// A test must call settings() before refresh() or load(), since that call creates the client. The
// fixture shares one fake clock, database and device between clients, so a newly built client
// meets the copy its predecessor stored.
Json revisionSettings(int revision) {
    return Json{{"rule_shadow", Json{{"enabled", true}, {"sampling_percent", revision * 10}}}};
}

class SignedSettingsClientTest : public TempDirTest {
protected:
    // The base class goes first because the database is placed in its temporary directory.
    void SetUp() override {
        TempDirTest::SetUp();
        database = std::make_unique<MainDatabase>(dataLocationIn(tempDir()));
        api = std::make_unique<ApiClient>(configFor(server.baseUrl()), fixedInstallationId, clock);
        // Five seconds after the fake server's default time, so a stored device time and a stored
        // server time can be told apart.
        clock.setNow(*Instant::parseIso8601("2026-03-01T10:00:05Z"));
        device.deviceId = "desk-1";
        device.deviceKey = "key-1";
        history.deliveries = signer.chain("common", {revisionSettings(1), revisionSettings(2), revisionSettings(3)});
        history.serveOn(server, "common");
    }
    // The client holds plain pointers to the api and the database and therefore goes first; the
    // database is closed before the base class takes its turn with the directory.
    void TearDown() override {
        client.reset();
        api.reset();
        database.reset();
        TempDirTest::TearDown();
    }

    SignedSettingsClient& settings(std::optional<PinnedRuleKeyring> keyring) {
        SignedSettingsClient::Parts parts;
        parts.api = api.get();
        // The session is read at each call, so a test can change the device after the client has
        // been built.
        parts.deviceSession = [this]() -> std::optional<DeviceSession> { return device; };
        parts.database = database.get();
        parts.keyring = std::move(keyring);
        parts.clock = &clock;
        client = std::make_unique<SignedSettingsClient>(std::move(parts));
        return *client;
    }
    SignedSettingsClient& settings() { return settings(signer.keyring()); }
    SignedSettingsResult refresh() { return runTask(client->refreshSignedSettings(SettingsProfile::common)); }
    SignedSettingsResult load() { return runTask(client->loadSignedSettings(SettingsProfile::common)); }
    // Reads the row with the sqlite3 tool rather than through the client, so it shows what really
    // reached the file. The key is spelled out, which makes a renamed key fail here. A missing row
    // gives an empty string.
    std::string storedCopy() {
        const std::vector<std::string> lines = sqlite3Lines(
            *database->filePath(), "select value from app_meta where key='nurv.windows_settings_lkg.common.v1'");
        return lines.empty() ? std::string() : lines.front();
    }
    // Needs a result that carries settings; without a load signedSettingsOf gives an empty value
    // with no percent in it.
    static int percentOf(const SignedSettingsResult& result) {
        return signedSettingsOf(result)["rule_shadow"]["sampling_percent"].get<int>();
    }

    FakeClock clock;
    FakeHttpServer server;
    SettingsDeliverySigner signer;
    SettingsHistoryServer history;
    DeviceSession device;
    std::unique_ptr<MainDatabase> database;
    std::unique_ptr<ApiClient> api;
    std::unique_ptr<SignedSettingsClient> client;
};

TEST_F(SignedSettingsClientTest, ChainedDeliveriesBecomeTheSevenKeyCopy) {
    settings();
    const SignedSettingsResult result = refresh();
    ASSERT_TRUE(result.load.has_value());
    EXPECT_EQ(result.load->freshness, SignedSettingsFreshness::fresh);
    EXPECT_EQ(result.revision, std::optional<std::int64_t>(3));
    EXPECT_EQ(percentOf(result), 30);

    const Json copy = Json::parse(storedCopy());
    std::vector<std::string> keys;
    for (const auto& [key, value] : copy.items()) keys.push_back(key);
    // The comparison is exact: an eighth key, a missing one or another order fails.
    EXPECT_EQ(keys, (std::vector<std::string>{"canonical_envelope", "committed_at", "envelope_sha256", "format",
                                              "profile", "revision", "server_time"}));
    // Index 2 holds revision 3. The page carried it as a JSON object, yet the copy keeps it as
    // canonical text, equal character for character to what was signed.
    EXPECT_EQ(copy["canonical_envelope"], history.deliveries[2]);
    EXPECT_EQ(copy["envelope_sha256"], envelopeShaOf(history.deliveries[2]));
    EXPECT_EQ(copy["revision"], 3);
    EXPECT_EQ(copy["server_time"], "2026-03-01T10:00:00Z");
    // The commit time is the device's clock, five seconds later than the server time taken from
    // the page.
    EXPECT_EQ(copy["committed_at"], "2026-03-01T10:00:05Z");

    // One request after revision 0 with the device headers.
    ASSERT_EQ(server.requestCount(), 1u);
    const RecordedRequest& request = server.requests().front();
    EXPECT_EQ(request.method, "GET");
    EXPECT_EQ(request.target, "/api/nurv-settings/distribution/common/history?after_revision=0&limit=64");
    EXPECT_EQ(request.header("x-device-id"), "desk-1");
    EXPECT_EQ(request.header("x-device-key"), "key-1");

    // The next refresh asks after revision 3 and keeps it.
    EXPECT_EQ(refresh().revision, std::optional<std::int64_t>(3));
    EXPECT_EQ(server.requests().back().target,
              "/api/nurv-settings/distribution/common/history?after_revision=3&limit=64");
}

TEST_F(SignedSettingsClientTest, BrokenAnswersFallBackToTheCopy) {
    // One chain serves all the cases: the working server gets its first five deliveries, and the
    // scripts use the later ones to build what follows.
    const std::vector<std::string> seven =
        signer.chain("common", {revisionSettings(1), revisionSettings(2), revisionSettings(3), revisionSettings(4),
                                revisionSettings(5), revisionSettings(6), revisionSettings(7)});
    // Each script changes a copy of a working server that ends at revision 5. The time going back
    // is one microsecond earlier than the 10:00:00 already stored, the smallest step the format
    // used here can show.
    const struct {
        const char* name;
        std::function<void(SettingsHistoryServer&)> script;
    } cases[] = {
        {"a page that starts at revision 7",
         [&](SettingsHistoryServer& h) {
             h.deliveries = seven;
             // With one delivery removed, the computed head would say revision 6. Naming 7 keeps
             // the head true to the last delivery, so the gap after 5 is the only thing wrong.
             h.headOverride = Json{{"envelope_sha256", envelopeShaOf(seven[6])}, {"revision", 7}};
             // Only revision 7 is answered after 5.
             h.deliveries.erase(h.deliveries.begin() + 5);
         }},
        {"a server time going back", [](SettingsHistoryServer& h) { h.serverTime = "2026-03-01T09:59:59.999999Z"; }},
        {"a head mismatch",
         [](SettingsHistoryServer& h) {
             // The revision agrees with the stored copy and only the digest differs, so comparing
             // revision numbers alone would not notice.
             h.headOverride = Json{{"envelope_sha256", std::string(64, 'c')}, {"revision", 5}};
         }},
        {"more pages without deliveries",
         [](SettingsHistoryServer& h) {
             // After 5 nothing but has_more: only a head beyond the chain.
             h.deliveries.resize(5);
             h.deliveries.push_back("{}");
         }},
        {"an unsigned delivery",
         [&](SettingsHistoryServer& h) {
             h.deliveries = seven;
             Json tampered = Json::parse(h.deliveries[5]);
             // 128 hex digits are 64 bytes, the length of an Ed25519 signature, so the form is
             // right and only the verification can fail. Revision 7 behind it keeps its own
             // signature.
             tampered["signature_hex"] = std::string(128, '0');
             h.deliveries[5] = encodeSignedRuleCanonicalJson(tampered);
         }},
        {"a server that is gone", [&](SettingsHistoryServer&) { server.stopListening(); }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        SettingsHistoryServer base;
        base.deliveries = std::vector<std::string>(seven.begin(), seven.begin() + 5);
        base.serveOn(server, "common");
        settings();
        // Every case must first reach 5 from a working server, otherwise the fallback below would
        // prove nothing.
        ASSERT_EQ(refresh().revision, std::optional<std::int64_t>(5));
        const std::string copy = storedCopy();

        // A refresh that took the answer would rewrite the copy's time.
        clock.advance(std::chrono::seconds(1));
        // Working on a copy keeps the script's changes out of the base server; serving it on the
        // same path takes over the route.
        SettingsHistoryServer broken = base;
        c.script(broken);
        broken.serveOn(server, "common");
        const SignedSettingsResult result = refresh();
        // A broken answer does not throw out of the refresh: the result still names revision 5
        // with its 50 percent.
        EXPECT_EQ(result.revision, std::optional<std::int64_t>(5));
        ASSERT_TRUE(result.load.has_value());
        EXPECT_EQ(percentOf(result), 50);
        EXPECT_EQ(storedCopy(), copy);
        // Offline the copy answers the same.
        EXPECT_EQ(percentOf(load()), 50);
        // Overwrites this case's copy so that the next case has to sync up to 5 by itself.
        writeAppMetaValue(*database, settingsLastKnownGoodKey(SettingsProfile::common), "");
        // A stopped server cannot serve another case, so that row has to stay last in the table.
        if (!server.isListening()) break;
    }
}

TEST_F(SignedSettingsClientTest, ThePageTimeEqualToTheStoredOneIsAcceptedAndRewritesTheCopy) {
    settings();
    ASSERT_EQ(refresh().revision, std::optional<std::int64_t>(3));
    clock.advance(std::chrono::seconds(60));
    EXPECT_EQ(refresh().revision, std::optional<std::int64_t>(3));
    // The start time 10:00:05 plus 60 seconds. The page brought no new delivery and the same
    // server time, yet the copy was written again.
    EXPECT_EQ(Json::parse(storedCopy())["committed_at"], "2026-03-01T10:01:05Z");
    history.serverTime = "2026-03-01T10:00:30.250Z";
    history.serveOn(server, "common");
    ASSERT_TRUE(refresh().load.has_value());
    // The server's time is kept as sent, with its fraction and trailing zero.
    EXPECT_EQ(Json::parse(storedCopy())["server_time"], "2026-03-01T10:00:30.250Z");
}

TEST_F(SignedSettingsClientTest, ADeviceClockBehindTheServerGivesTheRevisionWithoutSettings) {
    settings();
    ASSERT_TRUE(refresh().load.has_value());
    // One second before the stored server time of 10:00:00. The copy is still recognised, so its
    // revision is given, but its settings are withheld.
    clock.setNow(*Instant::parseIso8601("2026-03-01T09:59:59Z"));
    const SignedSettingsResult behind = load();
    EXPECT_EQ(behind.revision, std::optional<std::int64_t>(3));
    EXPECT_FALSE(behind.load.has_value());
    EXPECT_TRUE(signedSettingsOf(behind).empty());
    // After the expiry the copy is expired, before its start not effective.
    clock.setNow(*Instant::parseIso8601(kSettingsExpiresAt));
    // The clock stands exactly at the expiry, and that moment already counts as expired.
    EXPECT_EQ(load().load->freshness, SignedSettingsFreshness::expired);
}

TEST_F(SignedSettingsClientTest, NothingPublishedStoresNothing) {
    // An empty chain gives a page with no deliveries and a null head, which is a valid answer and
    // not an error.
    history.deliveries.clear();
    history.serveOn(server, "common");
    settings();
    const SignedSettingsResult result = refresh();
    EXPECT_FALSE(result.load.has_value());
    EXPECT_FALSE(result.revision.has_value());
    EXPECT_EQ(storedCopy(), "");
}

// An unreadable copy gives nothing offline; online it is synced over from
// revision 0, so one corrupt row does not stop the profile for good.
TEST_F(SignedSettingsClientTest, AnUnreadableCopyIsSyncedOverFromRevisionZero) {
    // This is valid JSON but lacks six of the seven keys a stored copy has.
    writeAppMetaValue(*database, settingsLastKnownGoodKey(SettingsProfile::common), "{\"format\":1}");
    settings();
    EXPECT_EQ(client->readSettingsLastKnownGood(SettingsProfile::common).state, StoredSettingsState::unreadable);
    EXPECT_FALSE(load().revision.has_value());
    EXPECT_EQ(refresh().revision, std::optional<std::int64_t>(3));
    EXPECT_EQ(server.requests().back().target,
              "/api/nurv-settings/distribution/common/history?after_revision=0&limit=64");
    // The offline load now succeeds, so the refresh replaced the corrupt row and did not merely
    // answer from the network.
    EXPECT_EQ(percentOf(load()), 30);
}

TEST_F(SignedSettingsClientTest, ACopyOfARetiredKeyAnswersNothing) {
    settings();
    ASSERT_TRUE(refresh().load.has_value());
    // The two signers are built alike except for the key id, so the new keyring simply does not
    // know the id named in the stored envelope.
    const SettingsDeliverySigner other("next-key");
    settings(other.keyring());
    // The copy is checked against the keyring when it is read, not just when it is stored.
    EXPECT_EQ(client->readSettingsLastKnownGood(SettingsProfile::common).state, StoredSettingsState::unreadable);
    EXPECT_FALSE(load().revision.has_value());
    // The server's chain is signed with the retired key too.
    EXPECT_FALSE(refresh().revision.has_value());
    // Without a keyring nothing is asked.
    settings(std::nullopt);
    // Clears the earlier requests so that the count below belongs to this refresh alone.
    server.clearRequests();
    EXPECT_FALSE(refresh().revision.has_value());
    EXPECT_EQ(server.requestCount(), 0u);
}

TEST_F(SignedSettingsClientTest, RequestArgumentsAndTheDeviceAreChecked) {
    settings();
    ASSERT_TRUE(refresh().load.has_value());
    // A key of spaces counts as no key. The refresh then answers from the copy without sending a
    // request, while the direct page fetch below throws.
    device.deviceKey = "  ";
    server.clearRequests();
    EXPECT_EQ(percentOf(refresh()), 30);
    EXPECT_EQ(server.requestCount(), 0u);
    try {
        runTask(client->fetchSettingsHistoryPage(0, "common"));
        ADD_FAILURE() << "fetched without a device key";
    } catch (const StateError& error) {
        EXPECT_STREQ(error.what(), "Устройство не зарегистрировано для настроек.");
    }
    // The key is restored first, because an unregistered device would raise a StateError and hide
    // the argument checks.
    device.deviceKey = "key-1";
    EXPECT_THROW(runTask(client->fetchSettingsHistoryPage(1000000001, "common")), ArgumentError);
    EXPECT_THROW(runTask(client->fetchSettingsHistoryPage(0, "ios")), ArgumentError);
    // Both the too large revision and the unknown profile are refused before anything is sent.
    EXPECT_EQ(server.requestCount(), 0u);
}

TEST(SettingsHistoryPage, FormRefusals) {
    const Json good = Json{{"deliveries", Json::array()},
                           {"has_more", false},
                           {"head", nullptr},
                           {"profile", "common"},
                           {"server_time", "2026-03-01T10:00:00.5Z"}};
    // The unchanged page must pass, so each refusal below can be put down to the one key its row
    // replaces.
    EXPECT_NO_THROW(parseSettingsDistributionPage(good, "common"));
    // A page may hold 64 deliveries, so 65 is the first size refused, with a text of its own. A
    // head needs a revision of at least 1 and a lowercase digest. Times need a Z, even where
    // +00:00 names the same instant, and seven fraction digits are too many.
    const struct {
        const char* key;
        Json value;
        const char* text;
    } cases[] = {
        {"profile", "windows", "invalid NURV settings history"},
        {"has_more", 1, "invalid NURV settings history"},
        {"deliveries", Json(std::vector<Json>(65, Json::object())), "oversized NURV settings history"},
        {"deliveries", Json::array({1}), "invalid NURV settings history"},
        {"head", Json{{"revision", 0}, {"envelope_sha256", std::string(64, 'a')}}, "invalid NURV head"},
        {"head", Json{{"revision", 1}, {"envelope_sha256", std::string(64, 'A')}}, "invalid NURV head"},
        {"server_time", "2026-03-01T10:00:00.1234567Z", "invalid UTC"},
        {"server_time", "2026-03-01T10:00:00+00:00", "invalid UTC"},
    };
    for (const auto& c : cases) {
        Json page = good;
        page[c.key] = c.value;
        try {
            parseSettingsDistributionPage(page, "common");
            ADD_FAILURE() << c.key << " accepted";
        } catch (const FormatError& error) {
            // The exact text tells apart refusals that share one exception type.
            EXPECT_STREQ(error.what(), c.text) << c.key;
        }
    }
}

}  // namespace
}  // namespace nurv::testing

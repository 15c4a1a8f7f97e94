// The demo signing pair from the build's generator: the secret is its
// owner's alone and stays out of every output, the public half is the key
// the application pins. The stand-in's signed settings deliveries, rule
// packages, distribution heads and pages pass the application's own
// verifiers under that key, and a changed document or another key does not;
// as a process the stand-in serves them on the paths the application calls
// and acknowledges shadow observations as the application reads them.

#include "standin_signing.h"

#include "core/crypto/identifiers.h"
#include "core/crypto/settings_signing_keyring.h"
#include "core/database/main_database.h"
#include "core/errors/errors_rules.h"
#include "core/net/api_client.h"
#include "core/platform/memory_credential_store.h"
#include "navigation/catalog/register_binding.h"
#include "navigation/catalog/signed_catalog_delivery.h"
#include "navigation/publication/common_settings_document.h"
#include "navigation/publication/settings_control_client.h"
#include "navigation/publication/settings_draft_publication.h"
#include "navigation/settings/settings_control_state.h"
#include "navigation/settings/settings_delivery.h"
#include "navigation/settings/settings_profile_document.h"
#include "navigation/settings/signed_settings_client.h"
#include "rules/canonical/signed_rule_json.h"
#include "rules/distribution/distribution_delivery.h"
#include "rules/distribution/distribution_head.h"
#include "rules/distribution/distribution_page.h"
#include "rules/distribution/rule_distribution_sync.h"
#include "rules/outbox/shadow_observation_outbox.h"
#include "rules/package/signed_rule_package.h"
#include "rules/runtime/rule_sidecar_setup.h"
#include "staff/points/point_profile_properties.h"

#include <gtest/gtest.h>

#include "core/net/http_test_support.h"
#include "support/async_test.h"
#include "support/child_process.h"
#include "support/data_location.h"
#include "support/fake_clock.h"
#include "support/standin_http.h"
#include "support/standin_process.h"
#include "support/standin_seed_ids.h"
#include "support/temp_dir.h"

#include <QProcess>

#include <sys/stat.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <set>

namespace nurv::testing {
namespace {

namespace fs = std::filesystem;
using standin::StandinSigningKey;

// The exit code starts at -1 and keeps that value when the generator crashes or does not end in
// time, so a comparison with 0 fails in those cases too.
struct KeygenRun {
    int exitCode = -1;
    std::string output;
};

KeygenRun runDemoKeygen(const fs::path& folder) {
    QProcess process;
    // Standard output and standard error are read as one text. The later search for the secret in
    // the output therefore covers both streams.
    process.setProcessChannelMode(QProcess::MergedChannels);
    process.start(QString::fromUtf8(NURV_DEMO_SIGNING_KEYGEN), {QString::fromStdString(folder.string())});
    if (!testing::waitUntilEnded(process)) return {};
    // An exit code means something only after a normal exit, so a crash is mapped to -1 here
    // rather than passing on whatever number the process object holds.
    return {process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1, process.readAll().toStdString()};
}

// Reads the file as bytes and drops line ends from the back, so a key written with a final newline
// compares equal to the key text itself. A file that cannot be opened gives an empty string, which
// the length checks on the keys would catch.
std::string trimmedText(const fs::path& file) {
    std::ifstream stream(file, std::ios::binary);
    // The extra parentheses around the first iterator keep the line from being parsed as a
    // function declaration.
    std::string text((std::istreambuf_iterator<char>(stream)), std::istreambuf_iterator<char>());
    while (!text.empty() && (text.back() == '\n' || text.back() == '\r')) text.pop_back();
    return text;
}

// Gives the nine permission bits alone. The mask removes the file type bits, so a folder and a
// file can both be compared with plain octal modes. A path that cannot be read gives 0, which
// matches neither 0600 nor 0700.
unsigned modeOf(const fs::path& path) {
    struct stat info {};
    return ::stat(path.c_str(), &info) == 0 ? static_cast<unsigned>(info.st_mode & 0777) : 0u;
}

Instant testNow() { return *Instant::parseIso8601("2026-12-17T10:30:00.000Z"); }
Duration minutes(int n) { return Duration(std::chrono::minutes(n)); }
Duration days(int n) { return Duration(std::chrono::hours(24 * n)); }

// A draft sent as the test built it, under its own operation id.
SettingsDraftAsk sentAsBuilt(std::string profile, Json request) {
    SettingsDraftAsk draft;
    draft.profile = std::move(profile);
    // The callback ignores both of its arguments and returns a copy of the captured request. Every
    // call thus gives the same body with the same operation id, where the id passed in would
    // otherwise have to be used.
    draft.body = [request = std::move(request)](Instant, const std::string&) { return request; };
    return draft;
}

// Runs the generator anew for each test in the test's own temporary folder. The steps build on one
// another: the generator writes the two files, the public one becomes the pinned keyring, and the
// secret one becomes the signer. A document signed with the key therefore passes under the keyring
// only if the two files belong together.
class DemoSigningPairTest : public TempDirTest {
protected:
    void SetUp() override {
        TempDirTest::SetUp();
        keys = tempPath("demo-signing");
        firstRun = runDemoKeygen(keys);
        // A fatal failure in SetUp keeps the test body from running, so the tests can use the
        // keyring and the key without checking that they hold a value.
        ASSERT_EQ(firstRun.exitCode, 0) << firstRun.output;
        publicKey = trimmedText(keys / "settings_signing.pub");
        keyring = loadSettingsSigningKeyring(SettingsSigningBuildSettings{"", publicKey});
        ASSERT_TRUE(keyring.has_value());
        key.emplace(StandinSigningKey::fromFile(secretFile()));
    }
    fs::path secretFile() const { return keys / "settings_signing.key"; }
    // A key under the demo key id that this build does not pin.
    static StandinSigningKey otherKey(const std::string& keyId = kDemoSettingsSigningKeyId) {
        // A constant seed gives the same foreign key on every run, unrelated to the generated
        // pair. With the default key id the keyring does find an entry, so a refusal has to come
        // from the signature and not from an unknown id. A test that wants the unknown id passes
        // its own.
        std::array<unsigned char, 32> seed{};
        seed.fill(9);
        return StandinSigningKey::fromSeed(seed, keyId);
    }

    fs::path keys;
    KeygenRun firstRun;
    std::string publicKey;
    std::optional<PinnedRuleKeyring> keyring;
    std::optional<StandinSigningKey> key;
};

TEST_F(DemoSigningPairTest, TheSecretIsItsOwnersAloneAndThePublicHalfIsThePinnedKey) {
    EXPECT_EQ(modeOf(secretFile()), 0600u);
    EXPECT_EQ(modeOf(keys), 0700u);
    // Base64 of 32 bytes is 44 characters: the first 30 bytes give 40, and the last two give one
    // padded group of four. The secret is held to the same length below.
    EXPECT_EQ(publicKey.size(), 44u);
    EXPECT_NE(keyring->find(kDemoSettingsSigningKeyId), nullptr);
    // The left side is derived from the secret file and the right side is read from the public
    // file, so equality shows that they are two halves of one pair.
    EXPECT_EQ(key->publicKeyBase64(), publicKey);
    const std::string secret = trimmedText(secretFile());
    EXPECT_EQ(secret.size(), 44u);
    EXPECT_EQ(firstRun.output.find(secret), std::string::npos);
}

TEST_F(DemoSigningPairTest, ARunAgainKeepsThePairAndAnExposedSecretIsMadeAnew) {
    // With both files intact and the secret still at 0600, the second run must leave the pair
    // alone. A new pair here would cut off an application already built with the old public key.
    ASSERT_EQ(runDemoKeygen(keys).exitCode, 0);
    EXPECT_EQ(trimmedText(keys / "settings_signing.pub"), publicKey);
    // This replaces the whole mode with 0644. The content of the secret stays valid, so the read
    // bits for group and others are the sole reason for the next run to make a new pair.
    fs::permissions(secretFile(),
                    fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read | fs::perms::others_read);
    const KeygenRun again = runDemoKeygen(keys);
    ASSERT_EQ(again.exitCode, 0) << again.output;
    EXPECT_NE(trimmedText(keys / "settings_signing.pub"), publicKey);
    EXPECT_EQ(modeOf(secretFile()), 0600u);
    EXPECT_EQ(StandinSigningKey::fromFile(secretFile()).publicKeyBase64(), trimmedText(keys / "settings_signing.pub"));
}

TEST_F(DemoSigningPairTest, AKeyFileThatIsNotTheOwnersAloneOrNotAKeyIsRefusedWithoutShowingIt) {
    const std::string secret = trimmedText(secretFile());
    // The table holds functions that make the file, not finished files, because each case writes
    // to a path chosen in the loop. The lambdas refer to the local secret and to the fixture,
    // which both outlive the loop.
    const struct {
        const char* name;
        std::function<void(const fs::path&)> make;
    } cases[] = {
        {"readable by others",
         [&](const fs::path& file) {
             // The copy is a valid key and only its mode, 0440, differs from what is accepted. The
             // refusal therefore rests on the permissions and not on the content.
             fs::copy_file(secretFile(), file);
             fs::permissions(file, fs::perms::owner_read | fs::perms::group_read);
         }},
        {"not a key",
         [&](const fs::path& file) {
             // The reverse case: the mode is 0600 as required, but the text is the first 20 of the
             // key's 44 characters, so the refusal has to come from reading the content.
             std::ofstream(file) << secret.substr(0, 20) << "\n";
             fs::permissions(file, fs::perms::owner_read | fs::perms::owner_write);
         }},
        {"missing", [](const fs::path&) {}},
    };
    int n = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // A numbered name gives each case a path of its own. In the case of the missing file
        // nothing is written there, so the path does not exist when the key is loaded.
        const fs::path file = tempPath("case-" + std::to_string(++n) + ".key");
        c.make(file);
        try {
            // The cast discards the result on purpose, as the call is made for its exception. If
            // it returns, the next line records the failure. An exception that is not a
            // std::runtime_error is not caught here and fails the test.
            static_cast<void>(StandinSigningKey::fromFile(file));
            ADD_FAILURE() << "the key file was taken";
        } catch (const std::runtime_error& refusal) {
            const std::string text = refusal.what();
            EXPECT_NE(text.find(file.string()), std::string::npos) << text;
            // The first 20 characters are searched for rather than the whole secret, because the
            // truncated file holds just those. One check thus serves the full copy and the cut
            // one.
            EXPECT_EQ(text.find(secret.substr(0, 20)), std::string::npos) << text;
        }
    }
}

TEST_F(DemoSigningPairTest, SettingsDeliveriesOfEachProfileVerifyAndChain) {
    for (const std::string profile : {"common", "android"}) {
        SCOPED_TRACE(profile);
        const std::optional<Json> sections = standin::standinSettingsSections(profile);
        ASSERT_TRUE(sections.has_value());
        // The first revision has nothing before it, so the previous hash is absent. The delivery
        // is signed for 365 days from the test's instant, which the freshness check below relies
        // on.
        const Json first =
            standin::signSettingsDelivery(*key, profile, 1, std::nullopt, *sections, testNow(), testNow() + days(365));
        // The verifier takes bytes, not a JSON value, so the delivery is encoded in the canonical
        // form first. This is the same step the tests take with deliveries received over HTTP.
        const VerifiedSettingsDelivery one =
            verifySettingsDeliveryBytes(encodeSignedRuleCanonicalJson(first), *keyring);
        EXPECT_EQ(settingsProfileText(one.profile), profile);
        EXPECT_EQ(one.revision, 1);
        EXPECT_FALSE(one.previousEnvelopeSha256.has_value());
        // Signer and verifier compute the envelope hash separately and must agree, since this hash
        // is what the next revision names as its predecessor.
        EXPECT_EQ(one.envelopeSha256, standin::settingsDeliveryEnvelopeSha256(first));
        EXPECT_EQ(settingsLoadAt(one, testNow() + minutes(5)).freshness, SignedSettingsFreshness::fresh);
        const SettingsProfileDocument document = parseSettingsProfileDocument(one.profile, *one.settings);
        EXPECT_TRUE(document.ruleShadowEnabled);
        EXPECT_EQ(document.ruleShadowSamplingPercent, 100);

        // The second revision names the first by the hash the verifier returned. Its times begin
        // at day 300, before the first one's 365 days are over, so the two periods overlap by 65
        // days.
        const Json second = standin::signSettingsDelivery(*key, profile, 2, one.envelopeSha256, *sections,
                                                          testNow() + days(300), testNow() + days(600));
        const VerifiedSettingsDelivery two =
            verifySettingsDeliveryBytes(encodeSignedRuleCanonicalJson(second), *keyring);
        EXPECT_EQ(two.revision, 2);
        EXPECT_EQ(two.previousEnvelopeSha256, std::optional<std::string>(one.envelopeSha256));
    }
    EXPECT_FALSE(standin::standinSettingsSections("windows").has_value());
}

TEST_F(DemoSigningPairTest, AChangedSettingsDeliveryOrAnotherKeyIsRefused) {
    const Json sections = *standin::standinSettingsSections("common");
    // Profile, revision, sections and times are held constant, so deliveries made here differ in
    // their signer alone. Each case then changes one thing.
    const auto signedBy = [&](const StandinSigningKey& signer) {
        return standin::signSettingsDelivery(signer, "common", 1, std::nullopt, sections, testNow(),
                                             testNow() + days(365));
    };
    const struct {
        const char* name;
        Json delivery;
        SettingsDeliveryRejection expected;
    } cases[] = {
        {"a setting changed after signing",
         [&] {
             Json d = signedBy(*key);
             // The signed value is 100 and becomes 5. A change inside the settings is reported as
             // an integrity failure, whereas the changed publication time in the next case is
             // reported as a signature failure, so the table keeps the two kinds of refusal apart.
             d["settings"]["settings"]["rule_shadow"]["sampling_percent"] = 5;
             return d;
         }(),
         SettingsDeliveryRejection::integrity},
        {"published at another time",
         [&] {
             Json d = signedBy(*key);
             // The new time is written in the canonical text form. The field stays well formed and
             // differs by one minute, which leaves the signature as the thing that no longer fits.
             d["published_at"] = canonicalSettingsTimeText(testNow() + minutes(1));
             return d;
         }(),
         SettingsDeliveryRejection::signature},
        {"signed by a key of the pinned id that is not pinned", signedBy(otherKey()),
         SettingsDeliveryRejection::signature},
        {"signed under a key id not pinned", signedBy(otherKey("another-key")), SettingsDeliveryRejection::signature},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        try {
            static_cast<void>(verifySettingsDeliveryBytes(encodeSignedRuleCanonicalJson(c.delivery), *keyring));
            ADD_FAILURE() << "the delivery was taken";
        } catch (const SettingsDeliveryError& refusal) {
            // The code is compared, not just the fact of a refusal. Otherwise a delivery refused
            // for an unrelated reason, such as a malformed field, would pass as a success.
            EXPECT_EQ(refusal.code(), c.expected);
        }
    }
}

TEST_F(DemoSigningPairTest, RulePackagesHeadAndPagesVerifyAsTheDistributionChecksThem) {
    // Starts the chain at revision 1 with no predecessor. The text is parsed and verified before
    // its hash is used, so the second package is linked to what the application computed and not
    // to a value supplied by the signer.
    const std::string first = standin::signRulePackage(
        *key, standin::standinRuleSnapshotPayload(1, testNow(), generateUuidV4()), std::nullopt);
    const VerifiedRulePackage one = verifySignedRulePackage(parseSignedRulePackage(first), *keyring);
    EXPECT_EQ(one.revision(), 1);
    EXPECT_EQ(one.package.snapshot.rules.size(), 2u);
    const std::string second = standin::signRulePackage(
        *key, standin::standinRuleSnapshotPayload(2, testNow() + days(1), generateUuidV4()), one.envelopeSha256);
    const VerifiedRulePackage two = verifySignedRulePackage(parseSignedRulePackage(second), *keyring);
    EXPECT_EQ(two.package.previousEnvelopeSha256, std::optional<std::string>(one.envelopeSha256));

    // The head is signed over the newest package alone. Its revision 2 comes from that package,
    // and the summary comparison below confirms that head and package describe the same envelope.
    const std::string headText = standin::signDistributionHead(*key, second);
    const VerifiedDistributionHead head = verifyDistributionHead(parseDistributionHead(headText), *keyring);
    EXPECT_EQ(head.head.revision, 2);
    EXPECT_TRUE(summaryMatchesHead(packageEnvelopeSummary(two), head));

    // The whole chain on one page, then the rest after the first package.
    const RuleDistributionQuery fromStart = buildRuleDistributionQuery(std::nullopt, 0, generateUuidV4());
    // The page carries the request id and the starting position it answers, here revision 0 with
    // no hash. Verification compares these with the query, so a page can't stand in as the answer
    // to another request.
    const std::string fullPage = standin::signDistributionPage(*key, {fromStart.requestId, 0, std::nullopt}, headText,
                                                               {first, second}, true, testNow());
    const VerifiedDistributionPage full =
        verifyDistributionPage(head, parseDistributionPage(fullPage), fromStart, testNow() + minutes(1), *keyring);
    // The number is the count of packages that came with the page: 2 for the whole chain, 1 for
    // the rest, 0 for an empty page in the process test. An empty result means that the page fits
    // the head and the query.
    EXPECT_FALSE(checkPageSequence(head, 2, full, fromStart).has_value());
    // A position inside the chain is a pair, the last revision held and its envelope hash. The
    // revision alone would not tell two different chains apart.
    const RuleDistributionQuery afterOne = buildRuleDistributionQuery(one.envelopeSha256, 1, generateUuidV4());
    const std::string restPage = standin::signDistributionPage(*key, {afterOne.requestId, 1, one.envelopeSha256},
                                                               headText, {second}, true, testNow());
    // Checked at the very instant of signing, the lower end of the page's lifetime, where the full
    // page above was checked one minute later.
    const VerifiedDistributionPage rest =
        verifyDistributionPage(head, parseDistributionPage(restPage), afterOne, testNow(), *keyring);
    EXPECT_FALSE(checkPageSequence(head, 1, rest, afterOne).has_value());
}

TEST_F(DemoSigningPairTest, AChangedRuleDocumentOrAnotherKeyIsRefused) {
    const Json payload = standin::standinRuleSnapshotPayload(1, testNow(), generateUuidV4());
    const std::string package = standin::signRulePackage(*key, payload, std::nullopt);
    std::string retitled = package;
    const std::string title = "Просмотр прокатов";
    // Changes one title in the signed text. Both titles have the same length, and the document
    // remains readable JSON, so it gets past the parser to the integrity check. If the title were
    // not in the package, replace would throw and the test would fail rather than check an
    // unchanged text.
    retitled.replace(retitled.find(title), title.size(), "Просмотр ремонтов");
    // Returns the refusal code, or an empty value when the package is taken. A package accepted by
    // mistake thus compares unequal to the expected code, with no separate branch needed in the
    // test.
    const auto packageRefusal = [&](const std::string& text) {
        try {
            static_cast<void>(verifySignedRulePackage(parseSignedRulePackage(text), *keyring));
        } catch (const RulePackageRejectedError& refusal) {
            return std::optional<RulePackageRejection>(refusal.code());
        }
        return std::optional<RulePackageRejection>();
    };
    // The payload is the same one that was signed with the pinned key, so the signer is the sole
    // difference and the code must be signature.
    EXPECT_EQ(packageRefusal(standin::signRulePackage(otherKey(), payload, std::nullopt)),
              std::optional<RulePackageRejection>(RulePackageRejection::signature));
    EXPECT_EQ(packageRefusal(retitled), std::optional<RulePackageRejection>(RulePackageRejection::integrity));

    const std::string headText = standin::signDistributionHead(*key, package);
    try {
        static_cast<void>(verifyDistributionHead(
            parseDistributionHead(standin::signDistributionHead(otherKey(), package)), *keyring));
        ADD_FAILURE() << "the head was taken";
    } catch (const RuleHeadRejectedError& refusal) {
        EXPECT_EQ(refusal.code(), RuleHeadRejection::signature);
    }
    // Pages are checked against a verified head, so one with the right signature is needed before
    // the page cases can run. Its text is also what each page in the table is signed over.
    const VerifiedDistributionHead head = verifyDistributionHead(parseDistributionHead(headText), *keyring);
    const RuleDistributionQuery query = buildRuleDistributionQuery(std::nullopt, 0, generateUuidV4());
    // The answer side is shared by the three pages. The case about another request leaves it alone
    // and asks with a fresh request id, so the mismatch lies in the query.
    const standin::DistributionPageQuery answered{query.requestId, 0, std::nullopt};
    const struct {
        const char* name;
        std::string page;
        RuleDistributionQuery query;
        // The time of reading is a column because one case turns on it: 16 minutes are 960 s, past
        // the page's 900 s, while the others read at the instant of signing.
        Instant checkedAt;
        RulePageRejection expected;
    } cases[] = {
        {"signed by another key",
         standin::signDistributionPage(otherKey(), answered, headText, {package}, true, testNow()), query, testNow(),
         RulePageRejection::signature},
        {"answering another request",
         standin::signDistributionPage(*key, answered, headText, {package}, true, testNow()),
         buildRuleDistributionQuery(std::nullopt, 0, generateUuidV4()), testNow(), RulePageRejection::binding},
        {"read after its 900 s", standin::signDistributionPage(*key, answered, headText, {package}, true, testNow()),
         query, testNow() + minutes(16), RulePageRejection::notCurrent},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        try {
            static_cast<void>(
                verifyDistributionPage(head, parseDistributionPage(c.page), c.query, c.checkedAt, *keyring));
            ADD_FAILURE() << "the page was taken";
        } catch (const RulePageRejectedError& refusal) {
            EXPECT_EQ(refusal.code(), c.expected);
        }
    }
}

class StandinSigningProcessTest : public DemoSigningPairTest {
protected:
    void TearDown() override {
        standin.reset();
        DemoSigningPairTest::TearDown();
    }
    void startStandin(const std::vector<std::string>& arguments) {
        standin = std::make_unique<StandinProcess>(tempPath("standin"));
        ASSERT_TRUE(standin->start(arguments)) << standin->failureText();
        const StandinAnswer signIn = callStandin(standin->baseUrl(), "POST", "/api/auth/login",
                                                 Json{{"login", "kassir"}, {"password", "velo-kassa"}});
        // A failed sign-in gives an empty token here and not an exception. It then shows up as a
        // wrong status in the first request that needs a signed-in user.
        headers = {{"Authorization", "Bearer " + signIn.body.value("access_token", "")}};
    }
    StandinAnswer call(const std::string& method, const std::string& path, const std::optional<Json>& body = {}) {
        return callStandin(standin->baseUrl(), method, path, body, headers);
    }
    // The revision given is exclusive: after 0 the list starts with revision 1, and after 1 it
    // holds later ones only. The server reports its head either way, which the tests use to tell
    // an up-to-date reader from an empty profile.
    SettingsHistoryPage history(const std::string& profile, int afterRevision) {
        const StandinAnswer answer =
            call("GET", "/api/nurv-settings/distribution/" + profile +
                            "/history?after_revision=" + std::to_string(afterRevision) + "&limit=64");
        // A non-fatal check is used because the fatal form cannot stand in a function that returns
        // a value. The answer is still parsed when the status is wrong.
        EXPECT_EQ(answer.status, 200);
        return parseSettingsDistributionPage(answer.body, profile);
    }
    RuleDistributionDelivery distribution(const RuleDistributionQuery& query) {
        std::string path = "/api/nurv-rules/distribution?request_id=" + query.requestId +
                           "&after_revision=" + std::to_string(query.afterRevision);
        // At the start of the chain there is no package to name, so the parameter is left out
        // altogether and the revision 0 stands alone.
        if (query.afterEnvelopeSha256) path += "&after_envelope_sha256=" + *query.afterEnvelopeSha256;
        const StandinAnswer answer = call("GET", path + "&evaluator_version=1&limit=16");
        EXPECT_EQ(answer.status, 200) << answer.body.dump();
        return parseRuleDistributionDelivery(answer.body, query.requestId);
    }

    // The application's signed settings client over the stand-in as the device.
    SignedSettingsClient settingsClient(ApiClient& api, const DeviceSession& device, MainDatabase& database,
                                        Clock& clock) {
        SignedSettingsClient::Parts parts;
        parts.api = &api;
        // The device is captured by value, so this callback does not depend on the caller's
        // variable. The interface, the database and the clock are passed as pointers and must
        // outlive the client that is returned.
        parts.deviceSession = [device]() -> std::optional<DeviceSession> { return device; };
        parts.database = &database;
        parts.keyring = keyring;
        parts.clock = &clock;
        return SignedSettingsClient(std::move(parts));
    }

    std::unique_ptr<StandinProcess> standin;
    std::map<std::string, std::string> headers;
};

TEST_F(StandinSigningProcessTest, TheStandinServesSignedSettingsTheApplicationVerifiesAndKeepsThemOverARestart) {
    startStandin({"--signing-key", secretFile().string()});
    for (const std::string profile : {"common", "android"}) {
        SCOPED_TRACE(profile);
        const SettingsHistoryPage page = history(profile, 0);
        ASSERT_EQ(page.deliveries.size(), 1u);
        EXPECT_FALSE(page.hasMore);
        const VerifiedSettingsDelivery delivery =
            verifySettingsDeliveryBytes(encodeSignedRuleCanonicalJson(page.deliveries[0]), *keyring);
        EXPECT_EQ(delivery.revision, 1);
        ASSERT_TRUE(page.head.has_value());
        EXPECT_EQ(page.head->revision, 1);
        EXPECT_EQ(page.head->envelopeSha256, delivery.envelopeSha256);
        // Freshness is judged at the time the server sent with the page, so this process's clock
        // plays no part in the result.
        EXPECT_EQ(settingsLoadAt(delivery, page.serverTime).freshness, SignedSettingsFreshness::fresh);
        // A reader who already holds revision 1 gets no deliveries but still gets the head, with
        // the same hash. That is how it learns that it is up to date.
        const SettingsHistoryPage after = history(profile, 1);
        EXPECT_TRUE(after.deliveries.empty());
        ASSERT_TRUE(after.head.has_value());
        EXPECT_EQ(after.head->envelopeSha256, delivery.envelopeSha256);
    }
    // A profile without a publication is a regular answer with status 200, an empty list and no
    // head, not an error.
    const SettingsHistoryPage windows = history("windows", 0);
    EXPECT_TRUE(windows.deliveries.empty());
    EXPECT_FALSE(windows.head.has_value());
    const std::string headBefore = history("common", 0).head->envelopeSha256;

    standin->stop();
    // The same process object starts again on the same folder, and the token from before the stop
    // is still sent. Equal hashes below mean that the same envelope is served as before, not
    // merely another one with revision 1.
    ASSERT_TRUE(standin->start({"--signing-key", secretFile().string()})) << standin->failureText();
    EXPECT_EQ(history("common", 1).head->envelopeSha256, headBefore);
}

TEST_F(StandinSigningProcessTest, TheApplicationsOwnClientsTakeTheSignedSettingsAndRules) {
    startStandin({"--signing-key", secretFile().string()});
    // The registration is made with the cashier's token and returns the device's id and key. The
    // settings client and the rule runtime below both identify themselves with these.
    const StandinAnswer registered = call("POST", "/api/sync/register-device",
                                          Json{{"installation_id", "install-signing"}, {"device_name", "desk"}});
    ASSERT_EQ(registered.status, 200);
    DeviceSession device;
    device.deviceId = registered.body.value("device_id", "");
    device.deviceKey = registered.body.value("api_key", "");
    FakeClock clock;
    clock.setNow(Clock::system().now().toUtc());
    MainDatabase database(dataLocationIn(tempPath("app")));
    ApiClient api(configFor(standin->baseUrl()), fixedInstallationId, clock);

    SignedSettingsClient settings = settingsClient(api, device, database, clock);
    const SignedSettingsResult refreshed = runTask(settings.refreshSignedSettings(SettingsProfile::common));
    ASSERT_TRUE(refreshed.load.has_value());
    EXPECT_EQ(refreshed.load->freshness, SignedSettingsFreshness::fresh);
    EXPECT_EQ(refreshed.revision, std::optional<std::int64_t>(1));
    EXPECT_EQ(signedSettingsOf(refreshed)["rule_shadow"]["enabled"], true);
    // Again at the head: the kept copy stands.
    EXPECT_EQ(runTask(settings.refreshSignedSettings(SettingsProfile::common)).revision,
              std::optional<std::int64_t>(1));
    // Reads the copy stored by the refreshes, without a task or a request, which shows that the
    // verified settings can be read back from the database.
    EXPECT_EQ(settings.readSettingsLastKnownGood(SettingsProfile::common).state, StoredSettingsState::readable);

    // The rule runtime as the shell opens it: one keyring for heads, pages
    // and packages; its refresh stores the stand-in's chain and holds it.
    RuleSidecarOptions options;
    options.dataFolder = tempPath("app");
    options.api = &api;
    options.deviceSession = [device]() -> std::optional<RuleDistributionCredentials> {
        return RuleDistributionCredentials{device.deviceId, device.deviceKey};
    };
    options.headKeyring = *keyring;
    options.packageKeyring = *keyring;
    options.pageKeyring = *keyring;
    // The in-memory store keeps the test away from the credential store of the machine it runs on.
    options.credentials = std::make_shared<MemoryCredentialStore>();
    options.clock = &clock;
    // Reports 64 shifted by 30 bits, which is 64 GiB, whatever the disk really has. The outcome of
    // the refresh then does not depend on free space on the test machine.
    options.freeSpaceProbe = [](const fs::path&) { return std::uintmax_t(64) << 30; };
    std::unique_ptr<RuleSidecarController> runtime = runTask(openRuleSidecar(std::move(options)));
    ASSERT_NE(runtime, nullptr);
    const RuleSidecarRefreshResult synced = runTask(runtime->runSerialRuleSync());
    EXPECT_EQ(synced.outcome, std::optional<RuleDistributionOutcome>(RuleDistributionOutcome::onlineAtHeadFresh));
    EXPECT_TRUE(synced.held);
    // A second refresh finds the store at the stand-in's head.
    EXPECT_EQ(runTask(runtime->runSerialRuleSync()).outcome,
              std::optional<RuleDistributionOutcome>(RuleDistributionOutcome::onlineAtHeadFresh));
    // Shut down explicitly while the interface and the clock are alive, because the options gave
    // the runtime plain pointers to them.
    runtime->dispose();
}

// A settings draft made, reviewed and published by the application's own
// publication flow becomes the profile's next signed revision, which the
// application's settings client verifies and takes; a draft over an old
// head is refused.
TEST_F(StandinSigningProcessTest, ASettingsDraftPublishedThroughTheControlIsSignedAsTheNextRevision) {
    startStandin({"--signing-key", secretFile().string()});
    // The control needs the super account, while the fixture's own headers stay with the cashier.
    // Both tokens are in use below: this one for the control, the cashier's for registering the
    // device.
    const StandinAnswer superLogin = callStandin(standin->baseUrl(), "POST", "/api/auth/login",
                                                 Json{{"login", "super"}, {"password", "velo-super"}});
    SettingsControlCredentials credentials;
    credentials.accessToken = superLogin.body.value("access_token", "");
    const StandinAnswer registered = call("POST", "/api/sync/register-device",
                                          Json{{"installation_id", "install-control"}, {"device_name", "desk"}});
    DeviceSession device;
    device.deviceId = registered.body.value("device_id", "");
    device.deviceKey = registered.body.value("api_key", "");
    FakeClock clock;
    clock.setNow(Clock::system().now().toUtc());
    MainDatabase database(dataLocationIn(tempPath("app")));
    ApiClient api(configFor(standin->baseUrl()), fixedInstallationId, clock);
    SettingsControlClient control(api);

    const Json head = runTask(control.fetchSettingsControlHead(credentials, "common"));
    ASSERT_EQ(head.at("head").value("revision", 0), 1) << head.dump();
    // The draft starts from a copy of the settings in force and changes one flag. The check before
    // the change makes sure that the flag was on, so the value false seen later can only come from
    // the publication.
    Json settings = head.at("current_profile").at("settings");
    ASSERT_EQ(settings["rule_shadow"]["enabled"], true);
    settings["rule_shadow"]["enabled"] = false;
    // The settings take effect 60 s in the past, so they are already in force when the clients
    // read them right after publication.
    const Instant effective = clock.now().toUtc() - std::chrono::seconds(60);
    // Each call makes a new operation id around the same settings. The stale draft sent later is
    // therefore a new operation and not a repeat of the first one, which leaves the old head as
    // the reason to refuse it.
    const auto request = [&](const Json& expectedHead) {
        return Json{{"canonical_settings", buildCanonicalSettingsText(
                                               effective, effective + std::chrono::hours(24 * 90), "common", settings)},
                    {"expected_head", expectedHead},
                    {"operation_id", generateUuidV4()},
                    {"profile", "common"},
                    {"reason", "Наблюдение за правилами выключено"},
                    {"rollback_target_revision", nullptr}};
    };
    // The 2 passed in and the 2 expected back are the revision that follows head 1. The test of
    // the first Windows publication passes and expects 1 in the same places.
    EXPECT_EQ(
        runTask(runSettingsDraftPublication(&control, nullptr, credentials,
                                            sentAsBuilt("common", request(head.at("head"))), 2, generateUuidV4())),
        2);
    const Json after = runTask(control.fetchSettingsControlHead(credentials, "common"));
    EXPECT_EQ(after.at("head").value("revision", 0), 2);
    EXPECT_EQ(after.at("current_profile").at("settings")["rule_shadow"]["enabled"], false);
    EXPECT_TRUE(after.at("drafts").empty());
    // A draft over the head it no longer is: refused.
    const StandinAnswer stale =
        callStandin(standin->baseUrl(), "POST", "/api/nurv-settings/control/drafts", request(head.at("head")),
                    {{"Authorization", "Bearer " + credentials.accessToken}});
    EXPECT_EQ(stale.status, 409) << stale.body.dump();

    SignedSettingsClient signedSettings = settingsClient(api, device, database, clock);
    // The database is new and holds no settings, so this one refresh has to bring the client from
    // nothing to revision 2.
    const SignedSettingsResult refreshed = runTask(signedSettings.refreshSignedSettings(SettingsProfile::common));
    ASSERT_TRUE(refreshed.load.has_value());
    EXPECT_EQ(refreshed.revision, std::optional<std::int64_t>(2));
    EXPECT_EQ(signedSettingsOf(refreshed)["rule_shadow"]["enabled"], false);

    // The history the panel lists, newest first: the publication with its
    // author and reason, then the first revision, whose settings the panel's
    // restore reads back.
    SettingsControlState panel;
    // The panel's state is driven without a window: the profile is chosen first, then the
    // control's answer is applied to it. The answer was fetched after the publication, so its
    // history has both revisions.
    switchSettingsControlProfile(panel, SettingsProfile::common);
    applySettingsControlLoaded(panel, after);
    ASSERT_TRUE(panel.history.has_value());
    ASSERT_EQ(panel.history->size(), 2u) << after.dump();
    const Json& newest = panel.history->at(0);
    EXPECT_EQ(newest.value("revision", 0), 2);
    // The request carried a token and no name. The author shown therefore comes from the server's
    // record of the account that published.
    EXPECT_EQ(newest.value("author", ""), "Орлов Игорь Николаевич");
    EXPECT_EQ(newest.value("reason", ""), "Наблюдение за правилами выключено");
    EXPECT_FALSE(newest.value("published_at", "").empty());
    const Json& first = panel.history->at(1);
    EXPECT_EQ(first.value("revision", 0), 1);
    // The stored document is read by the application's parser and encoded again, the way a restore
    // would use it. Revision 1 must give true and revision 2 false, so each row holds its own
    // settings and not the current ones.
    const SettingsProfileDocument restored =
        parseCurrentSettingsProfile(first.at("profile_document"), SettingsProfile::common);
    EXPECT_EQ(encodeSettingsProfileForTarget(restored, SettingsProfile::common)["rule_shadow"]["enabled"], true);
    EXPECT_EQ(encodeSettingsProfileForTarget(
                  parseCurrentSettingsProfile(newest.at("profile_document"), SettingsProfile::common),
                  SettingsProfile::common)["rule_shadow"]["enabled"],
              false);
}

// The Windows profile, which has no settings before its first publication,
// takes a draft over no head and publishes it as its first signed revision.
TEST_F(StandinSigningProcessTest, AWindowsSettingsDraftIsPublishedAsTheProfilesFirstRevision) {
    startStandin({"--signing-key", secretFile().string()});
    const StandinAnswer superLogin = callStandin(standin->baseUrl(), "POST", "/api/auth/login",
                                                 Json{{"login", "super"}, {"password", "velo-super"}});
    SettingsControlCredentials credentials;
    credentials.accessToken = superLogin.body.value("access_token", "");
    FakeClock clock;
    clock.setNow(Clock::system().now().toUtc());
    ApiClient api(configFor(standin->baseUrl()), fixedInstallationId, clock);
    SettingsControlClient control(api);
    const Json head = runTask(control.fetchSettingsControlHead(credentials, "windows"));
    // There is no head to build on, which is why the draft below names null as the expected head
    // and takes its settings from the application's defaults instead of a current profile.
    ASSERT_TRUE(head.at("head").is_null()) << head.dump();
    const Instant effective = clock.now().toUtc() - std::chrono::seconds(60);
    const Json settings = encodeSettingsProfileForTarget(defaultSettingsProfileDocument(SettingsProfile::windows),
                                                         SettingsProfile::windows);
    const Json request{
        {"canonical_settings",
         buildCanonicalSettingsText(effective, effective + std::chrono::hours(24 * 90), "windows", settings)},
        {"expected_head", nullptr},
        {"operation_id", generateUuidV4()},
        {"profile", "windows"},
        {"reason", "Скан паспорта обязателен"},
        {"rollback_target_revision", nullptr}};
    EXPECT_EQ(runTask(runSettingsDraftPublication(&control, nullptr, credentials, sentAsBuilt("windows", request), 1,
                                                  generateUuidV4())),
              1);
    const Json after = runTask(control.fetchSettingsControlHead(credentials, "windows"));
    EXPECT_EQ(after.at("head").value("revision", 0), 1);
    // Compares the whole settings object, not one flag, so a section lost or altered on the way
    // through draft, signature and reading would show.
    EXPECT_EQ(after.at("current_profile").at("settings"), settings);
    // The same revision is now read through the distribution path with the cashier's token and
    // verified under the pinned key. The control's own view of the profile would not prove that
    // the delivery is signed.
    const SettingsHistoryPage page = history("windows", 0);
    ASSERT_EQ(page.deliveries.size(), 1u);
    EXPECT_EQ(verifySettingsDeliveryBytes(encodeSignedRuleCanonicalJson(page.deliveries[0]), *keyring).revision, 1);
}

// The register settings, payment methods and points' hours are signed
// catalogues the application's verifier takes: a point per register record,
// a register chosen for a point binds it, a publication over an old revision
// or by a cashier is refused with the server's words, and the journal and
// the rollback carry the revisions.
TEST_F(StandinSigningProcessTest, TheCataloguesAreSignedPublishedByRevisionAndRolledBack) {
    startStandin({"--signing-key", secretFile().string()});
    const StandinAnswer superLogin = callStandin(standin->baseUrl(), "POST", "/api/auth/login",
                                                 Json{{"login", "super"}, {"password", "velo-super"}});
    const std::map<std::string, std::string> superHeaders{
        {"Authorization", "Bearer " + superLogin.body.value("access_token", "")}};
    const auto asSuper = [&](const std::string& method, const std::string& path, const std::optional<Json>& body) {
        return callStandin(standin->baseUrl(), method, path, body, superHeaders);
    };
    const StandinAnswer list = call("GET", "/api/v3/catalogs");
    ASSERT_EQ(list.status, 200);
    // Collected in a set, so the order in which the server lists the catalogues does not matter.
    // The loop below then fetches each kind found here.
    std::set<std::string> kinds;
    for (const Json& item : list.body.at("catalogs")) kinds.insert(item.at("kind").get<std::string>());
    EXPECT_EQ(kinds, (std::set<std::string>{"kassa", "kassa_cashier", "menu", "payment_method", "point_profile",
                                            "receipt_line", "referral_source", "rental_category", "status"}));
    for (const std::string& kind : kinds) {
        SCOPED_TRACE(kind);
        const StandinAnswer answer = call("GET", "/api/v3/catalogs/" + kind);
        ASSERT_EQ(answer.status, 200) << answer.body.dump();
        const VerifiedCatalog verified = verifySignedCatalogDelivery(answer.body, *keyring);
        EXPECT_EQ(verified.document.kind, kind);
        // Revision 0 is the state before any publication. It is signed and has entries like later
        // ones, so the verifier needs no special case for it.
        EXPECT_EQ(verified.document.revision, 0);
        EXPECT_FALSE(verified.document.entries.empty());
    }
    EXPECT_EQ(call("GET", "/api/v3/catalogs/expense_category").status, 404);
    // Every point's profile passes the hours editor's check as the server
    // gives it: the editor keeps the time zone it cannot edit.
    const CatalogDocument profiles =
        verifySignedCatalogDelivery(call("GET", "/api/v3/catalogs/point_profile").body, *keyring).document;
    ASSERT_EQ(profiles.entries.size(), 2u);
    for (const CatalogEntry& entry : profiles.entries)
        EXPECT_EQ(validatePointProfileProperties(entry.title, entry.properties), std::nullopt) << entry.title;
    // No status is added: the program sets them.
    Json statuses = call("GET", "/api/v3/catalogs/status").body.at("document").at("records");
    // The current records are sent back unchanged with one added. The expected revision 0 is right
    // and the sender is the super account, so the added record is what the refusal with 422 is
    // about.
    statuses.push_back(Json{{"id", "st_rental_new"},
                            {"title", "Новый"},
                            {"enabled", true},
                            {"parent_id", "st_rental"},
                            {"system", false},
                            {"properties", {{"entity", "rental"}, {"stage", "new"}}}});
    const StandinAnswer added = asSuper("PUT", "/api/v3/catalogs/status",
                                        Json{{"operation_id", generateUuidV4()},
                                             {"expected_revision", 0},
                                             {"reason", "Новый статус"},
                                             {"records", statuses}});
    EXPECT_EQ(added.status, 422);

    const CatalogDocument registers =
        verifySignedCatalogDelivery(call("GET", "/api/v3/catalogs/kassa").body, *keyring).document;
    const std::string point = seedId(SeedKind::point, 1);
    Json records = Json::array();
    // A publication carries the complete list of records, so the others are copied as they are and
    // the record of the chosen point is the one that changes. Its id is derived from the point's
    // id.
    for (const CatalogEntry& entry : registers.entries) {
        Json one = catalogEntryToJson(entry);
        if (entry.id == catalogPointEntryId(point)) {
            one["enabled"] = true;
            one["properties"] =
                Json{{"device", {{"provider", "atol_online"}, {"serial", "00106708990101"}}}, {"tax_system", 2}};
        }
        records.push_back(std::move(one));
    }
    // Checked on the catalogue as served, before the publication, so that the binding found
    // afterwards is known to come from it.
    EXPECT_FALSE(registerBindingForPoint(registers, point).hasRegister);
    // The records are the same in every call, and the operation id is new. The tests below
    // therefore vary one thing at a time: the expected revision, the sender, or a record's id.
    const auto publication = [&](const Json& expected) {
        return Json{{"operation_id", generateUuidV4()},
                    {"expected_revision", expected},
                    {"occurred_at", "2026-12-17T10:30:00Z"},
                    {"reason", "Касса подключена"},
                    {"records", records}};
    };
    const StandinAnswer published = asSuper("PUT", "/api/v3/catalogs/kassa", publication(0));
    ASSERT_EQ(published.status, 200) << published.body.dump();
    // The answer to a publication is itself a signed catalogue, verified like one that was
    // fetched. The revision goes from 0 to 1.
    const CatalogDocument bound = verifySignedCatalogDelivery(published.body, *keyring).document;
    EXPECT_EQ(bound.revision, 1);
    const RegisterBinding binding = registerBindingForPoint(bound, point);
    EXPECT_TRUE(binding.hasRegister);
    EXPECT_EQ(binding.deviceSerial, std::optional<std::string>("00106708990101"));

    // The same call as the successful one, still expecting revision 0 when the catalogue is at 1.
    // Because the operation id is new, it counts as a second publication over an old state and
    // gives 409.
    const StandinAnswer stale = asSuper("PUT", "/api/v3/catalogs/kassa", publication(0));
    EXPECT_EQ(stale.status, 409);
    EXPECT_EQ(stale.body.at("detail").at("message"), "Справочник уже изменили: обновите страницу и повторите.");
    const StandinAnswer cashier = call("PUT", "/api/v3/catalogs/kassa", publication(1));
    // The route is the super-administrator's: its rule refuses the cashier
    // before the catalogue is read.
    EXPECT_EQ(cashier.status, 403);
    EXPECT_EQ(cashier.body.at("detail").at("message"), "Нет права: это действие доступно только суперадминистратору.");
    // The expected revision is right and the sender has the rights, so the unknown record id alone
    // leads to 422.
    Json unknownPoint = publication(1);
    unknownPoint["records"][0]["id"] = "pt_unknown";
    EXPECT_EQ(asSuper("PUT", "/api/v3/catalogs/kassa", unknownPoint).status, 422);

    const StandinAnswer journal = asSuper("GET", "/api/v3/catalogs/kassa/history", std::nullopt);
    ASSERT_EQ(journal.status, 200);
    // One entry, although four publications were sent to this catalogue: the stale one, the
    // cashier's and the one with the unknown id left no trace in the journal.
    ASSERT_EQ(journal.body.at("revisions").size(), 1u);
    EXPECT_EQ(journal.body.at("revisions")[0].at("revision"), 1);
    EXPECT_EQ(journal.body.at("revisions")[0].at("reason"), "Касса подключена");
    EXPECT_FALSE(journal.body.at("revisions")[0].value("actor", std::string()).empty());

    // Built once and sent twice, so both requests carry the same operation id. That is what lets
    // the server see the second as a repeat and answer revision 2 again instead of refusing the
    // outdated expected revision 1.
    const Json rollback{{"operation_id", generateUuidV4()},
                        {"expected_revision", 1},
                        {"to_revision", 0},
                        {"reason", "Касса отключена"}};
    const StandinAnswer back = asSuper("POST", "/api/v3/catalogs/kassa/rollback", rollback);
    ASSERT_EQ(back.status, 200) << back.body.dump();
    const CatalogDocument restored = verifySignedCatalogDelivery(back.body, *keyring).document;
    // A rollback does not turn the number back. The content of revision 0 is published as the next
    // revision, so the count runs 0, 1, 2.
    EXPECT_EQ(restored.revision, 2);
    EXPECT_FALSE(registerBindingForPoint(restored, point).hasRegister);
    // The repeat of the same rollback answers the same revision.
    EXPECT_EQ(verifySignedCatalogDelivery(asSuper("POST", "/api/v3/catalogs/kassa/rollback", rollback).body, *keyring)
                  .document.revision,
              2);
    // Read after the repeated rollback, so a head still at 2 shows that the repeat added no
    // revision.
    const Json heads = call("GET", "/api/v3/catalogs").body.at("catalogs");
    for (const Json& item : heads)
        if (item.at("kind") == "kassa") {
            EXPECT_EQ(item.at("revision"), 2);
        }
}

TEST_F(StandinSigningProcessTest, TheStandinServesARuleDistributionTheApplicationVerifies) {
    startStandin({"--signing-key", secretFile().string()});
    const RuleDistributionQuery query = buildRuleDistributionQuery(std::nullopt, 0, generateUuidV4());
    const RuleDistributionDelivery delivery = distribution(query);
    const VerifiedDistributionHead head =
        verifyDistributionHead(parseDistributionHead(delivery.payload.headBytes), *keyring);
    const VerifiedDistributionPage page = verifyDistributionPage(
        head, parseDistributionPage(delivery.payload.pageBytes), query, delivery.serverTime, *keyring);
    ASSERT_EQ(delivery.payload.packageBytes->size(), 1u);
    EXPECT_FALSE(checkPageSequence(head, 1, page, query).has_value());
    const VerifiedRulePackage package =
        verifySignedRulePackage(parseSignedRulePackage(delivery.payload.packageBytes->front()), *keyring);
    EXPECT_TRUE(summaryMatchesHead(packageEnvelopeSummary(package), head));
    // Ties the page to the package delivered beside it. The page lists packages by hash, so a
    // package with a valid signature that the page does not name would be caught here.
    EXPECT_EQ(page.page.items.at(0).envelopeSha256, package.envelopeSha256);

    // At the head: an empty last page of the same head.
    const RuleDistributionQuery atHead = buildRuleDistributionQuery(package.envelopeSha256, 1, generateUuidV4());
    const RuleDistributionDelivery again = distribution(atHead);
    // The head must come back byte for byte the same, because the empty page below is verified
    // against the head from the first answer.
    EXPECT_EQ(again.payload.headBytes, delivery.payload.headBytes);
    const VerifiedDistributionPage empty = verifyDistributionPage(head, parseDistributionPage(again.payload.pageBytes),
                                                                  atHead, again.serverTime, *keyring);
    EXPECT_TRUE(empty.page.items.empty());
    EXPECT_FALSE(checkPageSequence(head, 0, empty, atHead).has_value());

    // A chain the stand-in does not hold is refused, not paged.
    const RuleDistributionQuery forked = buildRuleDistributionQuery(std::string(64, 'a'), 1, generateUuidV4());
    std::string path = "/api/nurv-rules/distribution?request_id=" + forked.requestId +
                       "&after_revision=1&after_envelope_sha256=" + *forked.afterEnvelopeSha256;
    EXPECT_EQ(call("GET", path + "&evaluator_version=1&limit=16").status, 409);
    // A malformed query is answered with 422, which sets it apart from the 409 for a well-formed
    // query that names an unknown chain.
    EXPECT_EQ(call("GET", "/api/nurv-rules/distribution?request_id=x&after_revision=0").status, 422);
}

TEST_F(StandinSigningProcessTest, ShadowObservationsAreAcknowledgedOnceAndThenAsDuplicates) {
    startStandin({"--signing-key", secretFile().string()});
    const std::vector<std::string> ids = {generateUuidV4(), generateUuidV4()};
    Json observations = Json::array();
    for (const std::string& id : ids)
        observations.push_back(Json{{"operation_id", id}, {"observed_at", "2026-12-17T10:30:00.000Z"}});
    const Json batch{{"format", "nurv.shadow_observation_batch.v1"}, {"observations", observations}};
    const StandinAnswer first = call("POST", "/api/nurv-rules/shadow-observations", batch);
    ASSERT_EQ(first.status, 200) << first.body.dump();
    // The acknowledgement is read with the ids that were sent, by the application's own reader,
    // and must name both of them. The count is checked on the raw answer.
    EXPECT_EQ(readShadowAcknowledgement(first.body, ids), std::set<std::string>(ids.begin(), ids.end()));
    EXPECT_EQ(first.body.at("accepted_count"), 2);
    // The same batch is sent again, as after a lost answer. Both ids must still be acknowledged,
    // now counted as duplicates, so a sender that missed the first answer can treat them as
    // delivered.
    const StandinAnswer repeated = call("POST", "/api/nurv-rules/shadow-observations", batch);
    EXPECT_EQ(readShadowAcknowledgement(repeated.body, ids).size(), 2u);
    EXPECT_EQ(repeated.body.at("duplicate_count"), 2);
    EXPECT_EQ(call("POST", "/api/nurv-rules/shadow-observations", Json{{"format", "other"}}).status, 422);
}

TEST_F(StandinSigningProcessTest, WithoutAKeyFileTheSignedPathsPublishNothing) {
    startStandin({});
    const StandinAnswer settings = call("GET", "/api/nurv-settings/distribution/common/history?after_revision=0");
    EXPECT_EQ(settings.status, 200);
    EXPECT_FALSE(settings.body.contains("deliveries"));
    const StandinAnswer rules = call("GET", "/api/nurv-rules/distribution?request_id=" + generateUuidV4() +
                                                "&after_revision=0&evaluator_version=1&limit=16");
    EXPECT_EQ(rules.status, 404);
    EXPECT_TRUE(call("GET", "/api/v3/catalogs").body.at("catalogs").empty());
    EXPECT_EQ(call("GET", "/api/v3/catalogs/kassa").status, 404);
}

TEST_F(StandinSigningProcessTest, AKeyFileOthersMayReadStopsTheStandinWithoutShowingTheKey) {
    // Sets the mode to 0604. The key itself remains valid and matches the public half, so the read
    // bit for others is what stops the start.
    fs::permissions(secretFile(), fs::perms::owner_read | fs::perms::owner_write | fs::perms::others_read);
    // A process object of its own is used because the fixture's helper asserts that the start
    // succeeds, and here it has to fail.
    StandinProcess refused(tempPath("refused"));
    EXPECT_FALSE(refused.start({"--signing-key", secretFile().string()}));
    EXPECT_NE(refused.failureText().find("chmod 600"), std::string::npos) << refused.failureText();
    EXPECT_EQ(refused.failureText().find(trimmedText(secretFile())), std::string::npos);
}

}  // namespace
}  // namespace nurv::testing

/*
 * Runs the consent prefetch against a local HTTP server and a real pilot database file, then reads
 * the file to see what was kept. The server offers two versions of a document and signs challenges
 * on request; hooks in the fixture change a challenge before signing, after signing, or the whole
 * answer. The prefetch asks for the capabilities, then for each document's challenges, and stores
 * each document with its challenges as a unit. The second fixture skips HTTP and calls the store
 * directly to test its own checks and its rollback.
 */
#include "commands/consent/profile_consent_prefetch.h"

#include "commands/consent/profile_consent_store.h"
#include "consent_fixtures.h"
#include "core/base/errors.h"
#include "core/errors/errors_pilot.h"
#include "core/net/http_test_support.h"
#include "core/net/profile_consent_build_settings.h"
#include "pilot_database_fixture.h"
#include "support/async_test.h"
#include "support/fake_http_server.h"
#include "support/sqlite3_cli.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace nurv {
namespace {

using testing::FakeResponse;
using testing::RecordedRequest;

// Holds the server, the client and the database of one test, along with the state from which the
// server's answers are built. The route handlers read that state when a request comes in, so a
// test may change it any time before it calls prefetch.
class ProfileConsentPrefetchTest : public testing::PilotDatabaseTest {
public:
    using testing::PilotDatabaseTest::clock;

    void SetUp() override {
        PilotDatabaseTest::SetUp();
        // The client is made once and outlives every startOver; only the database and the state of
        // the answers are renewed.
        api = std::make_unique<ApiClient>(testing::configFor(server.baseUrl()), testing::fixedInstallationId, clock);
        startOver();
    }

    // A new pilot file with the grant, the fixture's answers and clock.
    void startOver(const OfflineActorGrant& grant = testing::consentTestGrant()) {
        // The connection goes before the holder that opened it, the same order in which the
        // members are destroyed.
        db.reset();
        database.reset();
        // The counter gives a new name each time (pilot1.db, pilot2.db, ...), so rows left by an
        // earlier case cannot be counted in the next.
        file = tempDir() / ("pilot" + std::to_string(++files) + ".db");
        database = holderFor(file);
        db = testing::runTask(database->openClientPilotDatabaseShared());
        // The grant has to be in the file before a prefetch, because storing challenges looks up
        // its row.
        testing::insertConsentTestGrant(*db, grant);
        // Half past ten lies inside the challenges' window of 10:00 to 12:00. A test that wants
        // another time sets it after startOver, or it is overwritten here.
        clock.setNow(*Instant::parseIso8601("2026-01-01T10:30:00Z"));
        verifier = testing::consentTestVerifier();
        issuedAt = serverTime = "2026-01-01T10:00:00Z";
        // Clears the hooks, so an edit from one table row does not reach the next.
        challengeEdit = signedEdit = answerEdit = nullptr;
        // Two versions under one document id; the server tells them apart by version.
        offered = {testing::consentTestDocument(), testing::consentTestDocument("2026-02-01", "Редакция 2.")};
        // The routes are set again on every start, because some rows replace them with a refusal.
        server.route("GET", "/api/v3/profile-consent/capabilities", [this](const RecordedRequest&) {
            ProfileConsentCapability capability{testing::kPilotOrg, {}};
            for (const Json& document : offered) capability.documents.push_back(readConsentDocument(document));
            return FakeResponse::json(200, encodeProfileConsentCapability(capability));
        });
        server.route("POST", "/api/v3/profile-consent/challenges/prefetch",
                     [this](const RecordedRequest& request) { return prefetchAnswer(request); });
    }

    // `count` challenges for the asked document, signed; ids 100 × the
    // document's place + 1, 2, ...
    FakeResponse prefetchAnswer(const RecordedRequest& request) {
        // The place in `offered` decides the ids: version 2026-01-01 gets 1, 2, ... and version
        // 2026-02-01 gets 101, 102, ... At the largest count of 100 the ranges 1 to 100 and 101 to
        // 200 still do not meet.
        const Json body = request.json();
        std::size_t place = 0;
        while (place < offered.size() && offered[place].at("version") != body.at("version")) ++place;
        if (place == offered.size()) return FakeResponse::json(404, serving::v3ProblemAnswer("unknown", "x"));
        Json challenges = Json::array();
        for (int i = 1; i <= body.at("count").get<int>(); ++i) {
            Json challenge = testing::consentTestChallenge(static_cast<int>(place) * 100 + i, issuedAt,
                                                           "2026-01-01T12:00:00Z", offered[place]);
            // Runs before signing, so the signature matches the edited fields and the refusal must
            // come from another check. The edit has to leave a challenge the strict reader
            // accepts, since signing reads it.
            if (challengeEdit) challengeEdit(challenge);
            challenge = testing::signConsentTestChallenge(challenge);
            // Runs after signing, so an edit here leaves a signature that does not fit.
            if (signedEdit) signedEdit(challenge);
            challenges.push_back(challenge);
        }
        Json answer = Json::object({{"schema_version", 1},
                                    {"document", offered[place]},
                                    {"challenges", challenges},
                                    {"server_time", serverTime}});
        // Changes the answer around the signed challenges, such as their number, the document or
        // the schema.
        if (answerEdit) answerEdit(answer);
        return FakeResponse::json(200, answer);
    }

    // Built anew for each call, so it picks up the verifier as the test has left it. The pointers
    // are borrowed from the fixture, which outlives the call because runTask returns only when the
    // task is done.
    ProfileConsentPrefetchContext context() {
        ProfileConsentPrefetchContext built;
        built.api = api.get();
        built.database = database.get();
        built.verifier = verifier;
        // The lambda captures nothing, so its coroutine cannot be left pointing into a closure
        // that is gone.
        built.session = []() -> QCoro::Task<std::string> { co_return std::string("session-token"); };
        built.clock = &clock;
        return built;
    }

    ProfileConsentCapability prefetch(int count = 2) {
        // The grant argument is always the default one, which allows consent records. When a test
        // stores a narrower grant, the refusal therefore comes from the stored row and not from
        // this argument.
        return testing::runTask(prefetchProfileConsent(
            context(), {testing::kPilotDevice, "device-key", testing::kPilotOrg}, testing::consentTestGrant(), count));
    }

    // "ok", the code of a coded failure, "contract" or the error's text.
    std::string prefetchOutcome(int count = 2) {
        // Gives each kind of failure its own form, so a row can tell a coded refusal from a broken
        // contract, a server's problem or a plain HTTP error. An exception of another type passes
        // through and fails the test.
        try {
            prefetch(count);
        } catch (const NurvV3CodedException& problem) {
            return problem.code();
        } catch (const V3ServerProblem& problem) {
            return problem.what();
        } catch (const V3ProtocolContractError&) {
            return "contract";
        } catch (const ApiHttpError& error) {
            return "http " + std::to_string(error.status());
        } catch (const ArgumentError& error) {
            return error.what();
        }
        return "ok";
    }

    // Reads the file by its path and not through `db`, so the tests see what has been committed.
    std::vector<std::string> rows(const std::string& sql) { return testing::sqlite3Lines(file, sql); }
    std::string count(const std::string& table) { return rows("SELECT count(*) FROM " + table).at(0); }

    // Declared before the client and so destroyed after it.
    testing::FakeHttpServer server;
    std::unique_ptr<ApiClient> api;
    int files = 0;
    std::filesystem::path file;
    // Declared before `db`, so the connection is destroyed first and then its holder.
    std::unique_ptr<ClientPilotDatabase> database;
    std::shared_ptr<SqliteDatabase> db;
    // The documents the server announces, in the order in which the prefetch handles them.
    std::vector<Json> offered;
    ConsentSignatureVerifier verifier = testing::consentTestVerifier();
    std::string issuedAt = "2026-01-01T10:00:00Z";
    std::string serverTime = "2026-01-01T10:00:00Z";
    // Applied to each challenge before it is signed.
    std::function<void(Json&)> challengeEdit;
    // Applied to each challenge after it is signed.
    std::function<void(Json&)> signedEdit;
    // Applied to the finished answer of a prefetch request.
    std::function<void(Json&)> answerEdit;
};

// Follows one good prefetch from the requests to the stored rows, then repeats it to show that
// known material is left alone.
TEST_F(ProfileConsentPrefetchTest, StoresDocumentsAndChallengesAndTheSameAnswerAgainWritesNothing) {
    const ProfileConsentCapability capabilities = prefetch();
    ASSERT_EQ(capabilities.documents.size(), 2u);
    EXPECT_EQ(capabilities.documents[1].version, "2026-02-01");

    // One request for the capabilities and one for each of the two documents.
    ASSERT_EQ(server.requestCount(), 3u);
    const RecordedRequest& asked = server.requests()[0];
    EXPECT_EQ(asked.method, "GET");
    EXPECT_EQ(asked.target, "/api/v3/profile-consent/capabilities");
    for (const RecordedRequest& request : server.requests()) {
        EXPECT_EQ(request.header("x-nurv-profile-consent"), "3");
        EXPECT_EQ(request.header("authorization"), "Bearer session-token");
        EXPECT_EQ(request.header("x-device-id"), testing::kPilotDevice);
        EXPECT_EQ(request.header("x-device-key"), "device-key");
        // The consent requests carry their own feature header and not the one for rentals.
        EXPECT_FALSE(request.hasHeader("x-nurv-rental-create"));
    }
    EXPECT_EQ(server.requests()[1].target, "/api/v3/profile-consent/challenges/prefetch");
    // The request names the digest besides the id and version, so it asks for challenges for one
    // exact text.
    EXPECT_EQ(server.requests()[1].json(), Json::object({{"device_id", testing::kPilotDevice},
                                                         {"count", 2},
                                                         {"document_id", testing::kConsentTestDocumentId},
                                                         {"version", testing::kConsentTestVersion},
                                                         {"text_sha256", sha256HexOfText(testing::kConsentTestText)}}));

    // stored_at is the device's clock, 10:30, and not the server time of 10:00.
    EXPECT_EQ(rows("SELECT organization_id, document_id, version, text_sha256, stored_at FROM "
                   "nurv_v3_profile_documents ORDER BY version"),
              (std::vector<std::string>{std::string(testing::kPilotOrg) + "|nurv.client_profile|2026-01-01|" +
                                            sha256HexOfText(testing::kConsentTestText) + "|2026-01-01T10:30:00.000Z",
                                        std::string(testing::kPilotOrg) + "|nurv.client_profile|2026-02-01|" +
                                            sha256HexOfText("Редакция 2.") + "|2026-01-01T10:30:00.000Z"}));
    const std::vector<std::string> challenges = rows(
        "SELECT challenge_id, grant_id, version, issued_at, expires_at, stored_at FROM "
        "nurv_v3_profile_challenges ORDER BY challenge_id");
    // Two documents with two challenges each.
    ASSERT_EQ(challenges.size(), 4u);
    // The two validity times are stored with six fraction digits, stored_at with three. The grant
    // id comes from the challenge and ties the row to the stored grant.
    EXPECT_EQ(challenges[0], testing::consentTestChallengeId(1) + "|" + testing::kPilotGrant +
                                 "|2026-01-01|2026-01-01T10:00:00.000000Z|2026-01-01T12:00:00.000000Z|"
                                 "2026-01-01T10:30:00.000Z");
    // The first 36 characters of the line are the UUID. Sorted last is 102, the second challenge
    // of the second document.
    EXPECT_EQ(challenges[3].substr(0, 36), testing::consentTestChallengeId(102));
    const std::string storedJson =
        rows("SELECT challenge_json FROM nurv_v3_profile_challenges ORDER BY challenge_id LIMIT 1").at(0);
    // The digest covers the JSON text exactly as it is stored, so it can be checked again from the
    // row alone.
    EXPECT_EQ(rows("SELECT challenge_sha256 FROM nurv_v3_profile_challenges ORDER BY challenge_id LIMIT 1").at(0),
              sha256HexOfText(storedJson));
    // The server sent "10:00:00Z" and the row holds "10:00:00.000Z": what is stored is the
    // challenge written out again, not the text that came over the wire.
    EXPECT_NE(storedJson.find(R"("issued_at":"2026-01-01T10:00:00.000Z")"), std::string::npos);

    // Takes all columns, stored_at among them, so a rewrite of equal content would also show.
    const auto everything = [this] {
        std::vector<std::string> all = rows("SELECT * FROM nurv_v3_profile_documents ORDER BY version");
        for (const std::string& row : rows("SELECT * FROM nurv_v3_profile_challenges ORDER BY challenge_id"))
            all.push_back(row);
        return all;
    };
    const std::vector<std::string> before = everything();
    // Five minutes later a row written again would carry 10:35, so equal rows prove that nothing
    // was written.
    clock.advance(std::chrono::minutes(5));
    prefetch();
    // The second run still asks the server three times; it saves the writes, not the requests.
    EXPECT_EQ(server.requestCount(), 6u);
    EXPECT_EQ(everything(), before);
    EXPECT_EQ(count("nurv_v3_profile_challenges"), "4");
}

// Each row spoils one thing and expects both tables to stay empty. Material that fails the
// signature or the window gives profile_prefetch_invalid, an answer that does not fit the request
// gives "contract", and a refusal by the server keeps its own text.
TEST_F(ProfileConsentPrefetchTest, RefusedMaterialStoresNothing) {
    struct Case {
        std::string name;
        std::function<void(ProfileConsentPrefetchTest&)> edit;
        std::string outcome;
    };
    // Cuts after the last dot and hands only the signature digits to `change`; the prefix and the
    // challenge id stay as they were.
    const auto signature = [](Json& challenge, const std::function<std::string(std::string)>& change) {
        std::string token = challenge["token"];
        const std::size_t cut = token.rfind('.') + 1;
        challenge["token"] = token.substr(0, cut) + change(token.substr(cut));
    };
    const std::vector<Case> cases = {
        {"127 signature digits",
         [&](ProfileConsentPrefetchTest& t) {
             // The hook refers to the local `signature`, which lives until the test body ends.
             // startOver drops the hook before the next row.
             t.signedEdit = [&](Json& c) { signature(c, [](std::string s) { return s.substr(1); }); };
         },
         "profile_prefetch_invalid"},
        {"129 signature digits",
         [&](ProfileConsentPrefetchTest& t) {
             t.signedEdit = [&](Json& c) { signature(c, [](std::string s) { return s + "a"; }); };
         },
         "profile_prefetch_invalid"},
        {"upper-case signature digits",
         [&](ProfileConsentPrefetchTest& t) {
             t.signedEdit = [&](Json& c) {
                 signature(c, [](std::string s) {
                     for (char& ch : s) ch = static_cast<char>(std::toupper(static_cast<unsigned char>(ch)));
                     return s;
                 });
             };
         },
         "profile_prefetch_invalid"},
        {"an unknown signing key",
         [](ProfileConsentPrefetchTest& t) {
             // Set before signing, so the signature itself is right and only the key id is unknown
             // to the verifier.
             t.challengeEdit = [](Json& c) { c["signing_key_id"] = "consent-test-9"; };
         },
         "profile_prefetch_invalid"},
        {"the build's verifier, which holds no key",
         [](ProfileConsentPrefetchTest& t) {
             // Holds for a build that pins no keys. Challenges correctly signed with the test key
             // are then refused all the same.
             t.verifier = buildPinnedConsentVerifier(ProfileConsentBuildSettings::current());
         },
         "profile_prefetch_invalid"},
        {"a signed field changed after signing",
         [](ProfileConsentPrefetchTest& t) {
             // One second shorter than what was signed. Both the device's time of 10:30 and the
             // server's of 10:00 are still inside the window, so only the signature can give it
             // away.
             t.signedEdit = [](Json& c) { c["expires_at"] = "2026-01-01T11:59:59Z"; };
         },
         "profile_prefetch_invalid"},
        {"fewer challenges than asked",
         [](ProfileConsentPrefetchTest& t) { t.answerEdit = [](Json& a) { a["challenges"].erase(1); }; }, "contract"},
        {"a challenge of another device",
         [](ProfileConsentPrefetchTest& t) {
             // Correctly signed for another device, yet refused as an answer that does not fit the
             // request.
             t.challengeEdit = [](Json& c) { c["device_id"] = testing::pilotTestUuid(8); };
         },
         "contract"},
        {"another document text",
         [](ProfileConsentPrefetchTest& t) {
             // The document sent back is consistent in itself, with a digest that fits its text,
             // but it is not the one that was asked for.
             t.answerEdit = [](Json& a) { a["document"] = testing::consentTestDocument("2026-01-01", "Иной текст."); };
         },
         "contract"},
        {"an answer of schema 2",
         [](ProfileConsentPrefetchTest& t) { t.answerEdit = [](Json& a) { a["schema_version"] = 2; }; }, "contract"},
        {"a grant without consent records",
         [](ProfileConsentPrefetchTest& t) { t.startOver(testing::consentTestGrant({"client.create.v3"})); },
         "profile_grant_context_mismatch"},
        {"a device past the challenges' window",
         [](ProfileConsentPrefetchTest& t) { t.clock.setNow(*Instant::parseIso8601("2026-01-01T12:00:01Z")); },
         "profile_prefetch_invalid"},
        {"a server time past the window, the device inside it",
         [](ProfileConsentPrefetchTest& t) { t.serverTime = "2026-01-01T12:00:00.000001Z"; },
         "profile_prefetch_invalid"},
        {"a refusal of the server",
         [](ProfileConsentPrefetchTest& t) {
             // Set after startOver, so it replaces the default route for this row only. The 409
             // reaches the caller as a server problem with its code and message.
             t.server.route("POST", "/api/v3/profile-consent/challenges/prefetch",
                            FakeResponse::json(409, serving::v3ProblemAnswer("prefetch_exhausted", "errors.x")));
         },
         "NURV v3 API 409: prefetch_exhausted (errors.x)"},
        {"an expired session",
         [](ProfileConsentPrefetchTest& t) {
             // The body has the same problem form as in the row above, but a 401 arrives as a
             // plain HTTP error, so the outcome shows the status and not the code.
             t.server.route("GET", "/api/v3/profile-consent/capabilities",
                            FakeResponse::json(401, serving::v3ProblemAnswer("expired", "x")));
         },
         "http 401"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Comes before the edit, since it would wipe out whatever the edit has set.
        startOver();
        c.edit(*this);
        EXPECT_EQ(prefetchOutcome(), c.outcome);
        // The document is not kept either when its challenges are refused.
        EXPECT_EQ(count("nurv_v3_profile_documents"), "0");
        EXPECT_EQ(count("nurv_v3_profile_challenges"), "0");
    }
}

// A device up to two seconds behind sees the challenges as not yet valid, and they are still
// accepted because the answer's server time of 10:00:00 is inside the window. In the refusals
// above, either the device's or the server's time past the end is enough to fail. Together the
// rows fit a check at the later of the two times.
TEST_F(ProfileConsentPrefetchTest, ADeviceClockBehindTheServerStillConfirms) {
    // Challenges issued at the server's "now"; the device's clock lags.
    struct Case {
        std::string device;
        std::string outcome;
    };
    const std::vector<Case> cases = {
        {"2026-01-01T09:59:59Z", "ok"},
        {"2026-01-01T09:59:58Z", "ok"},
        {"2026-01-01T09:59:59.999999Z", "ok"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.device);
        startOver();
        // After startOver, which sets the clock to 10:30.
        clock.setNow(*Instant::parseIso8601(c.device));
        EXPECT_EQ(prefetchOutcome(), c.outcome);
        EXPECT_EQ(count("nurv_v3_profile_challenges"), "4");
    }
}

// The count is checked before anything is sent. 1 and 100 are the limits, and the refusal is an
// ArgumentError and not a coded problem.
TEST_F(ProfileConsentPrefetchTest, CountsOutsideOneToHundredSendNothing) {
    for (int bad : {0, 101, -1}) {
        EXPECT_EQ(prefetchOutcome(bad), "count must be in 1..100") << bad;
    }
    // Checked before the good call below, which does send requests.
    EXPECT_EQ(server.requestCount(), 0u);
    EXPECT_EQ(prefetchOutcome(100), "ok");
    // 100 challenges for each of the two documents, with ids 1 to 200.
    EXPECT_EQ(count("nurv_v3_profile_challenges"), "200");
}

// Each document is stored on its own as the prefetch goes along. A failure at the second ends the
// call with an error but does not undo the first, so a caller that sees an error may still find
// new rows.
TEST_F(ProfileConsentPrefetchTest, ALaterDocumentsFailureKeepsTheEarlierOne) {
    challengeEdit = [](Json& c) {
        // Only the second version gets the unknown key, and its signature still fits because the
        // edit comes before signing.
        if (c["consent_version"] == "2026-02-01") c["signing_key_id"] = "consent-test-9";
    };
    EXPECT_EQ(prefetchOutcome(), "profile_prefetch_invalid");
    EXPECT_EQ(rows("SELECT version FROM nurv_v3_profile_documents"), (std::vector<std::string>{"2026-01-01"}));
    // The two challenges of the first document.
    EXPECT_EQ(count("nurv_v3_profile_challenges"), "2");
}

// Calls the store directly, with the database and grant of the fixture above and without a
// request. The store call takes no verifier, so these tests concern the grant, the identity of
// stored rows and the shape of the list, not signatures.
class ProfileConsentStoreTest : public ProfileConsentPrefetchTest {
public:
    std::vector<Json> signedChallenges(const std::vector<int>& ids) {
        std::vector<Json> challenges;
        // All for the default document; the ids are chosen by the test so that new and stored
        // challenges can be mixed.
        for (int id : ids) challenges.push_back(testing::signConsentTestChallenge(testing::consentTestChallenge(id)));
        return challenges;
    }

    std::string storeOutcome(std::vector<Json> challenges, Json document = testing::consentTestDocument(),
                             std::string device = testing::kPilotDevice) {
        // Coded refusals give their code. The checks on the length of the list and on repeated
        // challenges raise an AppError without a code, so their text is compared instead.
        try {
            testing::runTask(storeProfileConsentChallenges(database.get(), std::move(challenges), device,
                                                           std::move(document), testing::kPilotGrant,
                                                           testing::kPilotOrg));
        } catch (const NurvV3CodedException& problem) {
            return problem.code();
        } catch (const AppError& error) {
            return error.what();
        }
        return "ok";
    }
};

// Starts with challenges 1 and 2 in the file and then tries stores that must fail. After each one
// the rows have to be exactly the same as before.
TEST_F(ProfileConsentStoreTest, AStoreIsAllOrNothing) {
    // An ASSERT, because every later comparison rests on these two rows.
    ASSERT_EQ(storeOutcome(signedChallenges({1, 2})), "ok");
    const std::vector<std::string> stored =
        rows("SELECT challenge_id, challenge_sha256 FROM nurv_v3_profile_challenges");
    struct Case {
        std::string name;
        std::function<std::string(ProfileConsentStoreTest&)> store;
        std::string outcome;
    };
    const std::vector<Case> cases = {
        {"another digest for a stored id beside a new one",
         [](ProfileConsentStoreTest& t) {
             // The new challenge 3 comes first and the conflict second. If the store kept what it
             // had written before the conflict, 3 would show up in the table.
             std::vector<Json> challenges = t.signedChallenges({3, 2});
             // Another expiry gives the challenge another digest under an id that is already
             // stored; the row is not replaced.
             challenges[1]["expires_at"] = "2026-01-01T11:00:00Z";
             return t.storeOutcome(challenges);
         },
         "profile_challenge_identity_mismatch"},
        {"the same document id and version with another text",
         [](ProfileConsentStoreTest& t) {
             // The new document is valid and its challenge is bound to it. It clashes only with
             // the stored row of the same id and version, which is held to its first text.
             const Json document = testing::consentTestDocument(testing::kConsentTestVersion, "Другой текст.");
             return t.storeOutcome(
                 {testing::consentTestChallenge(3, "2026-01-01T10:00:00Z", "2026-01-01T12:00:00Z", document)},
                 document);
         },
         "profile_document_identity_mismatch"},
        {"a grant of another device",
         [](ProfileConsentStoreTest& t) {
             std::vector<Json> challenges = t.signedChallenges({3});
             // The challenge and the call name the same other device, so they agree with each
             // other and the refusal comes from the grant, which belongs to the fixture's device.
             challenges[0]["device_id"] = testing::pilotTestUuid(8);
             return t.storeOutcome(challenges, testing::consentTestDocument(), testing::pilotTestUuid(8));
         },
         "profile_grant_unavailable"},
        {"a challenge issued before the grant's not_before",
         [](ProfileConsentStoreTest& t) {
             // One second before the grant's not_before of 2025-12-31T00:00:00Z.
             return t.storeOutcome({testing::consentTestChallenge(3, "2025-12-30T23:59:59Z", "2026-01-01T12:00:00Z")});
         },
         "profile_grant_context_mismatch"},
        {"a challenge outliving the grant",
         [](ProfileConsentStoreTest& t) {
             // One microsecond past the grant's expires_at. Its accept_until is a day later, so
             // that later time does not stretch the limit.
             return t.storeOutcome(
                 {testing::consentTestChallenge(3, "2026-01-01T10:00:00Z", "2026-01-02T00:00:00.000001Z")});
         },
         "profile_grant_context_mismatch"},
        {"another authorization context",
         [](ProfileConsentStoreTest& t) {
             Json challenge = testing::consentTestChallenge(3);
             // Differs from the stored grant, and so is reported as a grant mismatch.
             challenge["authorization_context_sha256"] = std::string(64, 'e');
             return t.storeOutcome({challenge});
         },
         "profile_grant_context_mismatch"},
        {"a challenge of another grant",
         [](ProfileConsentStoreTest& t) {
             Json challenge = testing::consentTestChallenge(3);
             // Differs from the grant id passed to the call, and so is reported as a prefetch
             // mismatch, unlike the row above.
             challenge["offline_actor_grant_id"] = testing::pilotTestUuid(9);
             return t.storeOutcome({challenge});
         },
         "profile_prefetch_context_mismatch"},
        {"a token of another challenge",
         [](ProfileConsentStoreTest& t) {
             Json challenge = testing::consentTestChallenge(3);
             // The id inside the token must be that of the challenge that carries it.
             challenge["token"] = testing::consentTestChallenge(4).at("token");
             return t.storeOutcome({challenge});
         },
         "profile_prefetch_context_mismatch"},
        {"no challenges", [](ProfileConsentStoreTest& t) { return t.storeOutcome({}); },
         "profile prefetch requires 1..100 challenges"},
        {"101 challenges",
         [](ProfileConsentStoreTest& t) {
             std::vector<Json> challenges;
             // The ids 3 to 103 make 101 challenges, one over the limit, and none of them is
             // stored yet.
             for (int i = 3; i < 104; ++i) challenges.push_back(testing::consentTestChallenge(i));
             return t.storeOutcome(challenges);
         },
         "profile prefetch requires 1..100 challenges"},
        {"the same challenge twice",
         [](ProfileConsentStoreTest& t) {
             // A repeat inside one call is refused, although storing a known challenge again in a
             // later call is fine, as the end of this test shows.
             return t.storeOutcome({testing::consentTestChallenge(3), testing::consentTestChallenge(3)});
         },
         "duplicate profile challenges"},
        {"a device id that is no UUID",
         [](ProfileConsentStoreTest& t) {
             // The challenge still holds a proper device id; only the argument of the call is
             // malformed.
             return t.storeOutcome({testing::consentTestChallenge(3)}, testing::consentTestDocument(), "device-1");
         },
         "uuid_invalid"},
        {"a document whose digest does not match",
         [](ProfileConsentStoreTest& t) {
             Json document = testing::consentTestDocument();
             // The right form but the digest of another text, so the document is refused for its
             // content and not for its spelling.
             document["text_sha256"] = std::string(64, 'a');
             return t.storeOutcome({testing::consentTestChallenge(3)}, document);
         },
         "consent_document_hash_mismatch"},
    };
    // All rows share one database without a new start, so a row that leaves something behind fails
    // here and would disturb the ones after it.
    for (const Case& c : cases) {
        EXPECT_EQ(c.store(*this), c.outcome) << c.name;
        EXPECT_EQ(rows("SELECT challenge_id, challenge_sha256 FROM nurv_v3_profile_challenges"), stored) << c.name;
        // The one document stored at the start.
        EXPECT_EQ(count("nurv_v3_profile_documents"), "1") << c.name;
    }
    // A stored challenge again beside a new one: only the new one is written.
    EXPECT_EQ(storeOutcome(signedChallenges({2, 3})), "ok");
    // Challenges 1 and 2 from before and the new 3. Ed25519 gives the same signature for the same
    // input, so challenge 2 signed again has the stored digest and counts as known, not as a
    // conflict.
    EXPECT_EQ(count("nurv_v3_profile_challenges"), "3");
}

}  // namespace
}  // namespace nurv

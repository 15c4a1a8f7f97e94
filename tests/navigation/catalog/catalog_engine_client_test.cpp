/*
 * Checks the catalogue engine client from the building of a request up to the offline copy, mostly
 * against the fixture's local HTTP server. A typical test signs in, publishes signed documents to
 * the engine, runs client code to completion with runTask, and then inspects the recorded requests
 * or the stored app_meta text. Signing in comes before requests that should reach the server,
 * since a missing session is refused locally. A call to server.route replaces the engine's answer
 * for one method and path, which is how failures and forged answers are brought in after a good
 * read. Error mapping, list parsing and rename comparison are called directly, without traffic.
 */
#include "navigation/catalog/catalog_engine_client.h"

#include "catalog_engine_fixture.h"
#include "navigation/catalog/catalog_engine_requests.h"
#include "navigation/catalog/fetch_with_cached_fallback.h"
#include "navigation/workspace/catalog_update.h"

#include <functional>
#include <string>
#include <vector>

namespace nurv {
namespace {

using testing::catalogDocumentJson;
using testing::catalogRecord;
using testing::FakeResponse;

class CatalogEngineClientTest : public testing::CatalogEngineTest {};

// Turns an ArgumentError into its text. Any other exception passes through and fails the calling
// test. The fallback text does not contain the word "kind", so a call that was wrongly accepted
// fails the first text check in the caller.
std::string argumentFailure(const std::function<void()>& call) {
    try {
        call();
    } catch (const ArgumentError& error) {
        return error.what();
    }
    return "no argument error";
}

TEST_F(CatalogEngineClientTest, RefusesKindsAndRequestShapesBeforeAnyTraffic) {
    // Signed in, so that a refusal can only come from the arguments and not from a missing
    // session.
    signIn();
    struct Case {
        std::string method, kind, action;
        bool body;
    };
    // The first four cases break the kind itself: a capital letter, a leading digit, an empty kind
    // and 65 letters. The others use the valid kind "menu" with a method, action and body that do
    // not belong together, such as a PUT without a body, a GET with one, or a rollback asked for
    // by GET.
    const std::vector<Case> cases = {
        {"GET", "Referral", "", false},           {"GET", "9kind", "", false}, {"GET", "", "", false},
        {"GET", std::string(65, 'a'), "", false}, {"PUT", "menu", "", false},  {"GET", "menu", "", true},
        {"GET", "menu", "rollback", false},       {"POST", "menu", "", true},  {"DELETE", "menu", "", false},
        {"PUT", "menu", "history", true},
    };
    for (const Case& c : cases) {
        // Stays empty unless the case asks for a body. An absent body and an empty JSON object are
        // different inputs here.
        std::optional<Json> body;
        if (c.body) body = Json::object();
        const std::string text = argumentFailure(
            [&] { testing::runTask(requestCatalogEngine(transport(), c.method, c.kind, c.action, body)); });
        EXPECT_NE(text.find("kind"), std::string::npos) << c.method << " " << c.kind << " " << c.action;
        // The message must quote the refused kind. For the empty kind this holds for any text, so
        // there the check above does the work.
        EXPECT_NE(text.find(c.kind), std::string::npos) << text;
    }
    // Holds for all cases together: the arguments are checked before anything is sent.
    EXPECT_EQ(server.requestCount(), 0u);
}

// The 401 is raised by the client itself, as the request count of zero at the end shows. Callers
// can therefore handle a missing session and a server's 401 through the same ApiHttpError.
TEST_F(CatalogEngineClientTest, WithoutASessionFailsWith401BeforeAnyTraffic) {
    // Two passes, because the revision list and the kind request are separate entry points and
    // both must look for the session first.
    for (int request = 0; request < 2; ++request) {
        try {
            if (request == 0)
                testing::runTask(fetchCatalogRevisions(transport()));
            else
                testing::runTask(requestCatalogEngine(transport(), "GET", "menu", "", std::nullopt));
            ADD_FAILURE() << "no failure";
        } catch (const ApiHttpError& error) {
            EXPECT_EQ(error.status(), 401);
            EXPECT_EQ(error.body(), "no session");
        }
    }
    // A saved session whose token is only blanks counts as no session; otherwise a request with an
    // empty bearer would go out.
    signIn("u1", "   ");
    EXPECT_THROW(testing::runTask(fetchCatalogRevisions(transport())), ApiHttpError);
    EXPECT_EQ(server.requestCount(), 0u);
}

TEST_F(CatalogEngineClientTest, SendsTheTrimmedBearerOnceToTheKindPath) {
    // The default token is " access-1 " with a blank on both sides, so the header check below also
    // proves the trimming.
    signIn();
    engine.publish(catalogDocumentJson("referral_source", 2, Json::array({catalogRecord("rs_a", "Сайт")})));
    const Json answer = testing::runTask(requestCatalogEngine(transport(), "GET", "referral_source", "", std::nullopt));
    EXPECT_EQ(answer["document"]["kind"], "referral_source");
    // ASSERT rather than EXPECT, because front() on an empty request list would be undefined
    // behaviour.
    ASSERT_EQ(server.requestCount(), 1u);
    const testing::RecordedRequest& request = server.requests().front();
    EXPECT_EQ(request.path, "/api/v3/catalogs/referral_source");
    EXPECT_EQ(request.header("authorization"), "Bearer access-1");
    EXPECT_FALSE(request.hasHeader("x-device-id"));
    // One attempt: a server failure is not repeated.
    server.route("GET", "/api/v3/catalogs/referral_source/history", FakeResponse::json(503, Json::object()));
    EXPECT_THROW(testing::runTask(requestCatalogEngine(transport(), "GET", "referral_source", "history", std::nullopt)),
                 ApiHttpError);
    // Counted by path, so the successful request made earlier does not enter the number.
    EXPECT_EQ(server.requestCount("/api/v3/catalogs/referral_source/history"), 1u);
}

// Error mapping in isolation: an ApiHttpError with a status and raw body goes in, and a
// CatalogEngineError with a code and a user-readable message comes out.
TEST_F(CatalogEngineClientTest, EngineErrorsFromServerRefusals) {
    struct Case {
        int status;
        std::string body, code, message;
    };
    const std::string unavailable = "Сервер ещё не поддерживает справочники НУРВ 3.0.";
    // The structured detail is used only when its message is a string. With
    // {"code":"x","message":5} the code is dropped too, and the result is "400" with the general
    // text. A null or absent code falls back to the status, and the number 7 becomes the text "7".
    // A 404 means an unavailable engine only without a usable detail: the one with the code "gone"
    // keeps its own code and message.
    const std::vector<Case> cases = {
        {404, "", "catalog_engine_unavailable", unavailable},
        {404, R"({"detail":"Not Found"})", "catalog_engine_unavailable", unavailable},
        {500, "oops", "500", "Сервер не принял правку справочника (500)."},
        {422, R"({"detail":{"message":"Название занято."}})", "422", "Название занято."},
        {409, R"({"detail":{"code":"revision_conflict","message":"Справочник изменился."}})", "revision_conflict",
         "Справочник изменился."},
        {409, R"({"detail":{"code":null,"message":"Справочник изменился."}})", "409", "Справочник изменился."},
        {400, R"({"detail":{"code":7,"message":"Нет."}})", "7", "Нет."},
        {404, R"({"detail":{"code":"gone","message":"Удалён."}})", "gone", "Удалён."},
        {400, R"({"detail":{"code":"x","message":5}})", "400", "Сервер не принял правку справочника (400)."},
    };
    for (const Case& c : cases) {
        const CatalogEngineError error = catalogEngineErrorFrom(ApiHttpError(c.status, c.body));
        EXPECT_EQ(error.code(), c.code) << c.body;
        EXPECT_EQ(error.message(), c.message) << c.body;
        // what() must carry the same text as message(), so code that catches only the base
        // exception still shows the readable text.
        EXPECT_EQ(std::string(error.what()), c.message);
    }
}

TEST_F(CatalogEngineClientTest, RevisionListReadsKindsAndRevisions) {
    // A wrong outer shape gives no list at all, which differs from a list with some entries left
    // out.
    EXPECT_FALSE(parseCatalogRevisionList(Json::array()));
    EXPECT_FALSE(parseCatalogRevisionList(Json{{"catalogs", Json::object()}}));
    // Unusable entries are skipped one by one and do not spoil the rest: a revision given as text,
    // a numeric kind, a bare string, the fraction 1.5 and a missing revision. The kind "menu"
    // appears twice, with 3 and then 6, and the later entry wins.
    const Json answer = Json::parse(R"({"catalogs":[{"kind":"menu","revision":3},{"kind":"status","revision":"4"},
        {"kind":5,"revision":1},"menu",{"kind":"kassa","revision":1.5},{"kind":"menu","revision":6},
        {"kind":"status"}]})");
    EXPECT_EQ(parseCatalogRevisionList(answer), (CatalogRevisionList{{"menu", 6}}));
}

TEST_F(CatalogEngineClientTest, CurrentRevisionsFromTheServerOrNone) {
    signIn();
    engine.publish(catalogDocumentJson("menu", 4, Json::array({catalogRecord("a", "А")})));
    engine.publish(catalogDocumentJson("status", 1, Json::array({catalogRecord("a", "А")})));
    // Revisions come back as the server holds them: 4 for "menu" and 1 for "status".
    EXPECT_EQ(testing::runTask(currentCatalogRevisions(transport())),
              (CatalogRevisionList{{"menu", 4}, {"status", 1}}));
    EXPECT_EQ(server.requests().back().header("authorization"), "Bearer access-1");
    server.route("GET", "/api/v3/catalogs", FakeResponse::json(500, Json::object()));
    // A server failure becomes an empty optional here, while fetchCatalogRevisions lets
    // ApiHttpError out. Callers of this function must test the result and need no handler for a
    // failed status.
    EXPECT_FALSE(testing::runTask(currentCatalogRevisions(transport())));
    server.route("GET", "/api/v3/catalogs",
                 FakeResponse::text(200, std::string(70000, ' ') + "{}", "application/json"));
    // Status 200 alone is not enough. The body is 70000 blanks followed by an empty object, 70002
    // bytes in all, and it also ends as no list rather than as an exception.
    EXPECT_FALSE(testing::runTask(currentCatalogRevisions(transport())));
}

// The first read goes to the server and writes the cache as a side effect; the second finds the
// server failing and is answered from that cache. The fresh flag is the caller's way to tell the
// two apart.
TEST_F(CatalogEngineClientTest, FreshReadIsStoredUnderTheUsersKeyAndServesOffline) {
    signIn();
    engine.publish(catalogDocumentJson("menu", 2, Json::array({catalogRecord("rentals", "Прокаты")})));
    const CatalogEngineClientPtr engineClient = client();
    const auto fresh = testing::runTask(fetchWithCachedFallback(engineClient, "menu"));
    ASSERT_TRUE(fresh);
    EXPECT_TRUE(fresh->fresh);
    EXPECT_EQ(fresh->document.revision, 2);
    // The key is built from the client's user id and the kind, between a fixed prefix and a
    // version suffix. A change of this layout would leave existing copies unread.
    const std::optional<std::string> copy = stored("nurv3.catalog.u1.menu.v1");
    ASSERT_TRUE(copy);
    // The stored text keeps the server's document unchanged under "document", not a form rebuilt
    // from the parsed entries.
    EXPECT_EQ(Json::parse(*copy)["document"], engine.current("menu"));

    // From here on the same client gets a 500 for this kind, so a result can only come from the
    // stored copy.
    server.route("GET", "/api/v3/catalogs/menu", FakeResponse::json(500, Json::object()));
    const auto cached = testing::runTask(fetchWithCachedFallback(engineClient, "menu"));
    ASSERT_TRUE(cached);
    EXPECT_FALSE(cached->fresh);
    EXPECT_EQ(cached->document.entries[0].title, "Прокаты");

    // A kind that was never stored has nothing to fall back on.
    EXPECT_FALSE(testing::runTask(fetchWithCachedFallback(engineClient, "status")));
}

// A bad answer must neither be shown nor overwrite what is stored. The whole stored text is
// compared before and after, so even a partial write would be noticed.
TEST_F(CatalogEngineClientTest, RefusedAnswersKeepTheStoredCopy) {
    signIn();
    engine.publish(catalogDocumentJson("menu", 2, Json::array({catalogRecord("rentals", "Прокаты")})));
    const CatalogEngineClientPtr engineClient = client();
    ASSERT_TRUE(testing::runTask(fetchWithCachedFallback(engineClient, "menu")));
    const std::optional<std::string> before = stored("nurv3.catalog.u1.menu.v1");

    // The title is changed after signing, so the signature no longer covers the document. Its
    // revision 3 is newer than the stored 2, which shows that a higher number does not help an
    // answer that fails verification.
    Json forged = signer.signedAnswer(catalogDocumentJson("menu", 3, Json::array({catalogRecord("x", "Чужое")})));
    forged["document"]["records"][0]["title"] = "Подмена";
    server.route("GET", "/api/v3/catalogs/menu", FakeResponse::json(200, forged));
    const auto answer = testing::runTask(fetchWithCachedFallback(engineClient, "menu"));
    ASSERT_TRUE(answer);
    // The caller sees the same outcome as with a server failure: the stored revision 2, marked as
    // not fresh.
    EXPECT_FALSE(answer->fresh);
    EXPECT_EQ(answer->document.revision, 2);
    EXPECT_EQ(stored("nurv3.catalog.u1.menu.v1"), before);

    // A signed document of another kind is not stored in this kind's place.
    server.route("GET", "/api/v3/catalogs/menu",
                 FakeResponse::json(200, signer.signedAnswer(catalogDocumentJson(
                                             "status", 9, Json::array({catalogRecord("a", "А")})))));
    // Called directly with a validly signed document, so the signature passes and the kind is what
    // is refused. The exception must come before the write, as the next check confirms.
    EXPECT_THROW(storeVerifiedCatalog(
                     *engineClient, "menu",
                     signer.signedAnswer(catalogDocumentJson("status", 9, Json::array({catalogRecord("a", "А")})))),
                 FormatError);
    EXPECT_EQ(stored("nurv3.catalog.u1.menu.v1"), before);

    // A damaged stored copy is no copy.
    writeAppMetaValue(*database, "nurv3.catalog.u1.menu.v1", "{broken");
    // The server fails as well, so the unreadable text is the last source left. The read then
    // gives nothing instead of letting a parse error out.
    server.route("GET", "/api/v3/catalogs/menu", FakeResponse::json(500, Json::object()));
    EXPECT_FALSE(testing::runTask(fetchWithCachedFallback(engineClient, "menu")));
}

// The server moves from revision 2 to 3 between the two users' reads, so their copies differ and a
// shared key would show up as a wrong number.
TEST_F(CatalogEngineClientTest, CachesOfTwoUsersStayApart) {
    signIn("u1");
    engine.publish(catalogDocumentJson("menu", 2, Json::array({catalogRecord("rentals", "Прокаты")})));
    ASSERT_TRUE(testing::runTask(fetchWithCachedFallback(client("u1"), "menu")));
    engine.publish(catalogDocumentJson("menu", 3, Json::array({catalogRecord("rentals", "Аренда")})));
    signIn("u2");
    ASSERT_TRUE(testing::runTask(fetchWithCachedFallback(client("u2"), "menu")));
    EXPECT_EQ(Json::parse(*stored("nurv3.catalog.u1.menu.v1"))["document"]["revision"], 2);
    EXPECT_EQ(Json::parse(*stored("nurv3.catalog.u2.menu.v1"))["document"]["revision"], 3);
    server.route("GET", "/api/v3/catalogs/menu", FakeResponse::json(500, Json::object()));
    // The last sign-in was for u2, yet this client gets u1's older title. The cache key follows
    // the client's userId and not the session, so whoever builds a client must give it the right
    // user.
    EXPECT_EQ(testing::runTask(fetchWithCachedFallback(client("u1"), "menu"))->document.entries[0].title, "Прокаты");
}

// Publishing sends the edited records with the revision they were based on; revision 4 becomes 5,
// and the answer goes straight into the user's cache without another read.
TEST_F(CatalogEngineClientTest, PublishSendsTheEditedRecordsAndStoresTheAnswer) {
    signIn();
    engine.publish(catalogDocumentJson("referral_source", 4, Json::array({catalogRecord("rs_a", "Сайт")})));
    EditedCatalog edited;
    edited.baseRevision = 4;
    CatalogEntry entry;
    entry.id = "rs_a";
    entry.title = "Сайт компании";
    edited.records = {entry};
    // The title differs from the starting one, but the exact key list below has no renamed_from:
    // for this kind a changed title is not reported as a rename.
    edited.titlesAtStart = {{"rs_a", "Сайт"}};
    const CatalogDocument published =
        testing::runTask(publishCatalog(client(), "referral_source", edited, "  уточнили  "));
    EXPECT_EQ(published.revision, 5);
    // Takes the last request, so it relies on publishCatalog sending nothing after its PUT.
    const Json body = server.requests().back().json();
    std::vector<std::string> keys;
    for (const auto& [key, value] : body.items()) keys.push_back(key);
    // The order of the keys is compared as well. It is not alphabetical, so the body has to keep
    // the order in which its keys were added.
    EXPECT_EQ(keys,
              (std::vector<std::string>{"operation_id", "expected_revision", "occurred_at", "reason", "records"}));
    EXPECT_EQ(body["reason"], "уточнили");
    EXPECT_EQ(body["expected_revision"], 4);
    EXPECT_EQ(body["records"][0], catalogEntryToJson(entry));
    // The time is not compared with a fixed value, only required to parse as ISO 8601.
    EXPECT_TRUE(Instant::parseIso8601(body["occurred_at"].get<std::string>()));
    EXPECT_EQ(Json::parse(*stored("nurv3.catalog.u1.referral_source.v1"))["document"]["revision"], 5);

    // An old base revision: the engine's refusal reaches the caller.
    try {
        // The edit still carries base revision 4 while the server is now at 5, so the same call
        // that worked before is refused.
        testing::runTask(publishCatalog(client(), "referral_source", edited, "ещё раз"));
        ADD_FAILURE() << "no failure";
    } catch (const CatalogEngineError& error) {
        EXPECT_EQ(error.code(), "revision_conflict");
    }
}

// The same 422 answer is served to both attempts. What decides the resulting error is whether the
// request carried renames.
TEST_F(CatalogEngineClientTest, PointRenamesAreSentAndA422RefusalNamesThem) {
    signIn();
    engine.publish(catalogDocumentJson("point_profile", 1, Json::array({catalogRecord("pt_p1", "Центр")})));
    EditedCatalog edited;
    edited.baseRevision = 1;
    CatalogEntry entry;
    entry.id = "pt_p1";
    entry.title = "Набережная";
    edited.records = {entry};
    edited.titlesAtStart = {{"pt_p1", "Центр"}};
    const Json refusal = Json::parse(R"({"detail":{"message":"Поле renamed_from не поддерживается."}})");
    server.route("PUT", "/api/v3/catalogs/point_profile", FakeResponse::json(422, refusal));
    try {
        testing::runTask(publishCatalog(client(), "point_profile", edited, "переезд"));
        ADD_FAILURE() << "no failure";
    } catch (const CatalogEngineError& error) {
        // Because a rename was sent, the plain "422" is replaced by a dedicated code, and the
        // server's technical text gives way to the client's own message.
        EXPECT_EQ(error.code(), "catalog_rename_unsupported");
        EXPECT_EQ(error.message(), catalogRenameUnsupportedError().message());
    }
    // renamed_from maps the record id to the old title; the new one is already in the records.
    EXPECT_EQ(server.requests().back().json()["renamed_from"], (Json{{"pt_p1", "Центр"}}));

    // Without a changed title nothing is renamed, and the server's text stays.
    edited.titlesAtStart = {{"pt_p1", "Набережная"}};
    try {
        testing::runTask(publishCatalog(client(), "point_profile", edited, "переезд"));
        ADD_FAILURE() << "no failure";
    } catch (const CatalogEngineError& error) {
        EXPECT_EQ(error.code(), "422");
        EXPECT_EQ(error.message(), "Поле renamed_from не поддерживается.");
    }
    EXPECT_FALSE(server.requests().back().json().contains("renamed_from"));
}

// A rollback does not remove revisions. It publishes the content of an old one as a new revision,
// so going back from 2 to 1 yields revision 3 with the title of revision 1.
TEST_F(CatalogEngineClientTest, HistoryAndRollbackThroughTheRevisionOperations) {
    signIn();
    engine.publish(catalogDocumentJson("status", 1, Json::array({catalogRecord("free", "Свободен")})));
    engine.publish(catalogDocumentJson("status", 2, Json::array({catalogRecord("free", "Доступен")})));
    const CatalogRevisionOperations operations = catalogRevisionOperations(client(), "status");
    const std::vector<Json> history = testing::runTask(operations.loadCatalogHistory());
    ASSERT_EQ(history.size(), 2u);
    EXPECT_EQ(history[1]["revision"], 2);

    // The first argument is the revision the caller believes is current, the second the one to
    // return to. Both are numbers, so swapping them would still compile.
    const CatalogDocument rolledBack = testing::runTask(operations.rollbackCatalogRevision(2, 1, " вернули "));
    EXPECT_EQ(rolledBack.revision, 3);
    EXPECT_EQ(rolledBack.entries[0].title, "Свободен");
    const Json body = server.requests().back().json();
    std::vector<std::string> keys;
    for (const auto& [key, value] : body.items()) keys.push_back(key);
    EXPECT_EQ(keys, (std::vector<std::string>{"operation_id", "expected_revision", "to_revision", "reason"}));
    EXPECT_EQ(body["reason"], "вернули");
    EXPECT_EQ(server.requests().back().path, "/api/v3/catalogs/status/rollback");

    // Read after the rollback through the same operations object, it must come from the server and
    // show revision 3.
    const auto current = testing::runTask(operations.loadCurrentCatalog());
    ASSERT_TRUE(current);
    EXPECT_TRUE(current->fresh);
    EXPECT_EQ(current->document.revision, 3);

    // A 200 answer whose "revisions" is text instead of a list is an error, not an empty history,
    // so the user is not told that nothing was ever published.
    server.route("GET", "/api/v3/catalogs/status/history", FakeResponse::json(200, Json{{"revisions", "none"}}));
    try {
        testing::runTask(operations.loadCatalogHistory());
        ADD_FAILURE() << "no failure";
    } catch (const FormatError& error) {
        EXPECT_STREQ(error.what(), "Журнал справочника не прочитан.");
    }
}

// The delivery refetches a kind whose server revision went back, as well as
// one that moved on; a kind the server does not list is left alone.
TEST_F(CatalogEngineClientTest, KindsWhoseServerRevisionDiffersEitherWayAreFetched) {
    signIn();
    engine.publish(catalogDocumentJson("menu", 2, Json::array({catalogRecord("a", "А")})));
    engine.publish(catalogDocumentJson("status", 9, Json::array({catalogRecord("a", "А")})));
    engine.publish(catalogDocumentJson("kassa", 4, Json::array({catalogRecord("a", "А")})));
    const std::optional<CatalogRevisionList> heads = testing::runTask(currentCatalogRevisions(transport()));
    ASSERT_TRUE(heads);
    // Against the server's menu 2, status 9 and kassa 4: menu 5 is ahead and status 8 is behind,
    // so both are fetched; kassa is equal and is left out. payment_method is missing from the
    // server's list and causes no fetch.
    const AppliedCatalogRevisions applied = {{"menu", 5}, {"status", 8}, {"kassa", 4}, {"payment_method", 1}};
    EXPECT_EQ(catalogKindsToFetch(applied, *heads), (std::vector<std::string>{"menu", "status"}));
}

// Point keys and record ids are written differently: "0A1B-2C3D" matches "pt_0a1b2c3d" after
// lower-casing, removing the dash and adding the prefix. A rename is a matching pair with
// different names.
TEST(PointProfileRenames, ComparesPointRecordsWithTheirCurrentNames) {
    CatalogDocument document;
    document.kind = "point_profile";
    CatalogEntry point;
    point.id = "pt_0a1b2c3d";
    point.title = "Набережная";
    CatalogEntry other;
    other.id = "cash";
    other.title = "Касса";
    // The record that is not a point stands first, so the search has to go past it.
    document.entries = {other, point};
    EXPECT_TRUE(pointProfileHasRenames(document, {{"0A1B-2C3D", "Центр"}}));
    EXPECT_FALSE(pointProfileHasRenames(document, {{"0A1B-2C3D", "Набережная"}}));
    // A point without a record in the document is not a rename, however its name reads.
    EXPECT_FALSE(pointProfileHasRenames(document, {{"ffff", "Центр"}}));
    EXPECT_FALSE(pointProfileHasRenames(document, {}));
}

}  // namespace
}  // namespace nurv

// Publication of the Windows layout for everyone against the fake settings
// control: the walk through head, draft, review and publish with the bodies
// it sends, a mismatching answer that keeps the local draft, an unreachable
// server, an existing head and profile, and the factory reset for everyone.

#include "navigation/publication/layout_publication_for_everyone.h"

#include "core/base/errors.h"
#include "core/database/main_database.h"
#include "navigation/layout/ui_layout_json.h"
#include "navigation/publication/local_settings_draft.h"
#include "navigation/workspace/user_workspace_preferences.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "core/net/http_test_support.h"
#include "preference_store_fixture.h"
#include "support/async_test.h"
#include "support/fake_clock.h"
#include "support/fake_http_server.h"

namespace nurv {
namespace {

using testing::FakeHttpServer;
using testing::FakeResponse;
using testing::RecordedRequest;

// The fake server hands this id out with the draft, and the review and publish paths below are
// built from it. They must agree, or the client would ask for a path that has no route.
const char* const kDraftId = "5b2f8c1e-3a4d-4e6f-9a1b-2c3d4e5f6a7b";
// Both values have the length of a SHA-256 in hex but differ, so a request that sent the wrong one
// of the two would be noticed.
const std::string kRequestSha(64, 'a');
const std::string kDeliverySha(64, 'b');
const char* const kHeadsPath = "/api/nurv-settings/control/heads/common";
const char* const kDraftsPath = "/api/nurv-settings/control/drafts";
const std::string kReviewPath = std::string(kDraftsPath) + "/" + kDraftId + "/review";
const std::string kPublishPath = std::string(kDraftsPath) + "/" + kDraftId + "/publish";

// Only the section order departs from the factory Windows layout, which is enough to make two
// profiles unequal.
UiLayoutProfile layoutWithOrder(std::vector<std::string> order) {
    UiLayoutProfileParts parts = defaultUiLayoutProfile(NurvLayoutTarget::windows).parts();
    parts.sectionOrder = std::move(order);
    return UiLayoutProfile(parts);
}

// The credentials are taken by value, so they live in the coroutine's own frame and a temporary
// may be passed in.
QCoro::Task<SettingsControlCredentials> credentialsOf(SettingsControlCredentials credentials) { co_return credentials; }

// A shape check only: the length, the version digit and two of the four hyphens. The remaining
// characters are not looked at.
bool isUuidV4(const Json& value) {
    if (!value.is_string()) return false;
    const std::string text = value.get<std::string>();
    return text.size() == 36 && text[14] == '4' && text[8] == '-' && text[23] == '-';
}

// Puts a super administrator in the middle of editing the layout, with a personal layout already
// saved, in front of a fake server that accepts everything. A test changes hooks, routes or state
// first and then calls publish() or build(), which create the objects under test from them. The
// vectors record what the user would have been shown or asked.
class LayoutPublicationForEveryoneTest : public testing::PreferenceStoreTest {
protected:
    void SetUp() override {
        PreferenceStoreTest::SetUp();
        // Binding user 5 puts the preferences under the "ui.user.5." prefix, which the tests use
        // when they read rows straight from the database.
        store->bindPreferenceUser(std::string("5"));
        api = std::make_unique<ApiClient>(testing::configFor(server.baseUrl()), testing::fixedInstallationId, clock);
        client = std::make_unique<SettingsControlClient>(*api);
        hooks.isMounted = [] { return true; };
        hooks.isSuperAdmin = [] { return true; };
        hooks.setStatusNotice = [this](const std::string& s) { statuses.push_back(s); };
        hooks.showTransientNotice = [this](const std::string& s) { notices.push_back(s); };
        // Agrees by default and records the title and button label, so a test sees both that a
        // confirmation came up and which one.
        hooks.confirmLayoutChange = [this](const std::string& title, const std::string&, const std::string& label) {
            confirms.push_back(title + " / " + label);
            return true;
        };
        publicationHooks.askLayoutChangeReason = [this](const std::string& prefill) {
            asked.push_back(prefill);
            // The answer is read when the question is asked, so a test may change it after SetUp.
            return reasonAnswer;
        };
        publicationHooks.ensureDeviceSession = [] {
            return credentialsOf(SettingsControlCredentials{"token-1", "device-1", "device-key-1"});
        };
        publicationHooks.log = [this](const std::string& line) { logLines.push_back(line); };
        publicationHooks.refreshCommonSettings = [this] { ++refreshes; };

        state.commonRevision = 0;
        // The edited layout and the personal one have different orders, so publishing or keeping
        // the wrong one would show up in the comparisons.
        state.activeLayout = layoutWithOrder({"cash", "clients"});
        state.layoutEditing = true;
        state.layoutAtEditorEntry = state.commonLayoutWithMenu;
        state.personalLayout = layoutWithOrder({"home"});
        state.personalBaseRevision = 0;
        // The personal layout is written to the store as well as to the state, because the tests
        // check separately that both are cleared or both are kept.
        savePersonalLayoutKeys(*store, state.personalLayout, 0, std::string(64, 'c'));

        // The default server has no published head and answers revision 1, the one that follows
        // the local revision 0.
        playControl(Json(nullptr), Json(nullptr), 1);
    }
    void TearDown() override {
        // The objects go in reverse order of creation: the publication was given the actions and
        // the client, and the client was given the api. The base class takes down its part last.
        publication.reset();
        actions.reset();
        client.reset();
        api.reset();
        PreferenceStoreTest::TearDown();
    }

    // The settings control per path: the heads answer, and a publish that
    // answers `revision`.
    void playControl(Json head, Json currentProfile, std::int64_t revision) {
        // A later call replaces the earlier answers for these paths, so a test can change the
        // server after SetUp.
        server.route("GET", kHeadsPath,
                     FakeResponse::json(200, Json::object({{"profile", "common"},
                                                           {"head", head},
                                                           {"current_profile", currentProfile},
                                                           {"drafts", Json::array()}})));
        server.route(
            "POST", kDraftsPath,
            FakeResponse::json(
                200, Json::object({{"profile", "common"}, {"draft_id", kDraftId}, {"request_sha256", kRequestSha}})));
        server.route("POST", kReviewPath, FakeResponse::json(200, Json::object({{"draft_id", kDraftId}})));
        server.route(
            "POST", kPublishPath,
            FakeResponse::json(
                200, Json::object({{"profile", "common"}, {"revision", revision}, {"delivery_sha256", kDeliverySha}})));
    }

    // Without a reason the publication asks for one through the hook, and without a layout it
    // takes the active one from the state.
    bool publish(std::optional<std::string> reason = std::nullopt,
                 std::optional<UiLayoutProfile> layout = std::nullopt) {
        build();
        return testing::runTask(publication->publishCommonLayout(std::move(reason), std::move(layout)));
    }
    // Builds both objects anew, so hooks changed since SetUp take effect. The actions come first
    // because the publication is given a reference to them.
    void build() {
        actions = std::make_unique<WorkspaceLayoutActions>(*store, state, hooks);
        publication =
            std::make_unique<LayoutPublicationForEveryone>(*store, state, *actions, *client, clock, publicationHooks);
    }

    // Returns the first match, so after several publications in one test it is the earliest
    // request. A missing one throws with the server's log, which tells more than an empty body
    // would.
    const RecordedRequest& requestTo(const std::string& path) {
        for (const RecordedRequest& request : server.requests()) {
            if (request.path == path) return request;
        }
        throw std::runtime_error("no request to " + path + "\n" + server.requestLog());
    }
    // The settings travel as a string of JSON inside the JSON body, hence the second parse.
    Json sentSettings() { return Json::parse(requestTo(kDraftsPath).json()["canonical_settings"].get<std::string>()); }
    // No value means that the row was never written, while an empty string means that the draft
    // was cleared. The tests rely on this difference.
    std::optional<std::string> storedDraftRow() {
        return readAppMetaValue(*database, "ui.user.5." + localSettingsDraftKey("common"));
    }

    testing::FakeClock clock{Instant::fromMillisSinceEpoch(1767225600000)};  // 2026-01-01T00:00:00Z
    FakeHttpServer server;
    std::unique_ptr<ApiClient> api;
    std::unique_ptr<SettingsControlClient> client;
    WorkspaceState state;
    LayoutActionHooks hooks;
    LayoutPublicationHooks publicationHooks;
    std::unique_ptr<WorkspaceLayoutActions> actions;
    std::unique_ptr<LayoutPublicationForEveryone> publication;
    std::vector<std::string> statuses, notices, confirms, asked, logLines;
    // The outer spaces are there to be trimmed: the draft is expected to carry the reason without
    // them.
    std::optional<std::string> reasonAnswer = std::string(" Раскладка для точек ");
    int refreshes = 0;
};

TEST_F(LayoutPublicationForEveryoneTest, WalksDraftsReviewAndPublish) {
    // The copy is taken before publishing, since the publication itself changes the state.
    const UiLayoutProfile edited = state.activeLayout;
    ASSERT_TRUE(publish());
    SCOPED_TRACE(server.requestLog());

    std::vector<std::string> walk;
    for (const RecordedRequest& request : server.requests()) walk.push_back(request.method + " " + request.path);
    // The lists are compared whole, so a repeated or additional request fails the test just as a
    // wrong order does.
    EXPECT_EQ(walk, (std::vector<std::string>{std::string("GET ") + kHeadsPath, std::string("POST ") + kDraftsPath,
                                              "POST " + kReviewPath, "POST " + kPublishPath}));
    for (const RecordedRequest& request : server.requests()) {
        EXPECT_EQ(request.header("authorization"), "Bearer token-1");
        EXPECT_EQ(request.header("x-device-id"), "device-1");
        EXPECT_EQ(request.header("x-device-key"), "device-key-1");
    }

    const Json draft = requestTo(kDraftsPath).json();
    EXPECT_EQ(draft["profile"], "common");
    EXPECT_EQ(draft["reason"], "Раскладка для точек");
    EXPECT_TRUE(draft["expected_head"].is_null());
    EXPECT_TRUE(draft["rollback_target_revision"].is_null());
    EXPECT_TRUE(isUuidV4(draft["operation_id"])) << draft["operation_id"];
    const Json settings = sentSettings();
    // The validity starts one minute before the fake clock's midnight and ends 365 days after that
    // start, which gives 23:59 on 31 December of 2025 and of 2026.
    EXPECT_EQ(settings["effective_at"], "2025-12-31T23:59:00Z");
    EXPECT_EQ(settings["expires_at"], "2026-12-31T23:59:00Z");
    EXPECT_EQ(settings["format"], "nurv.settings_profile.v1");
    EXPECT_EQ(settings["profile"], "common");
    EXPECT_EQ(settings["schema_version"], 1);
    EXPECT_EQ(readUiLayoutBundle(settings["settings"]["layout"]).profiles, std::vector<UiLayoutProfile>{edited});

    // The review and the publish both name the draft by the hash that the server returned when the
    // draft was created.
    EXPECT_EQ(requestTo(kReviewPath).json(), Json::object({{"draft_request_sha256", kRequestSha}}));
    const Json published = requestTo(kPublishPath).json();
    EXPECT_EQ(published["draft_request_sha256"], kRequestSha);
    EXPECT_TRUE(isUuidV4(published["operation_id"]));
    // Creating the draft and publishing it are two operations, so each needs its own id.
    EXPECT_NE(published["operation_id"], draft["operation_id"]);

    EXPECT_EQ(asked, (std::vector<std::string>{kLayoutPublicationReasonPrefill}));
    EXPECT_EQ(confirms, (std::vector<std::string>{"Сохранить интерфейс для всех? / Опубликовать для всех"}));
    EXPECT_EQ(statuses, (std::vector<std::string>{"Общая компоновка опубликована для всех · версия 1"}));
    EXPECT_EQ(notices, (std::vector<std::string>{
                           "Подписанная общая компоновка опубликована. Другие пользователи получат версию 1 "
                           "автоматически."}));
    // After a success the local state takes over the published layout without waiting for a
    // refresh: the revision comes from the answer, the personal layout is dropped and the editor
    // closes.
    EXPECT_EQ(state.publishedCommonLayout, edited);
    EXPECT_EQ(state.activeLayout, edited);
    EXPECT_EQ(state.commonRevision, 1);
    EXPECT_FALSE(state.personalLayout);
    EXPECT_FALSE(state.layoutEditing);
    EXPECT_FALSE(state.layoutAtEditorEntry);
    EXPECT_FALSE(actions->layoutBusy());
    EXPECT_EQ(refreshes, 1);
    // The personal keys and the local draft are cleared in the store.
    EXPECT_EQ(readAppMetaValue(*database, std::string("ui.user.5.") + kPersonalLayoutKey), "");
    EXPECT_EQ(readAppMetaValue(*database, std::string("ui.user.5.") + kPersonalLayoutBaseFingerprintKey), "");
    // The row exists but is empty, so clearing overwrites the value and does not delete the row.
    EXPECT_EQ(storedDraftRow(), "");
}

TEST_F(LayoutPublicationForEveryoneTest, AnsweredOtherRevisionKeepsTheLocalDraft) {
    // With no head the next revision is 1, so an answer of 2 does not match the publication just
    // sent.
    playControl(Json(nullptr), Json(nullptr), 2);
    const UiLayoutProfile edited = state.activeLayout;
    EXPECT_FALSE(publish());
    SCOPED_TRACE(server.requestLog());

    ASSERT_EQ(logLines.size(), 1u);
    EXPECT_NE(logLines[0].find("NURV settings publication mismatch"), std::string::npos) << logLines[0];
    EXPECT_EQ(statuses, (std::vector<std::string>{kLayoutDraftKeptStatus}));
    EXPECT_EQ(notices, (std::vector<std::string>{kLayoutDraftKeptNotice}));
    // The edit stays in force; nothing of the publication is applied.
    EXPECT_EQ(state.activeLayout, edited);
    // The revision stays at 0, so the mismatching answer leaves no mark on the state, and the
    // editor remains open with the edit in it.
    EXPECT_EQ(state.commonRevision, 0);
    EXPECT_TRUE(state.layoutEditing);
    EXPECT_TRUE(state.personalLayout);
    EXPECT_FALSE(actions->layoutBusy());
    EXPECT_EQ(refreshes, 0);

    const std::optional<std::string> row = storedDraftRow();
    // A missing row and an empty one both mean that no draft was kept, so both are ruled out
    // before parsing.
    ASSERT_TRUE(row && !row->empty());
    const Json stored = Json::parse(*row);
    std::vector<std::string> keys;
    for (const auto& [key, value] : stored.items()) keys.push_back(key);
    // The key list is compared in full, so a field added to the stored draft has to be added here
    // too.
    EXPECT_EQ(keys, (std::vector<std::string>{"based_on", "format", "profile", "reason", "saved_at", "settings",
                                              "validity_days"}));
    EXPECT_EQ(stored["format"], "nurv.pc_settings_local_draft.v1");
    EXPECT_EQ(stored["profile"], "common");
    EXPECT_EQ(stored["reason"], "Раскладка для точек");
    EXPECT_EQ(stored["validity_days"], 365);
    EXPECT_TRUE(stored["based_on"].is_null());
    EXPECT_EQ(stored["saved_at"], "2026-01-01T00:00:00.000Z");
    // The draft keeps exactly the settings that were sent, so nothing of the attempted publication
    // is lost.
    EXPECT_EQ(stored["settings"], sentSettings()["settings"]);
    // The personal layout keys were not touched.
    EXPECT_NE(readAppMetaValue(*database, std::string("ui.user.5.") + kPersonalLayoutKey), "");
}

TEST_F(LayoutPublicationForEveryoneTest, UnreachableServerStoresNoDraft) {
    // The failure comes at the very first step, before a draft is sent. Unlike the mismatch above,
    // it leaves no local draft behind.
    server.route("GET", kHeadsPath, FakeResponse::json(503, Json::object()));
    EXPECT_FALSE(publish());
    EXPECT_EQ(server.requestCount(kDraftsPath), 0u);
    EXPECT_EQ(statuses, (std::vector<std::string>{kLayoutServerUnavailableStatus}));
    EXPECT_EQ(notices, (std::vector<std::string>{kLayoutServerUnavailableNotice}));
    // Checks for a missing row, not an empty one: the draft key was never written.
    EXPECT_FALSE(storedDraftRow());
    EXPECT_FALSE(actions->layoutBusy());
}

TEST_F(LayoutPublicationForEveryoneTest, UnregisteredDeviceSendsNothing) {
    // A token without a device id and key is not enough. The publication stops before its first
    // request and shows the same status as for an unreachable server.
    publicationHooks.ensureDeviceSession = [] { return credentialsOf(SettingsControlCredentials{"token-1", "", ""}); };
    EXPECT_FALSE(publish());
    EXPECT_EQ(server.requestCount(), 0u);
    EXPECT_EQ(statuses, (std::vector<std::string>{kLayoutServerUnavailableStatus}));
}

TEST_F(LayoutPublicationForEveryoneTest, ExistingHeadAndSectionsAreCarriedOver) {
    const Json head = Json::object({{"envelope_sha256", std::string(64, 'd')}, {"revision", 4}});
    const Json current = Json::object(
        {{"profile", "common"},
         {"settings", Json::object({{"rule_shadow", Json::object({{"enabled", true}, {"sampling_percent", 5}})}})}});
    // The head stands at revision 4, so the publish has to answer 5 to be accepted.
    playControl(head, current, 5);
    ASSERT_TRUE(publish());
    // The head is sent back whole as the server gave it, hash included, not just its revision.
    EXPECT_EQ(requestTo(kDraftsPath).json()["expected_head"], head);
    const Json settings = sentSettings()["settings"];
    // Sections other than the layout pass through unchanged, so publishing a layout does not drop
    // settings that are already in force.
    EXPECT_EQ(settings["rule_shadow"], current["settings"]["rule_shadow"]);
    EXPECT_TRUE(settings.contains("layout"));
    EXPECT_EQ(statuses.back(), "Общая компоновка опубликована для всех · версия 5");
}

TEST_F(LayoutPublicationForEveryoneTest, RefusedAnswersNameTheirMismatch) {
    // In each row one answer is wrong, and the text is what the log must contain. The first three
    // rows break the heads answer, the fourth the draft answer.
    const struct {
        const char* path;
        Json answer;
        const char* text;
    } cases[] = {
        {kHeadsPath, Json::object({{"profile", "windows"}, {"head", nullptr}}), "NURV settings profile mismatch"},
        {kHeadsPath, Json::object({{"profile", "common"}, {"head", Json::object({{"revision", 0}})}}),
         "Invalid NURV head"},
        {kHeadsPath, Json::object({{"profile", "common"}, {"current_profile", Json::object({{"profile", "android"}})}}),
         "Invalid NURV settings profile"},
        {kDraftsPath, Json::object({{"profile", "android"}, {"draft_id", kDraftId}, {"request_sha256", kRequestSha}}),
         "NURV settings draft profile mismatch"},
    };
    for (const auto& c : cases) {
        // Restores the good answers first, so a bad one from the previous row cannot hide the
        // mismatch meant for this row.
        playControl(Json(nullptr), Json(nullptr), 1);
        // The heads path is read with GET and the drafts path is written with POST; a route under
        // the wrong method would leave the good answer in place.
        server.route(std::string(c.path) == kHeadsPath ? "GET" : "POST", c.path, FakeResponse::json(200, c.answer));
        logLines.clear();
        EXPECT_FALSE(publish()) << c.text;
        ASSERT_EQ(logLines.size(), 1u) << c.text;
        EXPECT_NE(logLines[0].find(c.text), std::string::npos) << logLines[0];
    }
    playControl(Json(nullptr), Json(nullptr), 1);
    // The heads and draft answers are good again, so the walk gets as far as the review, which
    // then names a different draft.
    server.route("POST", kReviewPath, FakeResponse::json(200, Json::object({{"draft_id", "other"}})));
    logLines.clear();
    EXPECT_FALSE(publish());
    ASSERT_EQ(logLines.size(), 1u);
    EXPECT_NE(logLines[0].find("NURV settings review identity mismatch"), std::string::npos);
}

TEST_F(LayoutPublicationForEveryoneTest, DismissedReasonOrConfirmationSendsNothing) {
    // Three ways to back out: closing the reason dialog, giving a reason of nothing but spaces,
    // and declining the confirmation. All three come before any network traffic.
    reasonAnswer = std::nullopt;
    EXPECT_FALSE(publish());
    reasonAnswer = std::string("   ");
    EXPECT_FALSE(publish());
    reasonAnswer = std::string("Раскладка");
    hooks.confirmLayoutChange = [](const std::string&, const std::string&, const std::string&) { return false; };
    EXPECT_FALSE(publish());
    EXPECT_EQ(server.requestCount(), 0u);
    EXPECT_TRUE(state.layoutEditing);
    // Backing out is no error, so no status is shown and the editor stays open.
    EXPECT_TRUE(statuses.empty());
}

TEST_F(LayoutPublicationForEveryoneTest, ResetForEveryonePublishesTheFactoryLayout) {
    // The reset brings its own fixed reason, so the reason dialog must not appear on this path.
    publicationHooks.chooseResetScope = [] { return std::optional<LayoutResetScope>(LayoutResetScope::global); };
    build();
    ASSERT_TRUE(testing::runTask(publication->resetWindowsLayout()));
    const Json draft = requestTo(kDraftsPath).json();
    EXPECT_EQ(draft["reason"], kLayoutFactoryResetReason);
    EXPECT_TRUE(asked.empty());
    // An untouched layout is left out of the published sections.
    EXPECT_FALSE(sentSettings()["settings"].contains("layout"));
    // The unsaved edit is replaced as well, since the published factory layout becomes the active
    // one.
    EXPECT_EQ(state.activeLayout, defaultUiLayoutProfile(NurvLayoutTarget::windows));
    EXPECT_EQ(statuses.back(), "Общая компоновка опубликована для всех · версия 1");
}

TEST_F(LayoutPublicationForEveryoneTest, ResetDismissedOrForMeSendsNothing) {
    // An empty choice means that the dialog was dismissed, which returns false and changes
    // nothing.
    publicationHooks.chooseResetScope = [] { return std::optional<LayoutResetScope>(); };
    build();
    EXPECT_FALSE(testing::runTask(publication->resetWindowsLayout()));
    publicationHooks.chooseResetScope = [] { return std::optional<LayoutResetScope>(LayoutResetScope::personal); };
    build();
    // A personal reset succeeds without the server, as it touches only this user's own layout.
    EXPECT_TRUE(testing::runTask(publication->resetWindowsLayout()));
    EXPECT_EQ(server.requestCount(), 0u);
    EXPECT_FALSE(state.personalLayout);
    // The single status belongs to the personal reset, so the dismissed one before it reported
    // nothing.
    EXPECT_EQ(statuses, (std::vector<std::string>{kPersonalLayoutResetStatus}));
}

TEST_F(LayoutPublicationForEveryoneTest, ResetChosenAfterTheViewWentDoesNothing) {
    bool mounted = true;
    hooks.isMounted = [&mounted] { return mounted; };
    // The hook clears the flag while it gives its answer, as if the view closed with the dialog
    // open. A check made only before the question would miss this, so it has to be repeated
    // afterwards.
    publicationHooks.chooseResetScope = [&mounted] {
        mounted = false;
        return std::optional<LayoutResetScope>(LayoutResetScope::global);
    };
    build();
    EXPECT_FALSE(testing::runTask(publication->resetWindowsLayout()));
    EXPECT_EQ(server.requestCount(), 0u);
    // The reset must stop before the confirmation too, not merely before the first request.
    EXPECT_TRUE(confirms.empty());
}

}  // namespace
}  // namespace nurv

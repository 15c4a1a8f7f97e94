// The organisation settings editor's flows against the fake settings
// control: load texts per failure, create → approve → publish with the
// bodies sent, the short reason, the conflict, return to the published
// settings, restore of an earlier version and the leave guard.
#include "settings/screens/control/settings_control_flows.h"
#include "settings/screens/control/settings_control_shell_names.h"

#include "core/base/errors.h"
#include "core/database/main_database.h"
#include "navigation/publication/local_settings_draft.h"
#include "navigation/publication/settings_draft_create.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "core/net/http_test_support.h"
#include "support/async_test.h"
#include "support/data_location.h"
#include "support/fake_clock.h"
#include "support/fake_http_server.h"
#include "support/temp_dir.h"

namespace nurv {
namespace {

using testing::FakeResponse;

const char* const kFlowDraftId = "5b2f8c1e-3a4d-4e6f-9a1b-2c3d4e5f6a7b";
// 64 characters, the length of a SHA-256 digest in hex. The same text is in the create answer and
// in the listed draft, so the review and publish bodies can be compared with it.
const std::string kFlowRequestSha(64, 'a');
const char* const kFlowHeads = "/api/nurv-settings/control/heads/common";
const char* const kFlowDrafts = "/api/nurv-settings/control/drafts";

QCoro::Task<SettingsControlCredentials> flowCredentials() {
    co_return SettingsControlCredentials{"token-1", "device-1", "device-key-1"};
}

// The digest is the revision's digit repeated 64 times, so revision 3 gives "333…" and heads of
// different revisions differ in both fields. This works for 0 to 9 only; 10 would yield a
// character that is not a digit.
Json flowHead(int revision) {
    return Json::object(
        {{"envelope_sha256", std::string(64, static_cast<char>('0' + revision))}, {"revision", revision}});
}

// A listed draft that the current user made and may both review and publish, so one panel can take
// it through every step. Its settings are the common defaults, not the prices a test has edited.
Json flowDraft() {
    return Json::object(
        {{"profile", "common"},
         {"profile_document",
          {{"settings", encodeSettingsProfileForTarget(defaultSettingsProfileDocument(SettingsProfile::common),
                                                       SettingsProfile::common)},
           {"expires_at", "2026-04-01T00:05:00Z"}}},
         {"draft_id", kFlowDraftId},
         {"request_sha256", kFlowRequestSha},
         {"reason", "Цены на лето"},
         {"created_by_me", true},
         {"can_review", true},
         {"can_publish", true},
         {"state", "awaiting_review"}});
}

// Runs the real client stack (SettingsControlClient on ApiClient) against an HTTP server in the
// test, with a real preference store for local drafts. A test sets the server's answers, opens a
// panel, edits its state, runs a flow, then checks the status text and the recorded POST requests.
class SettingsControlFlowsTest : public testing::TempDirTest {
protected:
    void SetUp() override {
        TempDirTest::SetUp();
        database = std::make_unique<MainDatabase>(testing::dataLocationIn(tempDir()));
        store = std::make_unique<UiPreferenceStore>(*database);
        store->bindPreferenceUser(std::string("5"));
        api = std::make_unique<ApiClient>(testing::configFor(server.baseUrl()), testing::fixedInstallationId, clock);
        client = std::make_unique<SettingsControlClient>(*api);
        // The starting point for the tests: revision 3 is published and no drafts are waiting.
        serveHeads(flowHead(3), Json::array());
        const std::string draftPath = std::string(kFlowDrafts) + "/" + kFlowDraftId;
        // Good answers for create, review and publish. Registering a route again for the same
        // method and path replaces its answer, which is how tests bring in failures.
        server.route(
            "POST", kFlowDrafts,
            FakeResponse::json(200, Json::object({{"draft_id", kFlowDraftId}, {"request_sha256", kFlowRequestSha}})));
        server.route("POST", draftPath + "/review",
                     FakeResponse::json(200, Json::object({{"draft_id", kFlowDraftId}})));
        server.route("POST", draftPath + "/publish", FakeResponse::json(200, Json::object({{"revision", 4}})));
    }
    // Taken down from the user to the used: the panel holds a pointer to the client, and the
    // client was built on the api. Only then does the base class clean up.
    void TearDown() override {
        panel.reset();
        client.reset();
        api.reset();
        TempDirTest::TearDown();
    }
    // Replaces the whole answer for the common profile, so anything not passed in is gone from the
    // next load. The panel sees the change only when it loads again.
    void serveHeads(Json head, Json drafts, Json history = Json::array()) {
        server.route("GET", kFlowHeads,
                     FakeResponse::json(200, Json::object({{"profile", "common"},
                                                           {"head", head},
                                                           {"current_profile", nullptr},
                                                           {"drafts", drafts},
                                                           {"history", history}})));
    }
    // Builds a new panel, replacing the previous one, and returns after its first load has
    // finished. The server's answer for that load must therefore be in place before the call. With
    // no topic the panel opens on the common profile.
    SettingsControlHandle open(std::optional<std::string> topic = std::nullopt) {
        SettingsControlServices services;
        services.client = client.get();
        services.preferences = store.get();
        services.database = database.get();
        services.clock = &clock;
        services.credentials = [] { return flowCredentials(); };
        // Both the question and its body are recorded before the answer is given, so a declined
        // question is visible in the lists too. confirmAnswer is read at that moment, so it can be
        // changed while the panel is open.
        services.confirm = [this](std::string title, std::string body, std::string label) {
            asked.push_back(title + " | " + label);
            bodies.push_back(body);
            return answerOf(confirmAnswer);
        };
        services.leaveDialog = [this] { return answerOf(leaveAnswer); };
        services.superAdmin = true;
        panel = std::make_shared<SettingsControlModel>(std::move(services), std::move(topic));
        testing::runTask(startSettingsControlScreen(panel));
        return panel;
    }
    static QCoro::Task<bool> answerOf(bool answer) { co_return answer; }
    void edit(const std::function<void(SettingsControlState&)>& change) { panel->update(change); }
    // Only POST requests count, so the GET loads between steps don't shift the indexes: in the
    // create, approve, publish run they are 0, 1 and 2. The result is a copy and has to be fetched
    // again after each step.
    std::vector<testing::RecordedRequest> posts() const {
        std::vector<testing::RecordedRequest> found;
        for (const auto& r : server.requests())
            if (r.method == "POST") found.push_back(r);
        return found;
    }

    testing::FakeHttpServer server;
    testing::FakeClock clock;
    std::unique_ptr<MainDatabase> database;
    std::unique_ptr<UiPreferenceStore> store;
    std::unique_ptr<ApiClient> api;
    std::unique_ptr<SettingsControlClient> client;
    SettingsControlHandle panel;
    bool confirmAnswer = true;
    bool leaveAnswer = false;
    std::vector<std::string> asked;
    std::vector<std::string> bodies;
};

TEST_F(SettingsControlFlowsTest, CreateApprovePublishSendTheirBodies) {
    open(std::string("rental"));
    EXPECT_EQ(panel->state().status, "Загружена опубликованная версия 3.");
    SettingsProfileDocument priced = panel->state().editorSettings;
    // 5000 kopecks, or 50 roubles, on the first tariff: a change that the confirmation text has to
    // mention.
    priced.rentalTariffs.front().regular_price_kopecks += 5000;
    edit([&](SettingsControlState& s) {
        applySettingsEditorChanged(s, priced);
        // The spaces around the text are there to be trimmed: the body sent below holds "Летние
        // цены" without them.
        s.reason = "  Летние цены  ";
        s.validityDays = 30;
    });
    // Puts a local draft in the store first, so that its absence after the create shows that the
    // flow removed it.
    testing::runTask(saveLocalSettingsDraftFromEditor(panel));
    ASSERT_TRUE(readLocalSettingsDraft(*store, "common").has_value());
    // Changed before the create because the flow loads the heads again after its POST; that load
    // is what fills the drafts list used for the approval.
    serveHeads(flowHead(3), Json::array({flowDraft()}));
    // Taken from the same fake clock that the flow uses, so the offsets below can be compared to
    // the microsecond.
    const Instant sentAt = clock.now();
    testing::runTask(createSettingsDraftFlow(panel));
    ASSERT_EQ(posts().size(), 1u);
    EXPECT_EQ(asked.back(), "Создать черновик настроек? | Создать черновик");
    EXPECT_NE(bodies.back().find("Тарифы проката и бронирования изменены"), std::string::npos);
    const Json body = posts()[0].json();
    EXPECT_EQ(posts()[0].path, kFlowDrafts);
    std::vector<std::string> keys;
    for (const auto& [key, value] : body.items()) keys.push_back(key);
    // The whole key list is compared, so a field added to or dropped from the body fails here.
    EXPECT_EQ(keys, (std::vector<std::string>{"canonical_settings", "expected_head", "operation_id", "profile",
                                              "reason", "rollback_target_revision"}));
    EXPECT_EQ(body["reason"], "Летние цены");
    // The full head goes along, digest and revision, not just the number 3.
    EXPECT_EQ(body["expected_head"], flowHead(3));
    EXPECT_TRUE(body["rollback_target_revision"].is_null());
    // The settings travel as a string that holds JSON, not as a nested object, so they need a
    // second parse.
    const Json canonical = Json::parse(body["canonical_settings"].get<std::string>());
    const Instant effective = *Instant::parseIso8601(canonical["effective_at"].get<std::string>());
    const Instant expires = *Instant::parseIso8601(canonical["expires_at"].get<std::string>());
    // The settings take effect 300 seconds, five minutes, after the moment of sending.
    EXPECT_EQ(effective.microsSinceEpoch() - sentAt.microsSinceEpoch(), 300LL * 1000000);
    // Validity counts from the effective time, not from the sending: 30 × 86400 = 2,592,000
    // seconds later.
    EXPECT_EQ(expires.microsSinceEpoch() - effective.microsSinceEpoch(), 30LL * 86400 * 1000000);
    EXPECT_FALSE(readLocalSettingsDraft(*store, "common").has_value());  // cleared after the create
    ASSERT_EQ(panel->state().drafts.size(), 1u);

    // The hash sent with the review is taken from this listed draft, which ties the approval to
    // the exact content that was shown.
    testing::runTask(approveSettingsDraftFlow(panel, panel->state().drafts[0]));
    ASSERT_EQ(posts().size(), 2u);
    EXPECT_EQ(posts()[1].path, std::string(kFlowDrafts) + "/" + kFlowDraftId + "/review");
    EXPECT_EQ(posts()[1].json(), Json::object({{"draft_request_sha256", kFlowRequestSha}}));
    testing::runTask(publishSettingsDraftFlow(panel, panel->state().drafts[0]));
    ASSERT_EQ(posts().size(), 3u);
    EXPECT_EQ(posts()[2].path, std::string(kFlowDrafts) + "/" + kFlowDraftId + "/publish");
    EXPECT_EQ(posts()[2].json()["draft_request_sha256"], kFlowRequestSha);
    // 36 characters is the length of a UUID as text: 32 hex digits and 4 hyphens.
    EXPECT_EQ(posts()[2].json()["operation_id"].get<std::string>().size(), 36u);
    EXPECT_EQ(panel->state().status, "Новая версия опубликована и подписана сервером.");
    EXPECT_FALSE(panel->state().busy);
}

// A refused draft, review or publication is told in the server's words; a
// draft whose answer was lost is told as unconfirmed (the server may have
// made it); a review or publication left unsent keeps the step's own
// sentence.
TEST_F(SettingsControlFlowsTest, EveryRefusalIsToldWithTheServersMessage) {
    const std::string draftPath = std::string(kFlowDrafts) + "/" + kFlowDraftId;
    // The message inside detail is what the panel must show. A 409 without a body gets a fixed
    // sentence when loading, as the load failure test checks.
    const FakeResponse refused =
        FakeResponse::json(409, Json{{"detail",
                                      {{"code", "settings_control_disabled"},
                                       {"message", "Публикация настроек на этом сервере не включена."}}}});
    // The path does two jobs: it names the route that fails and it selects the flow to run.
    // FakeResponse::reset() stands for a connection that ends without an answer.
    const struct {
        const char* name;
        std::string path;
        FakeResponse answer;
        std::string status;
    } cases[] = {
        {"draft refused", kFlowDrafts, refused, "Публикация настроек на этом сервере не включена."},
        {"review refused", draftPath + "/review", refused, "Публикация настроек на этом сервере не включена."},
        {"publication refused", draftPath + "/publish", refused, "Публикация настроек на этом сервере не включена."},
        {"draft answer lost", kFlowDrafts, FakeResponse::reset(), kSettingsDraftUnconfirmedText},
        {"review unsent", draftPath + "/review", FakeResponse::reset(),
         "Не удалось одобрить. Обновите список и повторите."},
        {"publication unsent", draftPath + "/publish", FakeResponse::reset(),
         "Публикация не выполнена. Обновите список и повторите."},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        server.route("POST", c.path, c.answer);
        // The draft has to be in the list before open(), because the review and publish branches
        // take drafts.at(0), which throws on an empty list.
        serveHeads(flowHead(3), Json::array({flowDraft()}));
        open();
        if (c.path == kFlowDrafts) {
            // Long enough to pass the minimum of three characters; otherwise the flow would stop
            // before its POST and the answer under test would not be used.
            edit([](SettingsControlState& s) { s.reason = "Новые правила"; });
            testing::runTask(createSettingsDraftFlow(panel));
        } else if (c.path.ends_with("/review")) {
            testing::runTask(approveSettingsDraftFlow(panel, panel->state().drafts.at(0)));
        } else {
            testing::runTask(publishSettingsDraftFlow(panel, panel->state().drafts.at(0)));
        }
        EXPECT_EQ(panel->state().status, c.status);
        // A failed step must release the panel as well, or its later flows would find it busy.
        EXPECT_FALSE(panel->state().busy);
        // Puts the three good answers back, since the failing route would otherwise stay
        // registered for the cases that follow.
        server.route(
            "POST", kFlowDrafts,
            FakeResponse::json(200, Json::object({{"draft_id", kFlowDraftId}, {"request_sha256", kFlowRequestSha}})));
        server.route("POST", draftPath + "/review",
                     FakeResponse::json(200, Json::object({{"draft_id", kFlowDraftId}})));
        server.route("POST", draftPath + "/publish", FakeResponse::json(200, Json::object({{"revision", 4}})));
    }
}

TEST_F(SettingsControlFlowsTest, ShortReasonOfflineAndConflictSendNothing) {
    open();
    // Two letters but four bytes in UTF-8. A check that counted bytes would let this through, so
    // the refusal below shows that characters are counted.
    edit([](SettingsControlState& s) { s.reason = "ок"; });
    testing::runTask(createSettingsDraftFlow(panel));
    EXPECT_EQ(panel->state().status, "Опишите изменение минимум тремя символами.");
    EXPECT_TRUE(posts().empty());
    // The reason is checked before the confirmation, so the user isn't asked about a draft that
    // can't be sent.
    EXPECT_TRUE(asked.empty());
    testing::runTask(saveLocalSettingsDraftFromEditor(panel));  // short reasons are kept locally
    EXPECT_EQ(panel->state().status, "Черновик сохранён только на этом компьютере и не опубликован.");
    // The server moved to 5 while the draft rests on 3: a conflict.
    serveHeads(flowHead(5), Json::array());
    testing::runTask(reloadSettingsControl(panel));
    EXPECT_EQ(panel->state().status,
              "На сервере уже другая версия. Локальный черновик сохранён, но перед отправкой нужно сверить его с "
              "текущими настройками.");
    // A reason of proper length, so that the conflict and not the short text is what stops the
    // next create.
    edit([](SettingsControlState& s) { s.reason = "Новая причина"; });
    testing::runTask(createSettingsDraftFlow(panel));
    EXPECT_EQ(panel->state().status, "Сначала вернитесь к опубликованной версии и повторите нужные изменения.");
    // Not loaded.
    server.route("GET", kFlowHeads, FakeResponse::reset());
    testing::runTask(reloadSettingsControl(panel));
    // A failed reload also withdraws the earlier success: the panel no longer counts as loaded
    // even though it had been before.
    EXPECT_FALSE(panel->state().loaded);
    testing::runTask(createSettingsDraftFlow(panel));
    // The text about the connection is shown and not the one about the conflict raised earlier.
    EXPECT_EQ(panel->state().status, "Для отправки на проверку нужна связь с сервером.");
    EXPECT_TRUE(posts().empty());
    // A refused confirmation changes nothing.
    serveHeads(flowHead(5), Json::array());
    testing::runTask(reloadSettingsControl(panel));
    // Clears the conflict by going back to revision 5. Without this the next create would stop at
    // the conflict and not reach the confirmation that is to be declined.
    testing::runTask(resetSettingsToPublishedFlow(panel));
    EXPECT_EQ(panel->state().status, "Показана опубликованная версия 5.");
    confirmAnswer = false;
    edit([](SettingsControlState& s) { s.reason = "Ещё причина"; });
    // Kept for comparison: declining leaves even the status line as it was, and no request goes
    // out.
    const std::string before = panel->state().status;
    testing::runTask(createSettingsDraftFlow(panel));
    EXPECT_EQ(panel->state().status, before);
    EXPECT_TRUE(posts().empty());
}

TEST_F(SettingsControlFlowsTest, LoadFailuresSetTheirTexts) {
    // One row for each kind of failure. The 200 row is a failure too: the answer is for android
    // while common was asked for, so it is treated as incompatible despite its status code. The
    // last row has no answer at all.
    const struct {
        FakeResponse answer;
        const char* text;
    } cases[] = {
        {FakeResponse::json(401, Json::object()),
         "Сессия истекла. Переключитесь на свой аккаунт ещё раз или войдите повторно; локальные изменения не "
         "потеряны."},
        {FakeResponse::json(403, Json::object()),
         "Сервер доступен, но у аккаунта нет права изменять глобальные настройки. Нужен суперадминистратор."},
        {FakeResponse::json(404, Json::object()), "Сервер доступен, но этот профиль настроек ещё не включён."},
        {FakeResponse::json(409, Json::object()),
         "Сервер доступен, но версия настроек уже изменилась. Обновите вкладку и сверьте черновик."},
        {FakeResponse::json(500, Json::object()),
         "Сервер настроек временно не смог обработать запрос. Повторите загрузку; локальные изменения не потеряны."},
        {FakeResponse::json(200, Json::object({{"profile", "android"}, {"drafts", Json::array()}})),
         "Сервер доступен, но вернул несовместимые настройки. Изменения не отправлены; обновите NURV или "
         "обратитесь к суперадминистратору."},
        {FakeResponse::reset(),
         "Сервер недоступен. База знаний работает без интернета; для отправки настроек нужна связь."},
    };
    for (const auto& c : cases) {
        // Set before open(), since opening the panel performs the load being tested.
        server.route("GET", kFlowHeads, c.answer);
        open();
        EXPECT_EQ(panel->state().status, c.text);
        EXPECT_FALSE(panel->state().loaded);
        // Each failure ends the load in full: not loaded, but not stuck as busy either.
        EXPECT_FALSE(panel->state().busy);
    }
}

TEST_F(SettingsControlFlowsTest, RestoreResetAndLeaveGuard) {
    // A history entry one revision behind the head, with only three groups of settings and no
    // tariffs or layouts. Restoring must cope with such a short document. Its one intended
    // difference is the knowledge base being off.
    Json older = Json::object({{"revision", 3},
                               {"author", "Анна"},
                               {"published_at", "2026-01-01"},
                               {"reason", "Старые цены"},
                               {"profile_document",
                                {{"profile", "common"},
                                 {"settings",
                                  {{"knowledge_center", {{"contextual_help", true}, {"enabled", false}}},
                                   {"rule_shadow", {{"enabled", true}, {"sampling_percent", 100}}},
                                   {"ui_preferences", {{"settings_status_visible", true}}}}}}}});
    serveHeads(flowHead(4), Json::array(), Json::array({older}));
    open();
    // A value other than the usual 90, to show below that restoring a version keeps the chosen
    // validity and saves it with the draft.
    edit([](SettingsControlState& s) { s.validityDays = 365; });
    testing::runTask(restoreSettingsVersionFlow(panel, older));
    EXPECT_EQ(asked.back(), "Вернуть значения версии 3? | Подготовить черновик");
    // The question lists the change from the settings now shown to those of version 3, in that
    // direction.
    EXPECT_NE(bodies.back().find("База знаний для сотрудников: включено → выключено"), std::string::npos);
    // The flow writes its own reason, so the user doesn't have to supply one for a restore.
    EXPECT_EQ(panel->state().reason, "Возврат значений опубликованной версии 3");
    EXPECT_FALSE(panel->state().editorSettings.knowledgeCenterEnabled);
    EXPECT_EQ(panel->state().status, "Черновик сохранён только на этом компьютере и не опубликован.");
    const std::optional<LocalSettingsDraft> saved = readLocalSettingsDraft(*store, "common");
    ASSERT_TRUE(saved.has_value());
    EXPECT_EQ(saved->validityDays, 365);
    ASSERT_TRUE(saved->basedOn.has_value());
    // The draft rests on the current head, 4, and not on the restored version 3. Based on 3 it
    // would count as a conflict, as when the server had moved on from the draft's revision.
    EXPECT_EQ(saved->basedOn->revision, 4);
    // A malformed entry stops before any dialog.
    const std::size_t dialogs = asked.size();
    // profile_document is a number here where an object is needed. The count of questions taken
    // beforehand must stay the same.
    testing::runTask(restoreSettingsVersionFlow(panel, Json::object({{"revision", 2}, {"profile_document", 7}})));
    EXPECT_EQ(asked.size(), dialogs);
    // Return to the published settings: validity 90, the local draft gone.
    testing::runTask(resetSettingsToPublishedFlow(panel));
    EXPECT_EQ(panel->state().validityDays, 90);
    EXPECT_TRUE(panel->state().reason.empty());
    // The restored "off" is gone and the published value is back in the editor.
    EXPECT_TRUE(panel->state().editorSettings.knowledgeCenterEnabled);
    EXPECT_FALSE(readLocalSettingsDraft(*store, "common").has_value());
    // Leave guard: no edits, or an edit that leaves the settings as stored →
    // true; edits and «Остаться» → false, edits kept.
    EXPECT_TRUE(testing::runTask(settingsControlLeaveGuard(panel)));
    // Hands the editor its own settings back. unsavedChanges stays false, so it depends on a
    // comparison of values and not on the editor having reported something.
    edit([](SettingsControlState& s) { applySettingsEditorChanged(s, s.editorSettings); });
    EXPECT_FALSE(panel->state().unsavedChanges);
    EXPECT_TRUE(testing::runTask(settingsControlLeaveGuard(panel)));
    edit([](SettingsControlState& s) {
        SettingsProfileDocument changed = s.editorSettings;
        changed.knowledgeCenterEnabled = !changed.knowledgeCenterEnabled;
        applySettingsEditorChanged(s, changed);
    });
    leaveAnswer = false;
    EXPECT_FALSE(testing::runTask(settingsControlLeaveGuard(panel)));
    EXPECT_TRUE(panel->state().unsavedChanges);
    // Agreeing doesn't drop the edits: the guard saves them as a local draft before it lets the
    // user go. The reset above had removed the earlier draft, so the one found on the next line is
    // new.
    leaveAnswer = true;
    EXPECT_TRUE(testing::runTask(settingsControlLeaveGuard(panel)));
    EXPECT_TRUE(readLocalSettingsDraft(*store, "common").has_value());
    // The topic "shifts" starts on the windows profile.
    server.route(
        "GET", "/api/nurv-settings/control/heads/windows",
        FakeResponse::json(200, Json::object({{"profile", "windows"}, {"head", nullptr}, {"drafts", Json::array()}})));
    // The head is null and the answer has no history or current profile, which is a valid load:
    // the panel says that nothing is published yet and shows default values. A wrong profile would
    // have asked for the common heads instead.
    open(std::string("shifts"));
    EXPECT_EQ(panel->state().profile, SettingsProfile::windows);
    EXPECT_EQ(panel->state().status, "Опубликованных настроек ещё нет. Показаны безопасные значения.");
}

// The shell's names reach the same steps: a short reason through
// `createSettingsDraft`, the heads through `settingsHeadsMatch`.
TEST_F(SettingsControlFlowsTest, ShellNamesRunTheSameSteps) {
    open();
    edit([](SettingsControlState& s) { s.reason = "ок"; });
    testing::runTask(createSettingsDraft(panel));
    EXPECT_EQ(panel->state().status, "Опишите изменение минимум тремя символами.");
    // The second argument says whether a short reason is allowed. With true the two letters come
    // back as they are; with false the same state raises ArgumentError.
    EXPECT_EQ(requireChangeReason(panel->state(), true), "ок");
    EXPECT_THROW(requireChangeReason(panel->state(), false), ArgumentError);
    // Two missing heads match, so a first draft made before anything is published is no conflict.
    // A missing head against revision 1 does not match.
    EXPECT_TRUE(settingsHeadsMatch(std::nullopt, std::nullopt));
    EXPECT_FALSE(settingsHeadsMatch(std::nullopt, SettingsControlHead{1, std::string(64, 'a')}));
    EXPECT_TRUE(setUserPreferences(*store, {{"workspace.start", "rental"}}));
    store->bindPreferenceUser(std::nullopt);
    // Without a bound user this write throws, where the personal preferences page turns the same
    // situation into a status text. A caller of this function has to handle the exception itself.
    EXPECT_THROW(setUserPreferences(*store, {{"workspace.start", "home"}}), StateError);
}

}  // namespace
}  // namespace nurv

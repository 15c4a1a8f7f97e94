// The settings editor's state: the draft and current profile readers, the
// transitions with their status texts, the reason rule and the failure texts.

#include "navigation/settings/settings_control_state.h"

#include "core/base/errors.h"
#include "core/errors/errors_rules.h"

#include <gtest/gtest.h>

#include <string>

namespace nurv {
namespace {

// Both have the 64 lowercase hex digits of a SHA-256 and differ from each other, so heads of equal
// revision can still be told apart by digest.
const std::string kDigestA(64, 'a');
const std::string kDigestB(64, 'b');
constexpr const char* kControlStateDraftId = "0f8fad5b-d9cb-469f-a165-70867728950e";

Json headJson(std::int64_t revision, const std::string& digest) {
    return Json{{"envelope_sha256", digest}, {"revision", revision}};
}

// A draft that the reader accepts as it stands. Tests change one member of a fresh copy, so a
// refusal can be put down to that member.
Json draftJson() {
    return Json{{"profile", "common"},
                {"profile_document", {{"settings", Json::object()}, {"expires_at", "2027-03-01T10:00:00Z"}}},
                {"draft_id", kControlStateDraftId},
                {"request_sha256", kDigestA},
                {"reason", "Новые тарифы"},
                {"created_by_me", true},
                {"can_review", true},
                {"can_publish", false},
                {"state", "awaiting_review"}};
}

// A missing head is written as null and its key stays. The history mixes an object with a string
// on purpose: the reader has to pass over the string without refusing the answer.
Json headsAnswer(std::optional<Json> head) {
    return Json{{"profile", "common"},
                {"head", head ? *head : Json(nullptr)},
                {"current_profile", nullptr},
                {"drafts", Json::array({draftJson()})},
                {"history", Json::array({Json{{"revision", 3}}, "not an object"})}};
}

TEST(SettingsControlDraftReader, ReadsADraftAndRefusesEachBreach) {
    const SettingsControlDraft draft = parseSettingsControlDraft(draftJson(), SettingsProfile::common);
    EXPECT_EQ(draft.id, kControlStateDraftId);
    EXPECT_EQ(draft.requestSha256, kDigestA);
    EXPECT_TRUE(draft.createdByMe);
    EXPECT_TRUE(draft.canReview);
    EXPECT_FALSE(draft.canPublish);
    EXPECT_EQ(draft.state, SettingsDraftState::awaitingReview);

    // Each row replaces one member and gives the exact refusal text. The uppercase id and digest
    // differ from accepted ones in case alone, so the reader must refuse them and not lower them.
    // A reason of three spaces counts as empty, and a text in place of a boolean is not converted.
    const struct {
        const char* key;
        Json value;
        const char* text;
    } breaches[] = {
        {"profile", "android", "Invalid NURV workflow"},
        {"draft_id", "0F8FAD5B-D9CB-469F-A165-70867728950E", "Invalid NURV UUID"},
        // Version 1 is not a draft id.
        {"draft_id", "0f8fad5b-d9cb-169f-a165-70867728950e", "Invalid NURV UUID"},
        {"request_sha256", std::string(64, 'A'), "Invalid NURV SHA-256"},
        {"reason", "   ", "Invalid NURV workflow"},
        {"reason", std::string(501, 'x'), "Invalid NURV workflow"},
        {"can_publish", "yes", "Invalid NURV workflow"},
        {"state", "published", "Invalid NURV workflow"},
        {"profile_document", Json::object(), "Invalid NURV workflow"},
    };
    for (const auto& breach : breaches) {
        Json value = draftJson();
        value[breach.key] = breach.value;
        // The message is compared as well as the type, which EXPECT_THROW alone would not do.
        try {
            static_cast<void>(parseSettingsControlDraft(value, SettingsProfile::common));
            ADD_FAILURE() << breach.key << " accepted";
        } catch (const FormatError& error) {
            EXPECT_STREQ(error.what(), breach.text) << breach.key;
        }
    }
    // The limit is inclusive: 500 characters pass here, while the row with 501 above is refused.
    Json longest = draftJson();
    longest["reason"] = std::string(500, 'x');
    EXPECT_NO_THROW(static_cast<void>(parseSettingsControlDraft(longest, SettingsProfile::common)));
}

TEST(SettingsControlHeads, SameHeadNeedsBothOrNeither) {
    const SettingsControlHead a{4, kDigestA};
    EXPECT_TRUE(sameSettingsControlHead(std::nullopt, std::nullopt));
    EXPECT_FALSE(sameSettingsControlHead(a, std::nullopt));
    EXPECT_FALSE(sameSettingsControlHead(std::nullopt, a));
    EXPECT_TRUE(sameSettingsControlHead(a, SettingsControlHead{4, kDigestA}));
    EXPECT_FALSE(sameSettingsControlHead(a, SettingsControlHead{5, kDigestA}));
    // An equal revision is not enough: revision 4 with another digest is another head.
    EXPECT_FALSE(sameSettingsControlHead(a, SettingsControlHead{4, kDigestB}));
}

TEST(SettingsControlTransitions, ALoadWithoutEditsShowsThePublishedVersion) {
    SettingsControlState state;
    // Switching sets the checking status before an answer exists; the load below then replaces it.
    switchSettingsControlProfile(state, SettingsProfile::common);
    EXPECT_EQ(state.status, "Проверяем сохранённые данные и связь…");
    applySettingsControlLoaded(state, headsAnswer(headJson(5, kDigestA)));
    EXPECT_TRUE(state.loaded);
    EXPECT_EQ(state.status, "Загружена опубликованная версия 5.");
    // With no local edits the loaded head becomes the base that later drafts are measured against.
    ASSERT_TRUE(state.baseHead.has_value());
    EXPECT_EQ(state.baseHead->revision, 5);
    EXPECT_EQ(state.drafts.size(), 1U);
    ASSERT_TRUE(state.history.has_value());
    // The answer carried two history entries, and the one that is not an object was dropped.
    EXPECT_EQ(state.history->size(), 1U);
    EXPECT_FALSE(settingsControlConflict(state));

    SettingsControlState empty;
    // This state never went through a profile switch, so its initial profile must already accept
    // an answer for common.
    applySettingsControlLoaded(empty, headsAnswer(std::nullopt));
    EXPECT_EQ(empty.status, "Опубликованных настроек ещё нет. Показаны безопасные значения.");
}

TEST(SettingsControlTransitions, ALocalDraftOnAnOlderHeadIsAConflictAndKeepsItsSettings) {
    SettingsControlState state;
    LocalSettingsDraft draft;
    draft.profile = "common";
    SettingsProfileDocument edited = defaultSettingsProfileDocument(SettingsProfile::common);
    // The single tariff marks the local settings, so the check after the load can tell them from
    // the published ones.
    edited.rentalTariffs.resize(1);
    draft.settings = encodeSettingsProfileForTarget(edited, SettingsProfile::common);
    draft.reason = "Один тариф";
    draft.validityDays = 180;
    // The draft starts from revision 4 with digest A, while the server answers with revision 5 and
    // digest B. That difference is what makes the conflict.
    draft.basedOn = SettingsControlHead{4, kDigestA};
    openLocalSettingsDraft(state, draft);
    EXPECT_EQ(state.status, "Открыт локальный черновик. Он ещё не отправлен.");
    EXPECT_EQ(state.validityDays, 180);
    applySettingsControlLoaded(state, headsAnswer(headJson(5, kDigestB)));
    EXPECT_TRUE(settingsControlConflict(state));
    // A result of zero from rfind with position 0 means the status starts with this text; the rest
    // of the sentence is left open.
    EXPECT_EQ(state.status.rfind("На сервере уже другая версия.", 0), 0U);
    // The load must not overwrite the editor while a local draft is open, or the user's edits
    // would be lost.
    EXPECT_EQ(state.editorSettings.rentalTariffs.size(), 1U);

    // The same settings again change nothing; an edit closes the local
    // draft and with it the conflict.
    applySettingsEditorChanged(state, state.editorSettings);
    EXPECT_TRUE(settingsControlConflict(state));
    EXPECT_FALSE(state.unsavedChanges);
    SettingsProfileDocument changed = state.editorSettings;
    // Flipping the flag makes a real change whatever its default is.
    changed.knowledgeCenterEnabled = !changed.knowledgeCenterEnabled;
    applySettingsEditorChanged(state, changed);
    EXPECT_FALSE(settingsControlConflict(state));
    EXPECT_EQ(state.status, "Есть несохранённые изменения.");
    const LocalSettingsDraft saved = localDraftOfEditor(state, "Один тариф", Instant::fromMicrosSinceEpoch(0));
    ASSERT_TRUE(saved.basedOn.has_value());
    // The base is still 4 although the load brought 5. The edit hides the conflict but does not
    // rebase the work, so a saved draft keeps the head it was really made on.
    EXPECT_EQ(saved.basedOn->revision, 4);
    applyLocalSettingsDraftSaved(state, saved);
    // Saving opens the draft locally again and clears the unsaved mark, the reverse of what the
    // edit did.
    EXPECT_TRUE(state.localDraftOpen);
    EXPECT_FALSE(state.unsavedChanges);
    EXPECT_EQ(state.status, "Черновик сохранён только на этом компьютере и не опубликован.");
}

TEST(SettingsControlTransitions, AnAnswerOfAnotherProfileChangesNothing) {
    SettingsControlState state;
    Json answer = headsAnswer(headJson(5, kDigestA));
    answer["profile"] = "windows";
    EXPECT_THROW(applySettingsControlLoaded(state, answer), FormatError);
    // The answer is built anew because the old one names another profile, which would cause the
    // refusal before the missing drafts could.
    answer = headsAnswer(headJson(5, kDigestA));
    answer.erase("drafts");
    EXPECT_THROW(applySettingsControlLoaded(state, answer), FormatError);
    // Both refusals leave the state as it began, so an answer has to be checked in full before its
    // first value is stored.
    EXPECT_FALSE(state.loaded);
    EXPECT_EQ(state.status, kSettingsConnectingText);
}

TEST(SettingsControlReason, ShortReasonsOnlyForLocalSaving) {
    // The flag true stands for local saving. The reason is trimmed in both modes, and the two
    // letters left here pass locally but are too short in the next check.
    EXPECT_EQ(requireSettingsReason("  ок  ", true), "ок");
    EXPECT_THROW(static_cast<void>(requireSettingsReason("ок", false)), ArgumentError);
    EXPECT_EQ(requireSettingsReason(" Тарифы ", false), "Тарифы");
    EXPECT_EQ(requireSettingsReason("", true), "");
    // The upper limit of 500 holds for local saving too; the flag lifts only the lower one.
    EXPECT_THROW(static_cast<void>(requireSettingsReason(std::string(501, 'x'), true)), ArgumentError);
}

TEST(SettingsControlErrorText, EachFailureHasItsText) {
    // Failures are kept as exception pointers, so the function can tell them apart by type.
    // StateError appears twice: a message about the ended session gives the session text, another
    // message counts as an unreachable server. In that last group the editable flag decides
    // whether the text offers a draft or the knowledge base.
    const struct {
        std::exception_ptr failure;
        bool editable;
        const char* start;
    } cases[] = {
        {std::make_exception_ptr(ArgumentError("reason")), false, "Приложение не смогло подготовить запрос"},
        {std::make_exception_ptr(ApiHttpError(401, "")), false, "Сессия истекла."},
        {std::make_exception_ptr(ApiHttpError(403, "")), false, "Сервер доступен, но у аккаунта нет права"},
        {std::make_exception_ptr(ApiHttpError(404, "")), false, "Сервер доступен, но этот профиль"},
        {std::make_exception_ptr(ApiHttpError(409, "")), false, "Сервер доступен, но версия настроек"},
        {std::make_exception_ptr(ApiHttpError(500, "")), false, "Сервер настроек временно"},
        {std::make_exception_ptr(FormatError("Invalid NURV head")), false, "Сервер доступен, но вернул несовместимые"},
        {std::make_exception_ptr(ProductSettingsShapeError()), false, "Сервер доступен, но вернул несовместимые"},
        {std::make_exception_ptr(StateError("Сессия истекла, войдите снова")), false, "Сессия истекла."},
        {std::make_exception_ptr(StateError("другое")), true, "Сервер недоступен. Черновик можно"},
        {std::make_exception_ptr(std::runtime_error("offline")), false, "Сервер недоступен. База знаний"},
    };
    for (const auto& c : cases) {
        const std::string text = settingsControlErrorText(c.failure, c.editable);
        // Only the start is compared, and the whole text is printed when it does not fit.
        EXPECT_EQ(text.rfind(c.start, 0), 0U) << text;
    }
}

}  // namespace
}  // namespace nurv

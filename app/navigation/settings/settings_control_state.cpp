/*
 * Reads the settings server's JSON strictly and moves one SettingsControlState through profile
 * switch, local draft, load, edit and save. The stored form is the baseline: transitions that
 * replace the editor's content set their fields first and then call markSettingsControlStored(),
 * and applySettingsControlEdit() compares against it to derive the unsaved and draft flags. The
 * base head tells which published version the editor's content rests on, and its difference from
 * the published head is what makes a conflict. Readers throw on a malformed answer, and
 * settingsControlErrorText() turns a caught failure into the status text.
 */
#include "navigation/settings/settings_control_state.h"

#include "core/base/errors.h"
#include "core/base/text.h"
#include "core/errors/errors_rules.h"

#include <cctype>

namespace nurv {

namespace {

constexpr const char* kInvalidWorkflowText = "Invalid NURV workflow";
constexpr std::size_t kReasonMaxLength = 500;

[[noreturn]] void invalidWorkflow() { throw FormatError(kInvalidWorkflowText); }

bool isLowerHex(char c) { return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f'); }

// Checks the 8-4-4-4-12 layout by position. Index 14 opens the third group and must be the version
// digit 4; index 19 opens the fourth and must be 8, 9, a or b. Upper-case digits fail.
bool isLowerUuidV4(const std::string& text) {
    if (text.size() != 36) return false;
    for (std::size_t i = 0; i < text.size(); ++i) {
        const bool dash = i == 8 || i == 13 || i == 18 || i == 23;
        if (dash ? text[i] != '-' : !isLowerHex(text[i])) return false;
    }
    const char variant = text[19];
    return text[14] == '4' && (variant == '8' || variant == '9' || variant == 'a' || variant == 'b');
}

// An absent member, null or a number such as 1 is a breach, not false, so a permission flag is
// never assumed.
bool boolMember(const Json& object, const char* key) {
    const auto it = object.find(key);
    if (it == object.end() || !it->is_boolean()) invalidWorkflow();
    return it->get<bool>();
}

}  // namespace

// Equal revisions with different digests count as different heads.
bool sameSettingsControlHead(const std::optional<SettingsControlHead>& a, const std::optional<SettingsControlHead>& b) {
    if (!a || !b) return !a && !b;
    return a->revision == b->revision && a->envelope_sha256 == b->envelope_sha256;
}

std::string requireSettingsDraftUuid(const Json& value) {
    if (!value.is_string() || !isLowerUuidV4(value.get<std::string>())) throw FormatError("Invalid NURV UUID");
    return value.get<std::string>();
}

SettingsControlDraft parseSettingsControlDraft(const Json& value, SettingsProfile profile) {
    if (!value.is_object()) invalidWorkflow();
    // value() throws a JSON type error on anything but an object, hence the check before it. A
    // missing profile reads as null, which matches no profile text.
    if (value.value("profile", Json()) != settingsProfileText(profile)) invalidWorkflow();
    const auto document = value.find("profile_document");
    if (document == value.end() || !document->is_object()) invalidWorkflow();
    const auto settings = document->find("settings");
    const auto expires = document->find("expires_at");
    if (settings == document->end() || !settings->is_object() || expires == document->end() || !expires->is_string())
        invalidWorkflow();
    SettingsControlDraft draft;
    draft.id = requireSettingsDraftUuid(value.value("draft_id", Json()));
    draft.requestSha256 = requireSettingsSha256(value.value("request_sha256", Json()));
    const auto reason = value.find("reason");
    if (reason == value.end() || !reason->is_string()) invalidWorkflow();
    draft.reason = reason->get<std::string>();
    // Emptiness is judged on the trimmed text, but the limit applies to the text as sent, and the
    // draft keeps its outer spaces.
    if (trimText(draft.reason).empty() || codePointCount(draft.reason) > kReasonMaxLength) invalidWorkflow();
    draft.createdByMe = boolMember(value, "created_by_me");
    draft.canReview = boolMember(value, "can_review");
    draft.canPublish = boolMember(value, "can_publish");
    // A missing or non-string state becomes an empty text, which matches no branch below and ends
    // as an invalid workflow. The const operator[] is reached only once the member is known to
    // exist.
    const std::string state = value.value("state", Json()).is_string() ? value["state"].get<std::string>() : "";
    if (state == "awaiting_review")
        draft.state = SettingsDraftState::awaitingReview;
    else if (state == "approved")
        draft.state = SettingsDraftState::approved;
    else if (state == "stale")
        draft.state = SettingsDraftState::stale;
    else
        invalidWorkflow();
    draft.settings = parseSettingsProfileDocument(profile, *settings);
    const std::optional<Instant> at = Instant::parseIso8601(expires->get<std::string>());
    if (!at) throw FormatError("Invalid NURV time");
    draft.expiresAt = at->toUtc();
    return draft;
}

SettingsProfileDocument parseCurrentSettingsProfile(const Json& value, SettingsProfile profile) {
    if (value.is_null()) return defaultSettingsProfileDocument(profile);
    // The order matters: value() needs an object, and operator[] on a const object needs a key
    // that is present.
    if (!value.is_object() || value.value("profile", Json()) != settingsProfileText(profile) ||
        !value.contains("settings") || !value["settings"].is_object())
        throw FormatError("Invalid current profile");
    return parseSettingsProfileDocument(profile, value["settings"]);
}

// Until a load succeeds the published head may be none or left from an earlier load, so it is not
// compared. A draft based on revision 4 conflicts once revision 5 is published; one based on no
// head conflicts with any published head.
bool settingsControlConflict(const SettingsControlState& state) {
    return state.localDraftOpen && state.loaded && !sameSettingsControlHead(state.baseHead, state.publishedHead);
}

void switchSettingsControlProfile(SettingsControlState& state, SettingsProfile profile) {
    // busy alone survives the reset. Heads, server drafts, history, reason and any open local
    // draft are dropped, and validity returns to 90 days.
    const bool busy = state.busy;
    state = SettingsControlState{};
    state.busy = busy;
    state.profile = profile;
    state.editorSettings = defaultSettingsProfileDocument(profile);
    state.publishedSettings = state.editorSettings;
    // Needs the new profile and editor settings in place, since the baseline is encoded from both.
    markSettingsControlStored(state);
    state.status = "Проверяем сохранённые данные и связь…";
}

// The draft is read under the state's current profile, so switch the profile first. Parsing
// precedes the other assignments: if it throws, the state is unchanged.
void openLocalSettingsDraft(SettingsControlState& state, const LocalSettingsDraft& draft) {
    state.editorSettings = parseSettingsProfileDocument(state.profile, draft.settings);
    state.reason = draft.reason;
    state.validityDays = draft.validityDays;
    state.baseHead = draft.basedOn;
    // Set before the form is stored, which copies this flag; otherwise the next edit check would
    // close the draft.
    state.localDraftOpen = true;
    markSettingsControlStored(state);
    state.status = "Открыт локальный черновик. Он ещё не отправлен.";
}

// Everything is parsed into locals first and assigned only after the last reader has succeeded, so
// an exception leaves the state as it was.
void applySettingsControlLoaded(SettingsControlState& state, const Json& answer) {
    if (!answer.is_object() || answer.value("profile", Json()) != settingsProfileText(state.profile) ||
        !answer.contains("drafts") || !answer["drafts"].is_array())
        throw FormatError("NURV workspace mismatch");
    const std::optional<SettingsControlHead> head =
        parseSettingsControlHead(answer.contains("head") ? answer["head"] : Json(nullptr));
    SettingsProfileDocument published = parseCurrentSettingsProfile(
        answer.contains("current_profile") ? answer["current_profile"] : Json(nullptr), state.profile);
    std::vector<SettingsControlDraft> drafts;
    // One malformed draft rejects the whole answer, whereas history entries that are not objects
    // are merely skipped.
    for (const Json& entry : answer["drafts"]) drafts.push_back(parseSettingsControlDraft(entry, state.profile));
    // None means the answer had no history list; an empty vector means it had one without usable
    // entries.
    std::optional<std::vector<Json>> history;
    if (const auto it = answer.find("history"); it != answer.end() && it->is_array()) {
        history.emplace();
        for (const Json& entry : *it)
            if (entry.is_object()) history->push_back(entry);
    }
    state.loaded = true;
    state.publishedHead = head;
    state.publishedSettings = std::move(published);
    state.drafts = std::move(drafts);
    state.history = std::move(history);
    // Local work is not overwritten by a load. With unsaved edits made on revision 4 and revision
    // 5 arriving, the editor and its base head stay at 4, so a draft saved later still shows the
    // conflict.
    if (!state.localDraftOpen && !state.unsavedChanges) {
        state.editorSettings = state.publishedSettings;
        state.baseHead = state.publishedHead;
        markSettingsControlStored(state);
    }
    if (state.localDraftOpen && !sameSettingsControlHead(state.baseHead, state.publishedHead)) {
        state.status =
            "На сервере уже другая версия. Локальный черновик сохранён, но перед отправкой нужно сверить "
            "его с текущими настройками.";
        // Returns early so that the texts below do not replace the conflict warning.
        return;
    }
    if (state.localDraftOpen)
        state.status = "Локальный черновик готов. Его можно изменить или отправить на проверку.";
    else if (!state.publishedHead)
        state.status = "Опубликованных настроек ещё нет. Показаны безопасные значения.";
    else
        state.status = "Загружена опубликованная версия " + std::to_string(state.publishedHead->revision) + ".";
}

// Editor content, heads and drafts are kept. An open draft or unsaved edits select the offline
// text that says the draft can still be edited.
void applySettingsControlLoadFailed(SettingsControlState& state, std::exception_ptr failure) {
    state.loaded = false;
    state.status = settingsControlErrorText(failure, state.localDraftOpen || state.unsavedChanges);
}

// Call it after the editor fields and localDraftOpen have their final values, as it snapshots
// them.
void markSettingsControlStored(SettingsControlState& state) {
    state.stored.reason = state.reason;
    state.stored.validityDays = state.validityDays;
    state.stored.settings = encodeSettingsProfileForTarget(state.editorSettings, state.profile);
    state.stored.localDraft = state.localDraftOpen;
    state.unsavedChanges = false;
}

// With a draft of 90 days open, changing to 30 makes the state unsaved and closes the draft; going
// back to 90 clears the flag and reopens it from stored.localDraft. Settings are compared in
// encoded form, both sides for the same profile.
void applySettingsControlEdit(SettingsControlState& state) {
    const SettingsControlStoredForm& stored = state.stored;
    state.unsavedChanges = state.reason != stored.reason || state.validityDays != stored.validityDays ||
                           encodeSettingsProfileForTarget(state.editorSettings, state.profile) != stored.settings;
    state.localDraftOpen = !state.unsavedChanges && stored.localDraft;
}

void applySettingsEditorChanged(SettingsControlState& state, SettingsProfileDocument settings) {
    state.editorSettings = std::move(settings);
    applySettingsControlEdit(state);
    if (state.unsavedChanges) state.status = "Есть несохранённые изменения.";
}

// Only builds the draft; the state counts as saved after applyLocalSettingsDraftSaved(). The
// reason comes from the argument, not from the state.
LocalSettingsDraft localDraftOfEditor(const SettingsControlState& state, const std::string& reason, Instant now) {
    LocalSettingsDraft draft;
    draft.profile = settingsProfileText(state.profile);
    draft.settings = encodeSettingsProfileForTarget(state.editorSettings, state.profile);
    draft.reason = reason;
    draft.validityDays = state.validityDays;
    // The base head goes first so that a newer published head does not silently become the draft's
    // base. With neither, the draft rests on no head.
    draft.basedOn = state.baseHead ? state.baseHead : state.publishedHead;
    draft.savedAt = now.toUtc();
    return draft;
}

// Only the base head is taken from the saved draft. The baseline is snapshotted from the editor,
// so call this before the editor changes again.
void applyLocalSettingsDraftSaved(SettingsControlState& state, const LocalSettingsDraft& saved) {
    state.baseHead = saved.basedOn;
    state.localDraftOpen = true;
    markSettingsControlStored(state);
    state.status = "Черновик сохранён только на этом компьютере и не опубликован.";
}

std::string requireSettingsReason(const std::string& text, bool allowShort) {
    const std::string reason = trimText(text);
    const std::size_t length = codePointCount(reason);
    // Length is measured after trimming: "  ab " counts 2 and is refused unless short ones are
    // allowed, in which case even an empty reason passes. The upper limit holds either way: 500
    // passes, 501 throws.
    if ((!allowShort && length < 3) || length > kReasonMaxLength) throw ArgumentError("reason");
    return reason;
}

// Rethrows the failure to sort it by type. A null failure, an unrecognised type or a StateError
// about something else falls through to the last return, the only place where draftEditable
// matters.
std::string settingsControlErrorText(std::exception_ptr failure, bool draftEditable) {
    try {
        if (failure) std::rethrow_exception(failure);
    } catch (const ArgumentError&) {
        return "Приложение не смогло подготовить запрос настроек. Обновите NURV; локальные изменения не потеряны.";
    } catch (const std::out_of_range&) {
        return "Приложение не смогло подготовить запрос настроек. Обновите NURV; локальные изменения не потеряны.";
    } catch (const ApiHttpError& error) {
        switch (error.status()) {
            case 401:
                return "Сессия истекла. Переключитесь на свой аккаунт ещё раз или войдите повторно; локальные "
                       "изменения не потеряны.";
            case 403:
                return "Сервер доступен, но у аккаунта нет права изменять глобальные настройки. Нужен "
                       "суперадминистратор.";
            case 404:
                return "Сервер доступен, но этот профиль настроек ещё не включён.";
            case 409:
                return "Сервер доступен, но версия настроек уже изменилась. Обновите вкладку и сверьте черновик.";
            default:
                return "Сервер настроек временно не смог обработать запрос. Повторите загрузку; локальные изменения "
                       "не потеряны.";
        }
    } catch (const FormatError&) {
        return "Сервер доступен, но вернул несовместимые настройки. Изменения не отправлены; обновите NURV или "
               "обратитесь к суперадминистратору.";
    } catch (const TariffValidationError&) {
        return "Сервер доступен, но вернул несовместимые настройки. Изменения не отправлены; обновите NURV или "
               "обратитесь к суперадминистратору.";
    } catch (const Json::exception&) {
        // The JSON library's own out_of_range lands here, as it derives from Json::exception and
        // not from std::out_of_range.
        return "Сервер доступен, но вернул несовместимые настройки. Изменения не отправлены; обновите NURV или "
               "обратитесь к суперадминистратору.";
    } catch (const StateError& error) {
        // An expired session can also arrive without an HTTP status, recognised only by this
        // phrase in the message. If the wording changes where it is thrown, the user is told the
        // server is unavailable instead.
        if (std::string(error.what()).find("Сессия истекла") != std::string::npos)
            return "Сессия истекла. Переключитесь на свой аккаунт ещё раз или войдите повторно; локальные изменения "
                   "не потеряны.";
    } catch (...) {
    }
    return draftEditable ? "Сервер недоступен. Черновик можно редактировать и сохранить на этом компьютере; отправка "
                           "появится после восстановления связи."
                         : "Сервер недоступен. База знаний работает без интернета; для отправки настроек нужна связь.";
}

}  // namespace nurv

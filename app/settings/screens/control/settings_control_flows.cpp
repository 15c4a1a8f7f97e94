/*
 * Carries the organisation settings editor through loading, local saving, and creating, approving,
 * publishing, resetting and restoring a version. A flow that needs consent builds a summary of the
 * change, asks through the confirm service, and then hands a step to the busy runner. The flows
 * share one SettingsControlModel, whose update applies a change and announces it only while the
 * panel is shown. Server steps reload the head after success, so the screen follows the server's
 * answer and not the editor's own guess. After an await the panel may be gone or the state
 * changed, which is why shown, busy and profile are checked again.
 */
#include "settings/screens/control/settings_control_flows.h"

#include "core/base/errors.h"
#include "core/base/text.h"
#include "core/database/kept_create.h"
#include "core/errors/person_error_text.h"
#include "navigation/publication/common_settings_document.h"
#include "navigation/publication/local_settings_draft.h"
#include "navigation/publication/settings_draft_create.h"
#include "settings/screens/summaries/settings_change_summaries.h"

#include <chrono>
#include <exception>
#include <utility>

namespace nurv {

namespace {

// The runner's fallback text, used only when an action lets an exception escape. The create,
// approve and publish steps catch their own failures and set a more exact sentence, so this one
// mostly speaks for local saving and resetting.
const char* const kActionFailedText =
    "Не удалось завершить действие. Проверь сохранённые данные и повтори; успех не подтверждён.";

// Capturing text by reference works because update calls the change before it returns. On a
// removed panel the text is dropped.
void setSettingsStatus(const SettingsControlHandle& panel, std::string text) {
    panel->update([&text](SettingsControlState& state) { state.status = std::move(text); });
}

// Compares against the published settings, not the editor's, so the same call describes an editor
// change, a server draft and an old version.
std::string settingsChangeSummary(const SettingsControlState& state, const SettingsProfileDocument& after) {
    return describeSettingsChange(state.profile, state.publishedSettings, after);
}

}  // namespace

SettingsControlModel::SettingsControlModel(SettingsControlServices services, std::optional<std::string> topic)
    : services_(std::move(services)), topic_(std::move(topic)) {}

// The change runs first and the callback second, so the callback sees the finished state. Once
// markRemoved has been called both are skipped, which lets a flow that resumes late call update
// without a check of its own.
void SettingsControlModel::update(const std::function<void(SettingsControlState&)>& change) {
    if (!shown_) return;
    change(state_);
    if (changed) changed();
}

void SettingsControlModel::updateWithoutRedraw(const std::function<void(SettingsControlState&)>& change) {
    if (shown_) change(state_);
}

std::string buildSettingsProfileRequest(const Instant& effectiveAt, const Instant& expiresAt, SettingsProfile profile,
                                        const Json& sections) {
    return buildCanonicalSettingsText(effectiveAt, expiresAt, settingsProfileText(profile), sections);
}

// Wraps an action in the busy flag. The test and the setting of the flag have no await between
// them, so a second click that arrives during the action finds busy set and returns without doing
// anything. The caller gets no sign of such a refusal, nor of a failure: whoever needs the outcome
// has to read it from the state, as the leave guard does.
QCoro::Task<void> runSettingsControlAction(SettingsControlHandle panel, std::function<QCoro::Task<void>()> action) {
    if (panel->state().busy || !panel->shown()) co_return;
    panel->update([](SettingsControlState& state) { state.busy = true; });
    bool failed = false;
    // The exception must not leave this block, because the busy flag is cleared below it. If it
    // escaped, the controls would stay disabled and later actions would be refused.
    try {
        co_await action();
    } catch (...) {
        failed = true;
    }
    if (failed) setSettingsStatus(panel, kActionFailedText);
    panel->update([](SettingsControlState& state) { state.busy = false; });
}

// Fetches the published head, drafts and history for the current profile. A failure from the
// credentials, the request or the reading of the answer ends in the same place,
// applySettingsControlLoadFailed, so callers can await this without a try block. It does not touch
// the busy flag, since it also runs as the tail of steps that are already inside the runner.
QCoro::Task<void> loadSettingsControl(SettingsControlHandle panel) {
    std::exception_ptr failure;
    Json answer;
    try {
        const SettingsControlCredentials credentials = co_await panel->services().credentials();
        // Read after the credentials arrive, so the request names the profile that is selected at
        // that moment.
        const std::string profile = settingsProfileText(panel->state().profile);
        answer = co_await panel->services().client->fetchSettingsControlHead(credentials, profile);
    } catch (...) {
        failure = std::current_exception();
    }
    if (!failure) {
        // The answer is read into a copy first: a refused answer changes nothing.
        SettingsControlState loaded = panel->state();
        try {
            applySettingsControlLoaded(loaded, answer);
        } catch (...) {
            failure = std::current_exception();
        }
        if (!failure) {
            // The whole state is replaced by the copy, so the live busy flag is put aside and
            // written back. The runner that set the flag stays the only one to clear it. The copy
            // was taken after the last await, so edits made while the request was under way are
            // part of it.
            panel->update([&loaded](SettingsControlState& state) {
                const bool busy = state.busy;
                state = std::move(loaded);
                state.busy = busy;
            });
            co_return;
        }
    }
    panel->update([&failure](SettingsControlState& state) { applySettingsControlLoadFailed(state, failure); });
}

QCoro::Task<void> reloadSettingsControl(SettingsControlHandle panel) {
    // The lambda is no coroutine itself: it only calls one that takes the handle by value. The
    // running coroutine therefore owns its handle and does not depend on the lambda's captures.
    // The other steps given to the runner follow the same pattern.
    std::function<QCoro::Task<void>()> load = [panel] { return loadSettingsControl(panel); };
    co_await runSettingsControlAction(panel, std::move(load));
}

QCoro::Task<void> switchSettingsProfile(SettingsControlHandle panel, SettingsProfile profile) {
    // Choosing the profile already shown skips the leave question. The start of the screen relies
    // on this.
    if (profile != panel->state().profile) {
        const bool mayLeave = co_await settingsControlLeaveGuard(panel);
        if (!mayLeave) co_return;
    }
    if (!panel->shown()) co_return;
    // The profile changes before the draft is read, and the draft is opened before the reload. The
    // person thus sees locally kept work even if the server can't be reached.
    panel->update([profile](SettingsControlState& state) { switchSettingsControlProfile(state, profile); });
    const std::optional<LocalSettingsDraft> draft =
        readLocalSettingsDraft(*panel->services().preferences, settingsProfileText(profile));
    if (!panel->shown() || panel->state().profile != profile) co_return;
    if (draft) {
        try {
            // The draft is opened in a copy, so one that throws halfway leaves the shown state as
            // it was, and the flow goes on to the reload.
            SettingsControlState opened = panel->state();
            openLocalSettingsDraft(opened, *draft);
            panel->update([&opened](SettingsControlState& state) { state = std::move(opened); });
        } catch (const std::exception&) {
            // A draft whose settings no longer read is no draft.
        }
    }
    if (panel->state().busy) co_return;
    co_await reloadSettingsControl(panel);
}

// Picks the first profile from the topic: "clients" and "shifts" start with windows, while
// "rental", "loyalty", "help" or no topic start with common. The profile is written into the state
// beforehand so that switchSettingsProfile finds no difference and asks no leave question on
// opening.
QCoro::Task<void> startSettingsControlScreen(SettingsControlHandle panel) {
    const std::optional<std::string>& topic = panel->topic();
    const bool windows = topic && (*topic == "clients" || *topic == "shifts");
    const SettingsProfile profile = windows ? SettingsProfile::windows : SettingsProfile::common;
    if (profile != panel->state().profile)
        panel->update([profile](SettingsControlState& state) { state.profile = profile; });
    co_await switchSettingsProfile(panel, profile);
}

// Checks the reason, writes the draft to the preferences and only then updates the state. If the
// check or the write throws, the state still counts as unsaved, and the exception goes on to the
// runner, which sets the status text.
QCoro::Task<void> saveEditorAsLocalDraft(SettingsControlHandle panel) {
    const SettingsControlState& state = panel->state();
    const std::string reason = requireSettingsReason(state.reason, true);
    const LocalSettingsDraft draft = localDraftOfEditor(state, reason, panel->services().clock->now());
    saveLocalSettingsDraft(*panel->services().preferences, draft);
    panel->update([&draft](SettingsControlState& s) { applyLocalSettingsDraftSaved(s, draft); });
    co_return;
}

QCoro::Task<void> saveLocalSettingsDraftFromEditor(SettingsControlHandle panel) {
    std::function<QCoro::Task<void>()> save = [panel] { return saveEditorAsLocalDraft(panel); };
    co_await runSettingsControlAction(panel, std::move(save));
}

// The check for unsaved changes comes first, so a panel without any lets the person leave even
// while busy. With changes, a missing leave dialog means staying.
QCoro::Task<bool> settingsControlLeaveGuard(SettingsControlHandle panel) {
    if (!panel->state().unsavedChanges) co_return true;
    if (panel->state().busy || !panel->shown() || !panel->services().leaveDialog) co_return false;
    const bool save = co_await panel->services().leaveDialog();
    if (!save || !panel->shown()) co_return false;
    co_await saveLocalSettingsDraftFromEditor(panel);
    // Saving goes through the runner, which swallows failures, so the state is the only witness:
    // if the changes are still unsaved the answer is false and the person stays.
    co_return panel->shown() && !panel->state().unsavedChanges;
}

QCoro::Task<bool> confirmSettingsOperation(SettingsControlHandle panel, std::string title, std::string body,
                                           std::string confirmLabel) {
    if (!panel->shown() || !panel->services().confirm) co_return false;
    const bool confirmed =
        co_await panel->services().confirm(std::move(title), std::move(body), std::move(confirmLabel));
    // A confirmation given after the panel was removed counts as a refusal, so no step starts for
    // a screen that is gone.
    co_return confirmed && panel->shown();
}

namespace {

// Sends the editor's settings as a draft for the server. All values are copied out of the live
// state before the first await, so the request stays consistent even if the state is replaced
// meanwhile. Failures are thrown to createSettingsDraftStep.
QCoro::Task<void> sendSettingsDraft(SettingsControlHandle panel, std::string reason) {
    const SettingsControlState& state = panel->state();
    const SettingsProfile profile = state.profile;
    const Json settings = encodeSettingsProfileForTarget(state.editorSettings, profile);
    const Json expectedHead = settingsControlHeadToJson(state.publishedHead);
    const int validityDays = state.validityDays;
    SettingsDraftAsk draft;
    draft.profile = settingsProfileText(profile);
    draft.asked = Json{
        {"settings", settings}, {"validity_days", validityDays}, {"reason", reason}, {"expected_head", expectedHead}};
    draft.at = panel->services().clock->now().toUtc();
    // Captures copies, since the body is built later from the time and operation id handed to it.
    // The version takes effect 300 seconds after firstAt. With 90 validity days it expires 90 *
    // 86400 = 7776000 seconds after that, so the lead time does not shorten the period.
    draft.body = [=](Instant firstAt, const std::string& operationId) {
        const Instant effectiveAt = firstAt + std::chrono::seconds(300);
        const Instant expiresAt = effectiveAt + std::chrono::seconds(static_cast<std::int64_t>(validityDays) * 86400);
        return Json::object(
            {{"canonical_settings", buildSettingsProfileRequest(effectiveAt, expiresAt, profile, settings)},
             {"expected_head", expectedHead},
             {"operation_id", operationId},
             {"profile", settingsProfileText(profile)},
             {"reason", reason},
             {"rollback_target_revision", nullptr}});
    };
    const SettingsControlCredentials credentials = co_await panel->services().credentials();
    co_await createKeptSettingsDraft(panel->services().client, panel->services().database, credentials,
                                     std::move(draft));
    // Reached only when the creation has not thrown. After a failure the local draft stays in the
    // preferences and the work can be sent again.
    clearLocalSettingsDraft(*panel->services().preferences, settingsProfileText(profile));
}

// What a failed step tells: a server's refusal in the server's own words,
// a lost connection or another failure as the step's own sentence.
std::string settingsStepFailureText(const std::exception_ptr& failure, const std::string& otherwise) {
    // Rethrows the stored exception to sort it by type. The pointer must not be null, which the
    // callers ensure by testing it first.
    try {
        std::rethrow_exception(failure);
    } catch (const UnconfirmedCreateError&) {
        return kSettingsDraftUnconfirmedText;
    } catch (const ApiHttpError& refused) {
        return personApiErrorText(refused);
    } catch (...) {
        return otherwise;
    }
}

QCoro::Task<void> createSettingsDraftStep(SettingsControlHandle panel, std::string reason) {
    std::exception_ptr failure;
    try {
        co_await sendSettingsDraft(panel, std::move(reason));
    } catch (...) {
        failure = std::current_exception();
    }
    if (failure) {
        setSettingsStatus(panel, settingsStepFailureText(failure,
                                                         "Не удалось отправить черновик. Данные сохранены на экране; "
                                                         "проверьте связь и обновите список."));
        co_return;
    }
    // The editor is marked as stored before the reload, so the sent changes no longer count as
    // unsaved when the new head arrives. The status is also set first, so one set by the reload
    // replaces it.
    panel->update([](SettingsControlState& state) {
        state.localDraftOpen = false;
        markSettingsControlStored(state);
        state.status = "Черновик создан. Проверьте его и опубликуйте, когда всё верно.";
    });
    co_await loadSettingsControl(panel);
}

QCoro::Task<void> approveSettingsDraftStep(SettingsControlHandle panel, SettingsControlDraft draft) {
    std::exception_ptr failure;
    try {
        const SettingsControlCredentials credentials = co_await panel->services().credentials();
        // The request hash goes with the id, so the approval names the content the person was
        // shown and not just the draft. Publishing does the same.
        co_await panel->services().client->reviewSettingsControlDraft(credentials, draft.id, draft.requestSha256);
    } catch (...) {
        failure = std::current_exception();
    }
    if (failure) {
        setSettingsStatus(panel, settingsStepFailureText(failure, "Не удалось одобрить. Обновите список и повторите."));
        co_return;
    }
    co_await loadSettingsControl(panel);
}

QCoro::Task<void> publishSettingsDraftStep(SettingsControlHandle panel, SettingsControlDraft draft) {
    std::exception_ptr failure;
    try {
        const SettingsControlCredentials credentials = co_await panel->services().credentials();
        co_await panel->services().client->publishSettingsControlDraft(credentials, draft.id, draft.requestSha256,
                                                                       newSettingsOperationId());
    } catch (...) {
        failure = std::current_exception();
    }
    if (failure) {
        setSettingsStatus(panel,
                          settingsStepFailureText(failure, "Публикация не выполнена. Обновите список и повторите."));
        co_return;
    }
    co_await loadSettingsControl(panel);
    // Set after the reload, so that the reload's own status does not cover the message. It holds
    // even if that reload failed, because the publication itself had succeeded.
    setSettingsStatus(panel, "Новая версия опубликована и подписана сервером.");
}

// Works without the server: it copies the last published settings known to the state back into the
// editor. The stored draft is deleted first, so if that throws, the editor still shows the
// changes.
QCoro::Task<void> resetSettingsStep(SettingsControlHandle panel) {
    clearLocalSettingsDraft(*panel->services().preferences, settingsProfileText(panel->state().profile));
    panel->update([](SettingsControlState& state) {
        state.editorSettings = state.publishedSettings;
        state.reason.clear();
        state.validityDays = 90;
        // The editor now rests on the published head, so the outdated-draft check in
        // createSettingsDraftFlow passes. With published revision 12 the status names version 12;
        // with no head it speaks of the safe values.
        state.baseHead = state.publishedHead;
        state.localDraftOpen = false;
        markSettingsControlStored(state);
        state.status = state.publishedHead
                           ? "Показана опубликованная версия " + std::to_string(state.publishedHead->revision) + "."
                           : std::string("Показаны безопасные значения.");
    });
    co_return;
}

}  // namespace

// Checks in order the reason, the connection and the draft's base, and each refusal sets a status
// instead of opening the dialog. The button's state covers only part of this, so the checks are
// needed here as well.
QCoro::Task<void> createSettingsDraftFlow(SettingsControlHandle panel) {
    std::string reason;
    try {
        reason = requireSettingsReason(panel->state().reason, false);
    } catch (const ArgumentError&) {
        setSettingsStatus(panel, "Опишите изменение минимум тремя символами.");
        co_return;
    }
    const SettingsControlState& state = panel->state();
    if (!state.loaded) {
        setSettingsStatus(panel, "Для отправки на проверку нужна связь с сервером.");
        co_return;
    }
    // Without a recorded base the published head stands in for it and is compared with itself. A
    // local draft based on revision 7 is refused once revision 8 is published, because it would be
    // sent against a head its author had not seen.
    const std::optional<SettingsControlHead> base = state.baseHead ? state.baseHead : state.publishedHead;
    if (state.localDraftOpen && !sameSettingsControlHead(base, state.publishedHead)) {
        setSettingsStatus(panel, "Сначала вернитесь к опубликованной версии и повторите нужные изменения.");
        co_return;
    }
    std::string body =
        "Изменения пока не вступят в силу. После создания вы сможете сами проверить черновик и опубликовать его.\n\n" +
        settingsChangeSummary(state, state.editorSettings);
    const bool confirmed =
        co_await confirmSettingsOperation(panel, "Создать черновик настроек?", std::move(body), "Создать черновик");
    if (!confirmed) co_return;
    std::function<QCoro::Task<void>()> step = [panel, reason] { return createSettingsDraftStep(panel, reason); };
    co_await runSettingsControlAction(panel, std::move(step));
}

QCoro::Task<void> approveSettingsDraftFlow(SettingsControlHandle panel, SettingsControlDraft draft) {
    // Returns without a message, since the card offers the button under the same two conditions.
    // The draft is held by value because a reload replaces the list it came from.
    if (!panel->services().superAdmin || !draft.canReview) co_return;
    std::string body = "Вы подтверждаете показанные значения и причину «" + draft.reason +
                       "». После этого созданный вами черновик можно будет опубликовать.\n\n" +
                       settingsChangeSummary(panel->state(), draft.settings);
    const bool confirmed =
        co_await confirmSettingsOperation(panel, "Проверить и одобрить настройки?", std::move(body), "Одобрить");
    if (!confirmed) co_return;
    std::function<QCoro::Task<void>()> step = [panel, draft] { return approveSettingsDraftStep(panel, draft); };
    co_await runSettingsControlAction(panel, std::move(step));
}

QCoro::Task<void> publishSettingsDraftFlow(SettingsControlHandle panel, SettingsControlDraft draft) {
    if (!draft.canPublish) co_return;
    std::string body =
        "Сервер подпишет новую версию. Устройства получат её при синхронизации, а без интернета "
        "продолжат работать по последней сохранённой версии.\n\n" +
        settingsChangeSummary(panel->state(), draft.settings);
    const bool confirmed =
        co_await confirmSettingsOperation(panel, "Опубликовать одобренные настройки?", std::move(body), "Опубликовать");
    if (!confirmed) co_return;
    std::function<QCoro::Task<void>()> step = [panel, draft] { return publishSettingsDraftStep(panel, draft); };
    co_await runSettingsControlAction(panel, std::move(step));
}

QCoro::Task<void> resetSettingsToPublishedFlow(SettingsControlHandle panel) {
    const bool confirmed = co_await confirmSettingsOperation(
        panel, "Вернуться к опубликованным настройкам?",
        "Локальный черновик будет удалён. Опубликованная версия на сервере не изменится.", "Вернуться");
    if (!confirmed) co_return;
    std::function<QCoro::Task<void>()> step = [panel] { return resetSettingsStep(panel); };
    co_await runSettingsControlAction(panel, std::move(step));
}

// Turns an old version into a local draft and sends nothing: creation, approval and publication
// remain separate steps. The entry is read completely before the dialog, against the current
// profile, so a document that does not parse ends the flow with the editor unchanged.
QCoro::Task<void> restoreSettingsVersionFlow(SettingsControlHandle panel, Json entry) {
    SettingsProfileDocument restored;
    std::string revision;
    try {
        if (!entry.is_object()) co_return;
        restored = parseCurrentSettingsProfile(
            entry.contains("profile_document") ? entry["profile_document"] : Json(nullptr), panel->state().profile);
        const Json& value = entry.contains("revision") ? entry["revision"] : Json(nullptr);
        // A string is taken as it is and a number is written out, so both "12" and 12 give 12 in
        // the title and the reason.
        revision = value.is_string() ? value.get<std::string>() : value.dump();
    } catch (const std::exception&) {
        co_return;
    }
    std::string body = settingsChangeSummary(panel->state(), restored) +
                       "\n\nБудет подготовлен новый черновик с новым сроком действия. История не удаляется. Для "
                       "применения нужны проверка и публикация. Текущие несохранённые правки формы будут заменены.";
    const bool confirmed = co_await confirmSettingsOperation(panel, "Вернуть значения версии " + revision + "?",
                                                             std::move(body), "Подготовить черновик");
    if (!confirmed) co_return;
    // Restoring version 5 while 8 is published puts the values of 5 in the editor but sets the
    // base to 8. The later creation is therefore not refused as outdated. The validity period
    // stays as chosen in the form.
    panel->update([&restored, &revision](SettingsControlState& state) {
        applySettingsEditorChanged(state, restored);
        state.reason = "Возврат значений опубликованной версии " + revision;
        state.baseHead = state.publishedHead;
    });
    co_await saveLocalSettingsDraftFromEditor(panel);
}

}  // namespace nurv

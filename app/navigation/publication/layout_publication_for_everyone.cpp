/*
 * Publishes one layout to all users: it checks the right to do so, collects a reason and a
 * confirmation, merges the layout into the server's current common settings and runs the draft
 * publication against the head it read. The workspace is marked busy from the confirmation until
 * the end, which keeps a second publication out. The prepared settings and their head live in
 * members, so that the failure path can store them as a local draft after the publishing coroutine
 * has thrown. A global reset takes the same route with the factory layout and a fixed reason.
 */
#include "navigation/publication/layout_publication_for_everyone.h"

#include "core/base/errors.h"
#include "core/base/text.h"
#include "core/crypto/identifiers.h"
#include "navigation/layout/layout_target_set.h"
#include "navigation/layout/with_menu_catalog.h"
#include "navigation/publication/common_settings_document.h"
#include "navigation/publication/local_settings_draft.h"
#include "navigation/publication/settings_draft_publication.h"
#include "navigation/workspace/user_workspace_preferences.h"

#include <chrono>
#include <exception>
#include <map>
#include <utility>

namespace nurv {

namespace {
const char* const kCommonProfile = "common";
}  // namespace

// The store, state, actions, client and clock are held by reference and must outlive this object
// and any publication still running.
LayoutPublicationForEveryone::LayoutPublicationForEveryone(UiPreferenceStore& store, WorkspaceState& state,
                                                           WorkspaceLayoutActions& actions,
                                                           SettingsControlClient& client, Clock& clock,
                                                           LayoutPublicationHooks hooks)
    : store_(store), state_(state), actions_(actions), client_(client), clock_(clock), hooks_(std::move(hooks)) {}

bool LayoutPublicationForEveryone::mounted() const {
    // A hook that is not set counts as not mounted, so nothing is published without it.
    return actions_.hooks().isMounted && actions_.hooks().isMounted();
}

bool LayoutPublicationForEveryone::allowed() const {
    return !actions_.layoutBusy() && actions_.hooks().isSuperAdmin && actions_.hooks().isSuperAdmin();
}

QCoro::Task<bool> LayoutPublicationForEveryone::publishCommonLayout(std::optional<std::string> reason,
                                                                    std::optional<UiLayoutProfile> layout) {
    if (!allowed()) co_return false;
    // This is a copy, so the change to activeLayout further down does not alter what is sent.
    UiLayoutProfile published = layout.value_or(state_.activeLayout);
    // With a menu catalogue the menu decides the navigation for everyone.
    if (state_.menuCatalog) published = keepPublishedNavigation(published, state_.publishedCommonLayout);
    if (!reason && hooks_.askLayoutChangeReason) reason = hooks_.askLayoutChangeReason(kLayoutPublicationReasonPrefill);
    // A dismissed dialog and a reason of blanks alone both end here, before any state has changed.
    if (!reason || trimText(*reason).empty()) co_return false;
    const LayoutActionHooks& ui = actions_.hooks();
    const bool confirmed =
        ui.confirmLayoutChange &&
        ui.confirmLayoutChange("Сохранить интерфейс для всех?",
                               "Приложение создаст, проверит и опубликует подписанную общую версию. Она автоматически "
                               "применится у всех пользователей после синхронизации и останется доступна офлайн.",
                               "Опубликовать для всех");
    // The view may have gone away while the dialogs were open, so it is checked again before the
    // state is touched.
    if (!confirmed || !mounted()) co_return false;
    // The screen shows the layout with the menu catalogue applied, while `published` goes to the
    // server without that step.
    actions_.inRebuild([&] {
        actions_.setLayoutBusy(true);
        state_.activeLayout = applyMenuCatalogToLayout(published, state_.menuCatalog);
    });
    // Drops what an earlier run prepared; otherwise a failure before the new settings are built
    // would store the old ones as this run's draft.
    prepared_.reset();
    preparedHead_.reset();
    bool done = false;
    try {
        const std::int64_t revision = co_await publishPrepared(published, trimText(*reason));
        // The revision is already public here, so a cleanup failure is only logged. Let through to
        // the outer handler, it would be reported as a failed publication and stored as a draft.
        try {
            std::map<std::string, std::string> cleared = {{localSettingsDraftKey(kCommonProfile), ""},
                                                          {kPersonalLayoutKey, ""},
                                                          {kPersonalLayoutBaseRevisionKey, ""},
                                                          {kPersonalLayoutBaseFingerprintKey, ""}};
            store_.saveUserViewPreferences(cleared);
        } catch (const std::exception& error) {
            if (hooks_.log)
                hooks_.log(std::string("global layout published but local preference cleanup failed: ") + error.what());
        }
        // Without a mounted view the state and notices are left alone, but the result is still
        // true because the server has the revision.
        if (mounted()) finishPublished(published, revision);
        done = true;
    } catch (const std::exception& error) {
        if (hooks_.log) hooks_.log(std::string("global layout publication failed: ") + error.what());
        // Empty when the failure came before the settings were built, for example with no
        // credentials or no answer from the server; then there is nothing to store.
        if (prepared_) {
            try {
                saveLocalSettingsDraft(
                    store_, LocalSettingsDraft{kCommonProfile, *prepared_, trimText(*reason), kLayoutDraftValidityDays,
                                               preparedHead_, clock_.now()});
            } catch (const std::exception& saveError) {
                if (hooks_.log) hooks_.log(std::string("global layout draft not stored: ") + saveError.what());
            }
        }
        if (mounted()) finishFailed();
    }
    // Reached after success and after a caught failure alike; while the flag stays set, allowed()
    // refuses every further publication.
    actions_.setLayoutBusy(false);
    co_return done;
}

// Takes its arguments by value because the coroutine suspends several times and keeps its own
// copies. Each failure is thrown to publishCommonLayout, which does the logging and the draft.
QCoro::Task<std::int64_t> LayoutPublicationForEveryone::publishPrepared(UiLayoutProfile layout, std::string reason) {
    SettingsControlCredentials credentials;
    if (hooks_.ensureDeviceSession) credentials = co_await hooks_.ensureDeviceSession();
    // A missing session hook leaves the credentials empty and ends here too.
    if (trimText(credentials.deviceId).empty() || trimText(credentials.deviceKey).empty()) {
        throw StateError("Устройство не зарегистрировано для центра правил.");
    }
    const Json answer = co_await client_.fetchSettingsControlHead(credentials, kCommonProfile);
    if (!answer.is_object() || !answer.contains("profile") || answer["profile"] != kCommonProfile) {
        throw FormatError("NURV settings profile mismatch");
    }
    const std::optional<SettingsControlHead> head =
        parseSettingsControlHead(answer.contains("head") ? answer["head"] : Json(nullptr));
    // Building on the server's current document carries its other sections, such as rental
    // tariffs, into the new revision unchanged.
    CommonSettingsDocument current = readCurrentCommonSettings(answer);
    current.layout = withTargetLayout(current.layout, layout);
    // Both members are set before the draft is sent, so a failure from here on leaves the settings
    // and the head they were based on for the local draft.
    prepared_ = encodeCommonSettings(current);
    preparedHead_ = head;

    const Json expectedHead = settingsControlHeadToJson(head);
    SettingsDraftAsk draft;
    draft.profile = kCommonProfile;
    // Holds what was asked for, without times or operation id; those enter only when the body is
    // built.
    draft.asked = Json{{"settings", *prepared_}, {"reason", reason}, {"expected_head", expectedHead}};
    draft.at = clock_.now().toUtc();
    // The lambda captures copies and not `this`, so it does not depend on this coroutine's locals.
    // With firstAt at 12:00:00 the settings take effect at 11:59:00 and expire 365 days after
    // that, inside the 366 days buildCanonicalSettingsText accepts.
    draft.body = [settings = *prepared_, expectedHead, reason](Instant firstAt, const std::string& operationId) {
        const Instant effectiveAt = firstAt - std::chrono::seconds(60);
        const Instant expiresAt = effectiveAt + std::chrono::hours(24 * 365);
        return Json::object(
            {{"canonical_settings", buildCanonicalSettingsText(effectiveAt, expiresAt, kCommonProfile, settings)},
             {"expected_head", expectedHead},
             {"operation_id", operationId},
             {"profile", kCommonProfile},
             {"reason", reason},
             {"rollback_target_revision", nullptr}});
    };
    // With the head at revision 7 the new one is expected to be 8; with no head yet it is 1.
    const std::int64_t expectedRevision = head ? head->revision + 1 : 1;
    const std::int64_t revision = co_await runSettingsDraftPublication(
        &client_, hooks_.database, credentials, std::move(draft), expectedRevision, generateUuidV4());
    co_return revision;
}

void LayoutPublicationForEveryone::finishPublished(const UiLayoutProfile& layout, std::int64_t revision) {
    const LayoutActionHooks& ui = actions_.hooks();
    // The personal layout and its base are dropped so that the common layout takes over.
    // commonLayoutWithMenu has to be computed before activeLayout is copied from it.
    actions_.inRebuild([&] {
        state_.publishedCommonLayout = layout;
        state_.commonLayoutWithMenu = applyMenuCatalogToLayout(layout, state_.menuCatalog);
        state_.commonRevision = revision;
        state_.personalLayout.reset();
        state_.personalBaseRevision.reset();
        state_.personalBaseFingerprint.reset();
        state_.activeLayout = state_.commonLayoutWithMenu;
        state_.layoutAtEditorEntry.reset();
        state_.layoutEditing = false;
        if (ui.setStatusNotice) ui.setStatusNotice(kLayoutPublishedStatusPrefix + std::to_string(revision));
    });
    std::string notice = "Подписанная общая компоновка опубликована. Другие пользователи получат версию " +
                         std::to_string(revision) + " автоматически.";
    if (state_.menuCatalog)
        notice += " Порядок, группы и видимость разделов для всех задаёт «Списки и категории → Меню».";
    if (ui.showTransientNotice) ui.showTransientNotice(notice);
    if (hooks_.refreshCommonSettings) hooks_.refreshCommonSettings();
}

// Only messages change here: the layout being published stays on screen, and the published and
// personal layouts keep their earlier values.
void LayoutPublicationForEveryone::finishFailed() {
    const LayoutActionHooks& ui = actions_.hooks();
    const bool kept = prepared_.has_value();
    actions_.inRebuild([&] {
        if (ui.setStatusNotice) ui.setStatusNotice(kept ? kLayoutDraftKeptStatus : kLayoutServerUnavailableStatus);
    });
    if (ui.showTransientNotice) ui.showTransientNotice(kept ? kLayoutDraftKeptNotice : kLayoutServerUnavailableNotice);
}

QCoro::Task<bool> LayoutPublicationForEveryone::resetWindowsLayout() {
    if (!allowed() || !hooks_.chooseResetScope) co_return false;
    const std::optional<LayoutResetScope> scope = hooks_.chooseResetScope();
    if (!scope || !mounted()) co_return false;
    // The personal choice goes to the workspace actions and sends nothing through this class's
    // client.
    if (*scope == LayoutResetScope::personal) co_return actions_.resetLayoutForMe();
    // The fixed reason skips the reason dialog, but the confirmation is still asked and allowed()
    // is checked again.
    const bool published = co_await publishCommonLayout(std::string(kLayoutFactoryResetReason),
                                                        defaultUiLayoutProfile(NurvLayoutTarget::windows));
    co_return published;
}

}  // namespace nurv

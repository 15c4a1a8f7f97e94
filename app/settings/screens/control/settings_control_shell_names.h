/*
 * Inline wrappers that hand their arguments to one call each and keep no state of their own. They
 * come in three kinds: direct calls on the preference store and on helpers over the editor's
 * state, requests through a SettingsControlClient, and flows that move a shared panel handle
 * onward. The wrappers returning a task are plain functions, not coroutines: they give back the
 * callee's own task, so its result and its exceptions reach whoever awaits it.
 */
#pragma once
// The names under which the shell's settings pages call the settings
// editor's pieces. Each forwards to the one implementation of the editor
// (settings_control_flows.h, settings_control_panel.h, the settings
// control client and state), so the steps, checks and texts stay the same.

#include "navigation/publication/local_settings_draft.h"
#include "settings/screens/control/settings_control_flows.h"
#include "settings/screens/control/settings_control_panel.h"
#include "settings/screens/summaries/settings_change_summaries.h"

#include <map>
#include <string>
#include <vector>

namespace nurv {

using SettingsDraftCard = SettingsControlDraft;

// Per-user preferences of the signed-in user.
inline void loadUserPreferences(UiPreferenceStore& store, const std::vector<std::string>& names) {
    store.loadUserViewPreferences(names);
}
// One transaction; StateError "No active preference account" without a
// signed-in user; true when the same user is still signed in.
inline bool setUserPreferences(UiPreferenceStore& store, const std::map<std::string, std::string>& values) {
    return store.saveUserViewPreferences(values);
}

// The reader is keyed by the profile's text, so the enum is converted here. The result may be
// empty and has to be tested before use.
inline std::optional<LocalSettingsDraft> loadLocalSettingsDraft(UiPreferenceStore& store, SettingsProfile profile) {
    return readLocalSettingsDraft(store, settingsProfileText(profile));
}
// Either head may be absent; how two absent ones compare is left to sameSettingsControlHead.
inline bool settingsHeadsMatch(const std::optional<SettingsControlHead>& a,
                               const std::optional<SettingsControlHead>& b) {
    return sameSettingsControlHead(a, b);
}
// Reads nothing but the reason from the state; the caller decides for each step whether an empty
// one is allowed.
inline std::string requireChangeReason(const SettingsControlState& state, bool allowEmpty) {
    return requireSettingsReason(state.reason, allowEmpty);
}
// The profile comes from the state, not from the JSON, so the entry must belong to the profile the
// state holds at the time of the call.
inline SettingsProfileDocument parseHistoryProfileDocument(const SettingsControlState& state, const Json& value) {
    return parseCurrentSettingsProfile(value, state.profile);
}
// Takes an exception pointer, so a catch block can pass std::current_exception() without knowing
// the type.
inline std::string describeSettingsControlError(std::exception_ptr error, bool localWork) {
    return settingsControlErrorText(std::move(error), localWork);
}
// Start and expiry have the same type, so swapped arguments would still compile: the start goes
// first.
inline std::string buildSettingsDraftDocument(const Instant& effectiveAt, const Instant& expiresAt,
                                              SettingsProfile profile, const Json& settings) {
    return buildSettingsProfileRequest(effectiveAt, expiresAt, profile, settings);
}

// The control requests.
inline QCoro::Task<Json> createSettingsDraftRequest(SettingsControlClient& client,
                                                    SettingsControlCredentials credentials, Json body) {
    // The client is passed by reference and the task does not own it, so it has to outlive the
    // request; the credentials and the body are moved in.
    return client.createSettingsControlDraft(std::move(credentials), std::move(body));
}
inline QCoro::Task<Json> reviewSettingsDraftRequest(SettingsControlClient& client,
                                                    SettingsControlCredentials credentials, std::string draftId,
                                                    std::string requestSha256) {
    // Draft id and hash are both strings, so only their order tells them apart.
    return client.reviewSettingsControlDraft(std::move(credentials), std::move(draftId), std::move(requestSha256));
}
inline QCoro::Task<Json> publishSettingsDraftRequest(SettingsControlClient& client,
                                                     SettingsControlCredentials credentials, std::string draftId,
                                                     std::string requestSha256, std::string operationId) {
    // Three strings in a row: draft id, request hash, operation id. The compiler will not notice a
    // swap.
    return client.publishSettingsControlDraft(std::move(credentials), std::move(draftId), std::move(requestSha256),
                                              std::move(operationId));
}

// The panel's flows.
inline QCoro::Task<void> selectSettingsProfile(SettingsControlHandle panel, SettingsProfile profile) {
    return switchSettingsProfile(std::move(panel), profile);
}
inline QCoro::Task<void> reloadSettingsControlState(SettingsControlHandle panel) {
    return loadSettingsControl(std::move(panel));
}
inline QCoro::Task<bool> confirmLeaveSettingsControl(SettingsControlHandle panel) {
    return settingsControlLeaveGuard(std::move(panel));
}
// The QPointer turns null when its widget is destroyed, and without a context the answer is false,
// the same as staying.
inline QCoro::Task<bool> askSaveBeforeLeaving(QPointer<QWidget> context) {
    return settingsLeaveDialog(std::move(context));
}
inline QCoro::Task<void> createSettingsDraft(SettingsControlHandle panel) {
    return createSettingsDraftFlow(std::move(panel));
}
// The card is taken by value, so the flow works on the draft as it was when the step began, even
// if the panel's list of drafts changes while it waits.
inline QCoro::Task<void> approveSettingsDraft(SettingsControlHandle panel, SettingsDraftCard card) {
    return approveSettingsDraftFlow(std::move(panel), std::move(card));
}
inline QCoro::Task<void> publishApprovedSettingsDraft(SettingsControlHandle panel, SettingsDraftCard card) {
    return publishSettingsDraftFlow(std::move(panel), std::move(card));
}
inline QCoro::Task<void> returnToPublishedSettings(SettingsControlHandle panel) {
    return resetSettingsToPublishedFlow(std::move(panel));
}
// The history entry travels as raw JSON, owned by the flow once it is moved in.
inline QCoro::Task<void> prepareRollbackDraft(SettingsControlHandle panel, Json entry) {
    return restoreSettingsVersionFlow(std::move(panel), std::move(entry));
}

}  // namespace nurv

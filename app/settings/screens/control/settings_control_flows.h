#pragma once
// The organisation settings editor's flows over its state: the busy runner,
// the profile switch with the local draft, the load of the server's head,
// local saving, the leave guard, and the five steps of a change (create,
// approve, publish a draft; return to the published settings; restore an
// earlier version), each confirmed with its plain-Russian summary first.
// Every flow takes the shared panel model by value and touches the state
// only while the panel is shown.

#include "core/base/clock.h"
#include "core/base/json.h"
#include "core/database/ui_preference_store.h"
#include "navigation/publication/settings_control_client.h"
#include "navigation/settings/settings_control_state.h"

#include <QCoroTask>

#include <functional>
#include <memory>
#include <optional>
#include <string>

namespace nurv {

struct SettingsControlServices {
    SettingsControlClient* client = nullptr;
    UiPreferenceStore* preferences = nullptr;
    // Where a draft's ids are kept until the server answers.
    MainDatabase* database = nullptr;
    Clock* clock = nullptr;
    // The device's rule-centre credentials; fails when it is not registered.
    std::function<QCoro::Task<SettingsControlCredentials>()> credentials;
    // The confirmation dialog: true only when its confirm button closed it.
    std::function<QCoro::Task<bool>(std::string title, std::string body, std::string confirmLabel)> confirm;
    // `settingsLeaveDialog`: true on "Сохранить и перейти".
    std::function<QCoro::Task<bool>()> leaveDialog;
    bool superAdmin = false;
};

class SettingsControlModel {
public:
    SettingsControlModel(SettingsControlServices services, std::optional<std::string> topic);

    const SettingsControlState& state() const { return state_; }
    const SettingsControlServices& services() const { return services_; }
    const std::optional<std::string>& topic() const { return topic_; }
    bool shown() const { return shown_; }
    // The panel is gone: no flow changes the state from now on.
    void markRemoved() { shown_ = false; }
    // Called after every change of the state (the panel redraws).
    std::function<void()> changed;

    // Applies the change and tells the panel, only while it is shown.
    void update(const std::function<void(SettingsControlState&)>& change);
    // A change the panel shows already (a field's own text): applied, the
    // panel not told.
    void updateWithoutRedraw(const std::function<void(SettingsControlState&)>& change);

private:
    SettingsControlServices services_;
    std::optional<std::string> topic_;
    SettingsControlState state_;
    bool shown_ = true;
};
using SettingsControlHandle = std::shared_ptr<SettingsControlModel>;

// Transition 3: nothing while busy; busy during the action; an escaped
// failure sets "Не удалось завершить действие. …".
QCoro::Task<void> runSettingsControlAction(SettingsControlHandle panel, std::function<QCoro::Task<void>()> action);
// Credentials, the head of the state's profile, transition 4; any failure
// is transition 5. Never fails.
QCoro::Task<void> loadSettingsControl(SettingsControlHandle panel);
// The load through the busy runner.
QCoro::Task<void> reloadSettingsControl(SettingsControlHandle panel);
// Transition 1 (after the leave guard when the profile changes), the local
// draft opened (2), then the reload.
QCoro::Task<void> switchSettingsProfile(SettingsControlHandle panel, SettingsProfile profile);
// The starting profile of the topic ("clients" and "shifts": windows) is
// loaded; the panel registers the leave guard itself.
QCoro::Task<void> startSettingsControlScreen(SettingsControlHandle panel);
// The editor as the local draft (short reasons allowed), transition 7.
QCoro::Task<void> saveEditorAsLocalDraft(SettingsControlHandle panel);
QCoro::Task<void> saveLocalSettingsDraftFromEditor(SettingsControlHandle panel);
// True without unsaved changes; false while busy; else the leave dialog and,
// on saving, true when nothing is left unsaved.
QCoro::Task<bool> settingsControlLeaveGuard(SettingsControlHandle panel);

// False without a dialog when the panel is gone.
QCoro::Task<bool> confirmSettingsOperation(SettingsControlHandle panel, std::string title, std::string body,
                                           std::string confirmLabel);
QCoro::Task<void> createSettingsDraftFlow(SettingsControlHandle panel);
QCoro::Task<void> approveSettingsDraftFlow(SettingsControlHandle panel, SettingsControlDraft draft);
QCoro::Task<void> publishSettingsDraftFlow(SettingsControlHandle panel, SettingsControlDraft draft);
QCoro::Task<void> resetSettingsToPublishedFlow(SettingsControlHandle panel);
// A history entry {revision, author, published_at, reason, profile_document};
// a malformed document stops it before the dialog.
QCoro::Task<void> restoreSettingsVersionFlow(SettingsControlHandle panel, Json entry);

// The canonical "nurv.settings_profile.v1" text of a draft.
std::string buildSettingsProfileRequest(const Instant& effectiveAt, const Instant& expiresAt, SettingsProfile profile,
                                        const Json& sections);

}  // namespace nurv

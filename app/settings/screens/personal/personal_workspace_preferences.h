#pragma once
// The personal settings page's three per-user workspace preferences: the
// start section, whether the chosen point is remembered, and the compact
// view; their loading with defaults, their saving in one transaction, and
// the question before leaving with unsaved changes.

#include "core/database/ui_preference_store.h"
#include "shell/state/leave_guard_registry.h"

#include <QCoroTask>

#include <functional>
#include <map>
#include <memory>
#include <string>

namespace nurv {

enum class PersonalSettingsMode { workspace, appearance };

struct PersonalSettingsPageState {
    PersonalSettingsMode mode = PersonalSettingsMode::workspace;
    std::string startSection = "home";  // home, clients, rental or repair
    bool rememberPoint = true;
    bool compact = true;
    bool busy = false;
    bool dirty = false;
    std::string status;
};

class PersonalSettingsPage {
public:
    PersonalSettingsPage(UiPreferenceStore& store, PersonalSettingsMode mode);

    const PersonalSettingsPageState& state() const { return state_; }
    UiPreferenceStore& store() { return store_; }
    bool shown() const { return shown_; }
    void markRemoved() { shown_ = false; }
    void update(const std::function<void(PersonalSettingsPageState&)>& change);

    std::function<void()> changed;
    // The application-wide compact density, set at once by an appearance save.
    std::function<void(bool)> applyCompact;
    // "Сохранить изменения перед переходом?": true on "Сохранить и перейти".
    std::function<QCoro::Task<bool>()> leaveDialog;

private:
    UiPreferenceStore& store_;
    PersonalSettingsPageState state_;
    bool shown_ = true;
};
using PersonalSettingsHandle = std::shared_ptr<PersonalSettingsPage>;

// `workspace.start` (home unless clients, rental or repair),
// `workspace.remember_point` and `workspace.compact` (on unless exactly
// "false").
QCoro::Task<void> loadPersonalWorkspacePreferences(PersonalSettingsHandle page);
// The keys of the page's mode in one transaction; the success text of the
// mode (the notices of personal_settings_save.h), or its failure text. The
// compact density follows only a save that went through for the same user.
QCoro::Task<void> savePersonalWorkspacePreferences(PersonalSettingsHandle page);
// True without unsaved changes; false while busy; else the leave dialog and,
// on saving, true when nothing is left unsaved.
QCoro::Task<bool> confirmLeavePersonalPreferences(PersonalSettingsHandle page);

// Writes the per-account keys in one transaction (the state error "No active
// preference account" without an account); true when the same account is
// still active afterwards.
inline bool writeUserPreferences(UiPreferenceStore& store, const std::map<std::string, std::string>& values) {
    return store.saveUserViewPreferences(values);
}

// The same steps under the settings screen's names.
inline QCoro::Task<void> loadPersonalWorkspaceSettings(PersonalSettingsHandle page) {
    return loadPersonalWorkspacePreferences(std::move(page));
}
inline QCoro::Task<void> savePersonalWorkspaceSettings(PersonalSettingsHandle page) {
    return savePersonalWorkspacePreferences(std::move(page));
}
inline QCoro::Task<bool> personalSettingsLeaveGuard(PersonalSettingsHandle page) {
    return confirmLeavePersonalPreferences(std::move(page));
}
// Registers the page's leave guard under the owner, then loads the page.
QCoro::Task<void> startPersonalWorkspaceSettings(PersonalSettingsHandle page, LeaveGuardRegistry* guards,
                                                 const void* owner);

}  // namespace nurv

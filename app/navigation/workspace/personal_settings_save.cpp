#include "navigation/workspace/personal_settings_save.h"

#include "ui/theme/app_theme.h"

#include <QtGlobal>

#include <exception>

namespace nurv {

std::string personalSettingsSavedNotice(PersonalSettingsPanel panel, bool saved) {
    if (!saved) return kPersonalSettingsSaveFailedNotice;
    return panel == PersonalSettingsPanel::appearance ? kAppearanceSavedNotice : kStartAndPointSavedNotice;
}

bool savePersonalSettingsPanel(UiPreferenceStore& store, PersonalSettingsPanel panel,
                               const std::map<std::string, std::string>& values, PersonalSettingsPanelState& state) {
    state.saving = true;
    if (panel == PersonalSettingsPanel::appearance) {
        if (auto compact = values.find("workspace.compact"); compact != values.end())
            workspaceCompactMode().set(compact->second != "false");
    }
    bool saved = false;
    try {
        saved = store.saveUserViewPreferences(values);
    } catch (const std::exception& error) {
        qWarning("settings: personal settings not saved: %s", error.what());
    }
    state.notice = personalSettingsSavedNotice(panel, saved);
    state.saving = false;
    return saved;
}

}  // namespace nurv

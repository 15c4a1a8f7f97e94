/*
 * Chooses the notice after a save; the panel matters only on success, as both share the failure
 * text.
 */
#include "navigation/workspace/personal_settings_save.h"

namespace nurv {

std::string personalSettingsSavedNotice(PersonalSettingsPanel panel, bool saved) {
    if (!saved) return kPersonalSettingsSaveFailedNotice;
    return panel == PersonalSettingsPanel::appearance ? kAppearanceSavedNotice : kStartAndPointSavedNotice;
}

}  // namespace nurv

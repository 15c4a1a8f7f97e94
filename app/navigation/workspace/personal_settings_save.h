#pragma once
// Saving the personal settings panels for the signed-in user on this
// workstation, and the notice each shows afterwards.

#include "core/database/ui_preference_store.h"

#include <map>
#include <string>

namespace nurv {

enum class PersonalSettingsPanel { startAndPoint, appearance };

inline constexpr const char* kStartAndPointSavedNotice =
    "Сохранено для твоего аккаунта на этом ПК. Стартовый раздел и выбор точки применятся при следующем входе.";
inline constexpr const char* kAppearanceSavedNotice = "Внешний вид сохранён для твоего аккаунта на этом ПК.";
inline constexpr const char* kPersonalSettingsSaveFailedNotice =
    "Не удалось сохранить все настройки. Повтори сохранение.";

struct PersonalSettingsPanelState {
    bool saving = false;
    std::string notice;
};

std::string personalSettingsSavedNotice(PersonalSettingsPanel panel, bool saved);

// Saves the panel's per-user values in one write with the saving flag set,
// then sets the notice. The appearance panel's "workspace.compact" takes
// effect at once, before the write.
bool savePersonalSettingsPanel(UiPreferenceStore& store, PersonalSettingsPanel panel,
                               const std::map<std::string, std::string>& values, PersonalSettingsPanelState& state);

}  // namespace nurv

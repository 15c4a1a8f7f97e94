#pragma once
// The notice each personal settings panel shows after its save for the
// signed-in user on this workstation.

#include <string>

namespace nurv {

enum class PersonalSettingsPanel { startAndPoint, appearance };

inline constexpr const char* kStartAndPointSavedNotice =
    "Сохранено для твоего аккаунта на этом ПК. Стартовый раздел и выбор точки применятся при следующем входе.";
inline constexpr const char* kAppearanceSavedNotice = "Внешний вид сохранён для твоего аккаунта на этом ПК.";
inline constexpr const char* kPersonalSettingsSaveFailedNotice =
    "Не удалось сохранить все настройки. Повтори сохранение.";

std::string personalSettingsSavedNotice(PersonalSettingsPanel panel, bool saved);
}  // namespace nurv

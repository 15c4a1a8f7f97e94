#pragma once
// The interface scale and theme read at start-up, and the window background
// colour that follows the light or dark theme.

#include "core/base/value_notifier.h"
#include "core/database/ui_preference_store.h"
#include "core/enums/enums_core.h"
#include "core/startup/window_manager.h"

namespace nurv {

inline constexpr const char* kUiScalePreferenceKey = "app.scale";
inline constexpr const char* kThemePreferenceKey = "app.theme";

// Loads "app.scale" and puts the factor of its nearest label into the
// notifier; any failure gives 1.0, except the refusal of a main database
// of a newer build (MainDatabaseTooNewError), which ends the start.
void loadUiScaleSetting(UiPreferenceStore& store, ValueNotifier<double>& scale);
// Loads "app.theme": "dark" and "true" give dark, "system" gives system,
// anything else light; any failure but that refusal gives light.
void loadThemeSetting(UiPreferenceStore& store, ValueNotifier<AppThemeChoice>& theme);

AppThemeChoice themeChoiceFromText(const std::optional<std::string>& text);
bool isDarkThemeInEffect(AppThemeChoice choice, bool platformIsDark);

// The window background of the light (#F4F7FA) or dark (#0F161D) palette.
ArgbColor windowBackgroundColor(bool dark);
// Sets the native window's background; every failure is swallowed.
void applyWindowBackgroundColor(WindowManager& window, bool dark);

}  // namespace nurv

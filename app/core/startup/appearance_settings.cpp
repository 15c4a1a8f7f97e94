#include "core/startup/appearance_settings.h"

#include "core/database/main_database_open.h"

#include <cmath>

namespace nurv {

void loadUiScaleSetting(UiPreferenceStore& store, ValueNotifier<double>& scale) {
    try {
        store.loadUiPreferenceKeys({kUiScalePreferenceKey});
        const std::optional<std::string> stored = store.value(kUiScalePreferenceKey);
        const std::string label = nearestUiScaleLabel(parseUiScaleLabel(stored ? *stored : std::string("100%")));
        scale.set(parseUiScaleLabel(label));
    } catch (const MainDatabaseTooNewError&) {
        throw;
    } catch (...) {
        scale.set(1.0);
    }
}

AppThemeChoice themeChoiceFromText(const std::optional<std::string>& text) {
    if (!text) return AppThemeChoice::light;
    if (*text == "dark" || *text == "true") return AppThemeChoice::dark;
    if (*text == "system") return AppThemeChoice::system;
    return AppThemeChoice::light;
}

void loadThemeSetting(UiPreferenceStore& store, ValueNotifier<AppThemeChoice>& theme) {
    try {
        store.loadUiPreferenceKeys({kThemePreferenceKey});
        theme.set(themeChoiceFromText(store.value(kThemePreferenceKey)));
    } catch (const MainDatabaseTooNewError&) {
        throw;
    } catch (...) {
        theme.set(AppThemeChoice::light);
    }
}

bool isDarkThemeInEffect(AppThemeChoice choice, bool platformIsDark) {
    return choice == AppThemeChoice::dark || (choice == AppThemeChoice::system && platformIsDark);
}

namespace {

// A channel given as a fraction 0..1, scaled to 0..255, rounded and masked.
int channel(double fraction) { return static_cast<int>(std::lround(fraction * 255.0)) & 0xFF; }

ArgbColor fromRgbHex(unsigned rgb) {
    return ArgbColor{channel(1.0), channel(((rgb >> 16) & 0xFF) / 255.0), channel(((rgb >> 8) & 0xFF) / 255.0),
                     channel((rgb & 0xFF) / 255.0)};
}

}  // namespace

ArgbColor windowBackgroundColor(bool dark) { return dark ? fromRgbHex(0x0F161D) : fromRgbHex(0xF4F7FA); }

void applyWindowBackgroundColor(WindowManager& window, bool dark) {
    try {
        window.setBackgroundColor(windowBackgroundColor(dark));
    } catch (...) {
        // The window keeps its previous colour.
    }
}

}  // namespace nurv

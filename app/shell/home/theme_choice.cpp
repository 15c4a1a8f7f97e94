/*
 * Applies a theme choice to the notifier first and then stores it under two keys, so a failed
 * write costs persistence but not the visible change.
 */
#include "shell/home/theme_choice.h"

#include "core/base/enum_text.h"
#include "ui/theme/app_colors.h"
#include "ui/user_view_preference.h"

#include <exception>

namespace nurv {

bool setThemeChoice(ValueNotifier<AppThemeChoice>& choice, UiPreferenceStore& store, AppThemeChoice value) {
    choice.set(value);
    const std::string name(enumValueName(value));
    try {
        // A throw here also skips the second write, so false may mean neither key was stored.
        store.setUiPreferenceValue("app.theme", name);
        saveUserViewPreference(store, "workspace.theme", name);
        return true;
    } catch (const std::exception&) {
        return false;
    }
}

void toggleThemeFromHome(ValueNotifier<AppThemeChoice>& choice, UiPreferenceStore& store) {
    setThemeChoice(choice, store, appDarkMode().value() ? AppThemeChoice::light : AppThemeChoice::dark);
}

}  // namespace nurv

#pragma once
// Storing the theme choice: application-wide for the next start and per
// user so that it follows the user's sign-in; and the home screen's quick
// light/dark toggle. The root view follows the choice notifier itself.

#include "core/base/value_notifier.h"
#include "core/database/ui_preference_store.h"
#include "core/enums/enums_core.h"

namespace nurv {

// Sets the notifier, then writes "app.theme" and, for a signed-in user,
// "workspace.theme"; false when a write failed (the choice stays in effect).
bool setThemeChoice(ValueNotifier<AppThemeChoice>& choice, UiPreferenceStore& store, AppThemeChoice value);

// Light when the dark colours are in force, else dark; never "system".
void toggleThemeFromHome(ValueNotifier<AppThemeChoice>& choice, UiPreferenceStore& store);

}  // namespace nurv

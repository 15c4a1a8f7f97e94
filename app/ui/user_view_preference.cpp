/*
 * Writes the setting only when the store yields a key, and otherwise returns silently.
 */
#include "ui/user_view_preference.h"

namespace nurv {

void saveUserViewPreference(UiPreferenceStore& store, const std::string& name, const std::string& value) {
    const auto key = store.userViewPreferenceKey(name);
    if (!key) return;
    store.setUiPreferenceValue(*key, value);
}

}  // namespace nurv

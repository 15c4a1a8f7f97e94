#pragma once
// A list screen's own setting (search text, filter, sort) for the signed-in
// user, kept under the user's preference key.

#include "core/database/ui_preference_store.h"

#include <string>

namespace nurv {

// Stores the value under "user.<id>.<name>"; without a bound user nothing is
// stored.
void saveUserViewPreference(UiPreferenceStore& store, const std::string& name, const std::string& value);

}  // namespace nurv

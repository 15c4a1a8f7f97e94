#pragma once
// The local draft of a settings profile ("nurv.pc_settings_local_draft.v1"):
// the edited settings kept in the signed-in user's preferences until they
// can be sent.

#include "core/base/instant.h"
#include "core/base/json.h"
#include "core/database/ui_preference_store.h"
#include "navigation/publication/settings_control_head.h"

#include <optional>
#include <string>

namespace nurv {

inline constexpr const char* kLocalSettingsDraftFormat = "nurv.pc_settings_local_draft.v1";

struct LocalSettingsDraft {
    std::string profile;
    Json settings = Json::object();
    std::string reason;
    int validityDays = 365;
    std::optional<SettingsControlHead> basedOn;
    Instant savedAt;
};

// "nurv.settings.local_draft." + profile + ".v1".
std::string localSettingsDraftKey(const std::string& profile);

// The seven-key document as JSON text.
std::string localSettingsDraftText(const LocalSettingsDraft& draft);

// Stored under the user's preference name in one write; nothing without a
// signed-in user.
void saveLocalSettingsDraft(UiPreferenceStore& store, const LocalSettingsDraft& draft);
// Writes the empty text under the key, which every reader takes as no draft.
void clearLocalSettingsDraft(UiPreferenceStore& store, const std::string& profile);

// The stored text as a draft of the profile, or none unless: 1 to 32768
// characters; an object with exactly the seven keys; the format and the
// profile; a string reason of at most 500 characters after trimming;
// validity days 30, 90, 180 or 365; a saved_at that reads as a time;
// settings the profile's reader takes; based_on null or a valid head.
std::optional<LocalSettingsDraft> parseLocalSettingsDraft(const std::string& text, const std::string& profile);

// Loads the signed-in user's draft of the profile into the store, then reads
// it as above. Never fails: any failure gives none.
std::optional<LocalSettingsDraft> readLocalSettingsDraft(UiPreferenceStore& store, const std::string& profile);

}  // namespace nurv

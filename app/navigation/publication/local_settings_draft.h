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

}  // namespace nurv

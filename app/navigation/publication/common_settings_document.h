#pragma once
// The least of the common settings profile a layout publication needs: its
// sections as the server holds them, with the layout bundle read, and the
// canonical settings text of a draft ("nurv.settings_profile.v1").

#include "core/base/instant.h"
#include "core/base/json.h"
#include "navigation/layout/ui_layout_json.h"

#include <string>

namespace nurv {

inline constexpr const char* kSettingsProfileRequestFormat = "nurv.settings_profile.v1";
inline constexpr std::size_t kSettingsProfileRequestMaxBytes = 262144;

struct CommonSettingsDocument {
    // The sections besides "layout", kept as the server gave them.
    Json otherSections = Json::object();
    UiLayoutBundle layout;
};

// The factory document: no other sections, the factory Windows layout.
CommonSettingsDocument defaultCommonSettingsDocument();

// The heads answer's "current_profile": absent or null gives the default
// document; otherwise an object whose "profile" is "common" and whose
// "settings" is an object (FormatError "Invalid NURV settings profile").
// Sections outside the common set, or a broken "layout", are refused with
// ProductSettingsShapeError.
CommonSettingsDocument readCurrentCommonSettings(const Json& answer);

// The sections of one profile's settings as its document reader takes
// them: an object whose keys are all sections of the profile ("common":
// knowledge_center, layout, rental_tariffs, rule_shadow, ui_preferences;
// "android": android_ui, knowledge_center, layout, rental_tariffs,
// rule_shadow; "windows": windows_workflows) with a layout that reads;
// ProductSettingsShapeError for anything else, an unknown profile included.
CommonSettingsDocument readSettingsProfileSections(const std::string& profile, const Json& settings);

// The sections as a draft carries them; the layout is left out while every
// document of the bundle is untouched.
Json encodeCommonSettings(const CommonSettingsDocument& document);

// The six-key request of a profile as canonical JSON text. Both times must
// be UTC (ArgumentError "NURV settings profile times must be UTC."); expiry
// after the start and at most 366 days later, and a profile and sections
// that readSettingsProfileSections takes, else SettingsDeliveryError
// `incompatible`; a text over 262144 bytes is `oversized`.
std::string buildCanonicalSettingsText(const Instant& effectiveAt, const Instant& expiresAt, const std::string& profile,
                                       const Json& settings);

// UTC ISO-8601 ending in Z; a fraction of exactly three zeros is left out.
std::string settingsTimeText(const Instant& at);

}  // namespace nurv

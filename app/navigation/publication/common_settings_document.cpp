/*
 * Turns the server's common settings answer into a document with the layout bundle read and the
 * other sections held as raw JSON, and turns an edited document back into the canonical text of a
 * request. Reading starts from the factory document and lays the given sections over it, so a
 * missing layout means the factory one; encoding uses the same convention. The text builder runs
 * the same section reader over its input before it writes anything.
 */
#include "navigation/publication/common_settings_document.h"

#include "core/base/errors.h"
#include "core/errors/errors_rules.h"
#include "core/json/canonical_json.h"
#include "navigation/layout/layout_target_set.h"

#include <chrono>
#include <set>

namespace nurv {

namespace {

// The sections each settings profile may carry; none for an unknown profile.
const std::set<std::string>* profileSectionKeys(const std::string& profile) {
    // The sets are static, so the pointers returned below stay valid for the whole run.
    static const std::set<std::string> common = {"knowledge_center", "layout", "rental_tariffs", "rule_shadow",
                                                 "ui_preferences"};
    static const std::set<std::string> android = {"android_ui", "knowledge_center", "layout", "rental_tariffs",
                                                  "rule_shadow"};
    static const std::set<std::string> windows = {"windows_workflows"};
    if (profile == "common") return &common;
    if (profile == "android") return &android;
    if (profile == "windows") return &windows;
    return nullptr;
}

}  // namespace

CommonSettingsDocument defaultCommonSettingsDocument() {
    CommonSettingsDocument document;
    document.layout.profiles.push_back(defaultUiLayoutProfile(NurvLayoutTarget::windows));
    return document;
}

CommonSettingsDocument readCurrentCommonSettings(const Json& answer) {
    // An answer that is not an object counts as having no profile and gives the defaults; only a
    // profile that is present but malformed throws.
    if (!answer.is_object() || !answer.contains("current_profile") || answer["current_profile"].is_null()) {
        return defaultCommonSettingsDocument();
    }
    const Json& current = answer["current_profile"];
    if (!current.is_object() || !current.contains("profile") || current["profile"] != "common" ||
        !current.contains("settings") || !current["settings"].is_object()) {
        throw FormatError("Invalid NURV settings profile");
    }
    return readSettingsProfileSections("common", current["settings"]);
}

CommonSettingsDocument readSettingsProfileSections(const std::string& profile, const Json& settings) {
    const std::set<std::string>* allowed = profileSectionKeys(profile);
    if (allowed == nullptr || !settings.is_object()) throw ProductSettingsShapeError();
    // Starting from the factory document leaves its Windows layout in place when the settings hold
    // no "layout" key.
    CommonSettingsDocument document = defaultCommonSettingsDocument();
    for (const auto& [key, value] : settings.items()) {
        if (!allowed->contains(key)) throw ProductSettingsShapeError();
        if (key == "layout") {
            try {
                document.layout = readUiLayoutBundle(value);
            } catch (const LayoutProfileShapeError&) {
                // Callers such as buildCanonicalSettingsText catch a single shape error, so a
                // layout failure is turned into that type here.
                throw ProductSettingsShapeError();
            }
        } else {
            document.otherSections[key] = value;
        }
    }
    return document;
}

Json encodeCommonSettings(const CommonSettingsDocument& document) {
    Json settings = document.otherSections;
    // One changed profile is enough to write the whole bundle; a bundle without profiles counts as
    // untouched and is left out.
    bool untouched = true;
    for (const UiLayoutProfile& profile : document.layout.profiles)
        untouched = untouched && isUntouchedLayoutProfile(profile);
    if (!untouched) settings["layout"] = uiLayoutBundleToJson(document.layout);
    return settings;
}

std::string settingsTimeText(const Instant& at) {
    std::string text = at.toUtc().toIso8601();
    // Erasing four characters drops ".000" and keeps the Z: "10:00:00.000Z" becomes "10:00:00Z",
    // while "10:00:00.120Z" stays as it is.
    const std::size_t dot = text.find('.');
    if (dot != std::string::npos && text.compare(dot, 5, ".000Z") == 0) text.erase(dot, 4);
    return text;
}

std::string buildCanonicalSettingsText(const Instant& effectiveAt, const Instant& expiresAt, const std::string& profile,
                                       const Json& settings) {
    if (!effectiveAt.isUtc() || !expiresAt.isUtc()) throw ArgumentError("NURV settings profile times must be UTC.");
    // A span of exactly 366 days passes; zero or negative spans are refused.
    const auto span = expiresAt - effectiveAt;
    if (span <= Duration(0) || span > std::chrono::hours(24 * 366) || !settings.is_object()) {
        throw SettingsDeliveryError(SettingsDeliveryRejection::incompatible);
    }
    // The draft carries only what the profile's document reader takes.
    try {
        // Run only for its checks; the text below is built from the settings as given, so no
        // factory layout slips into them.
        static_cast<void>(readSettingsProfileSections(profile, settings));
    } catch (const ProductSettingsShapeError&) {
        throw SettingsDeliveryError(SettingsDeliveryRejection::incompatible);
    }
    const Json request = Json::object({{"effective_at", settingsTimeText(effectiveAt)},
                                       {"expires_at", settingsTimeText(expiresAt)},
                                       {"format", kSettingsProfileRequestFormat},
                                       {"profile", profile},
                                       {"schema_version", 1},
                                       {"settings", settings}});
    std::string text = canonicalJsonText(request, CanonicalJsonRules::signedDocument);
    // The limit counts bytes of the encoded text, not characters, and exactly 262144 still passes.
    if (text.size() > kSettingsProfileRequestMaxBytes)
        throw SettingsDeliveryError(SettingsDeliveryRejection::oversized);
    return text;
}

}  // namespace nurv

/*
 * Converts the settings of a profile between JSON sections and a SettingsProfileDocument.
 * parseSettingsProfileDocument lays the sections it is given over the encoded defaults and hands
 * the result to readSettingsProfileSections, which demands a complete set of sections and checks
 * their shape strictly. The encoder and the reader therefore have to agree: a default section
 * written in a form the reader refuses would make parsing fail wherever the input does not replace
 * it. Windows skips the overlay and must bring its one section itself.
 */
#include "navigation/settings/settings_profile_document.h"

#include "cache/records/projections/tariff_presets.h"
#include "core/errors/errors_rules.h"
#include "navigation/layout/layout_target_set.h"

namespace nurv {

namespace {

// These sets are complete key lists: a section with a key missing or added is refused. A new field
// has to go into the set, the encoder and the reader together, or the encoded defaults no longer
// read back.
const std::set<std::string> kKnowledgeCenterKeys = {"contextual_help", "enabled"};
const std::set<std::string> kRuleShadowKeys = {"enabled", "sampling_percent"};
const std::set<std::string> kUiPreferencesKeys = {"settings_status_visible"};
const std::set<std::string> kAndroidUiKeys = {"compact_status_card", "settings_status_visible"};

// Common shares the windows layout; android gets one for the phone and one for the tablet.
UiLayoutBundle factoryLayouts(SettingsProfile profile) {
    UiLayoutBundle bundle;
    if (profile == SettingsProfile::android) {
        bundle.profiles.push_back(defaultUiLayoutProfile(NurvLayoutTarget::androidPhone));
        bundle.profiles.push_back(defaultUiLayoutProfile(NurvLayoutTarget::androidTablet));
    } else {
        bundle.profiles.push_back(defaultUiLayoutProfile(NurvLayoutTarget::windows));
    }
    return bundle;
}

const Json& section(const Json& sections, const char* name, const std::set<std::string>& keys) {
    const Json& value = sections.at(name);
    requireExactSections(value, keys);
    return value;
}

// Strict on type: 1 or "true" throws instead of being taken as true.
bool flag(const Json& object, const char* name) {
    const Json& value = object.at(name);
    if (!value.is_boolean()) throw ProductSettingsShapeError();
    return value.get<bool>();
}

}  // namespace

// An upper limit, not a required set: parseSettingsProfileDocument refuses names outside it and
// fills in required sections that are absent.
const std::set<std::string>& settingsProfileSections(SettingsProfile profile) {
    static const std::set<std::string> common = {"knowledge_center", "layout", "rental_tariffs", "rule_shadow",
                                                 "ui_preferences"};
    static const std::set<std::string> android = {"android_ui", "knowledge_center", "layout", "rental_tariffs",
                                                  "rule_shadow"};
    static const std::set<std::string> windows = {"windows_workflows"};
    if (profile == SettingsProfile::android) return android;
    if (profile == SettingsProfile::windows) return windows;
    return common;
}

SettingsProfileDocument defaultSettingsProfileDocument(SettingsProfile profile) {
    SettingsProfileDocument document;
    document.compactStatusCard = profile == SettingsProfile::android;
    document.rentalTariffs = defaultRentalTariffCatalog();
    document.layouts = factoryLayouts(profile);
    return document;
}

Json encodeSettingsProfileForTarget(const SettingsProfileDocument& document, SettingsProfile profile) {
    Json out = Json::object();
    if (profile == SettingsProfile::android) {
        out["android_ui"] = Json::object({{"compact_status_card", document.compactStatusCard},
                                          {"settings_status_visible", document.settingsStatusVisible}});
    }
    if (profile != SettingsProfile::windows) {
        out["knowledge_center"] = Json::object(
            {{"contextual_help", document.contextualHelpEnabled}, {"enabled", document.knowledgeCenterEnabled}});
        out["rule_shadow"] = Json::object(
            {{"enabled", document.ruleShadowEnabled}, {"sampling_percent", document.ruleShadowSamplingPercent}});
    }
    if (profile == SettingsProfile::common) {
        out["rental_tariffs"] = encodeTariffCatalogJson(document.rentalTariffs);
        out["ui_preferences"] = Json::object({{"settings_status_visible", document.settingsStatusVisible}});
    }
    // The layout section is left out while all profiles are untouched, and an empty list counts as
    // untouched. The reader starts from the factory layouts when it finds no such section.
    bool untouched = true;
    for (const UiLayoutProfile& layout : document.layouts.profiles)
        untouched = untouched && isUntouchedLayoutProfile(layout);
    if (!untouched) out["layout"] = uiLayoutBundleToJson(document.layouts);
    if (profile == SettingsProfile::windows)
        out["windows_workflows"] = windowsWorkflowSettingsToJson(document.windowsWorkflows);
    return out;
}

void requireExactSections(const Json& object, const std::set<std::string>& keys) {
    if (!object.is_object() || object.size() != keys.size()) throw ProductSettingsShapeError();
    for (const std::string& key : keys)
        if (!object.contains(key)) throw ProductSettingsShapeError();
}

SettingsProfileDocument readSettingsProfileSections(SettingsProfile profile, const Json& sections) {
    if (profile == SettingsProfile::windows) {
        requireExactSections(sections, {"windows_workflows"});
        SettingsProfileDocument document = defaultSettingsProfileDocument(SettingsProfile::windows);
        document.windowsWorkflows = readWindowsWorkflowSettings(sections.at("windows_workflows"));
        return document;
    }
    if (!sections.is_object()) throw ProductSettingsShapeError();
    const bool common = profile == SettingsProfile::common;
    // Optional sections join the required set when present, so one exact comparison covers both
    // kinds. For common with a layout the set has four names; an additional android_ui makes the
    // object five and throws.
    std::set<std::string> required = {"knowledge_center", "rule_shadow", common ? "ui_preferences" : "android_ui"};
    if (sections.contains("rental_tariffs")) required.insert("rental_tariffs");
    if (sections.contains("layout")) required.insert("layout");
    requireExactSections(sections, required);

    SettingsProfileDocument document = defaultSettingsProfileDocument(profile);
    const Json& knowledge = section(sections, "knowledge_center", kKnowledgeCenterKeys);
    document.knowledgeCenterEnabled = flag(knowledge, "enabled");
    document.contextualHelpEnabled = flag(knowledge, "contextual_help");
    const Json& shadow = section(sections, "rule_shadow", kRuleShadowKeys);
    document.ruleShadowEnabled = flag(shadow, "enabled");
    const Json& percent = shadow.at("sampling_percent");
    // 0 and 100 pass; -1, 101 and 50.0 throw. An unsigned number above the int64 range reads as
    // negative and is refused by the first comparison. The cast to int below relies on this range.
    if (!percent.is_number_integer() || percent.get<std::int64_t>() < 0 || percent.get<std::int64_t>() > 100 ||
        (percent.is_number_unsigned() && percent.get<std::uint64_t>() > 100))
        throw ProductSettingsShapeError();
    document.ruleShadowSamplingPercent = static_cast<int>(percent.get<std::int64_t>());
    // Tariffs are read for common alone. For android a rental_tariffs section passes the key
    // check, but the document keeps the default catalog.
    if (common) {
        document.settingsStatusVisible =
            flag(section(sections, "ui_preferences", kUiPreferencesKeys), "settings_status_visible");
        document.compactStatusCard = false;
        if (sections.contains("rental_tariffs"))
            document.rentalTariffs = parseTariffCatalogJson(sections.at("rental_tariffs"));
    } else {
        const Json& android = section(sections, "android_ui", kAndroidUiKeys);
        document.settingsStatusVisible = flag(android, "settings_status_visible");
        document.compactStatusCard = flag(android, "compact_status_card");
    }
    // The section replaces the factory bundle as a whole; the two are not merged.
    if (sections.contains("layout")) document.layouts = readUiLayoutBundle(sections.at("layout"));
    document.windowsWorkflows = WindowsWorkflowSettings{};
    return document;
}

SettingsProfileDocument parseSettingsProfileDocument(SettingsProfile profile, const Json& settings) {
    if (profile == SettingsProfile::windows) return readSettingsProfileSections(profile, settings);
    if (!settings.is_object()) throw ProductSettingsShapeError();
    const std::set<std::string>& admitted = settingsProfileSections(profile);
    for (const auto& [key, value] : settings.items())
        if (!admitted.contains(key)) throw ProductSettingsShapeError();
    Json effective = encodeSettingsProfileForTarget(defaultSettingsProfileDocument(profile), profile);
    // Replaces whole sections and does not merge their fields. A knowledge_center holding just
    // "enabled" discards the default "contextual_help" and then fails the exact key check; an
    // empty settings object leaves the defaults in place.
    for (const auto& [key, value] : settings.items()) effective[key] = value;
    return readSettingsProfileSections(profile, effective);
}

}  // namespace nurv

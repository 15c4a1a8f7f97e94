/*
 * Stores settings that could not be published as one JSON text per profile in the user's view
 * preferences, and reads them back. Writer and parser share a fixed set of seven keys, so a change
 * to one needs the same change in the other. Reading is strict and quiet: a text that breaks a
 * rule, or an exception on the way, gives no draft instead of an error.
 */
#include "navigation/publication/local_settings_draft.h"

#include "core/base/text.h"
#include "navigation/publication/common_settings_document.h"

#include <QString>

#include <algorithm>
#include <array>
#include <exception>
#include <map>

namespace nurv {

// The profile is part of the key, so drafts of different profiles do not overwrite each other:
// "common" gives "nurv.settings.local_draft.common.v1".
std::string localSettingsDraftKey(const std::string& profile) { return "nurv.settings.local_draft." + profile + ".v1"; }

std::string localSettingsDraftText(const LocalSettingsDraft& draft) {
    const Json document = Json::object({{"based_on", settingsControlHeadToJson(draft.basedOn)},
                                        {"format", kLocalSettingsDraftFormat},
                                        {"profile", draft.profile},
                                        {"reason", trimText(draft.reason)},
                                        {"saved_at", draft.savedAt.toUtc().toIso8601()},
                                        {"settings", draft.settings},
                                        {"validity_days", draft.validityDays}});
    return document.dump();
}

void saveLocalSettingsDraft(UiPreferenceStore& store, const LocalSettingsDraft& draft) {
    // Drafts belong to a user, so without a bound one nothing is written and no error is raised.
    if (!store.boundUser()) return;
    store.saveUserViewPreferences({{localSettingsDraftKey(draft.profile), localSettingsDraftText(draft)}});
}

void clearLocalSettingsDraft(UiPreferenceStore& store, const std::string& profile) {
    if (!store.boundUser()) return;
    store.saveUserViewPreferences({{localSettingsDraftKey(profile), ""}});
}

namespace {

// Counted in UTF-16 units, as QString does, while the reason limit below counts code points: an
// emoji outside the basic plane is two here and one there.
constexpr int kLocalDraftMaxCharacters = 32768;
constexpr std::size_t kLocalDraftReasonMaxCharacters = 500;
// The layout publication saves its drafts with 365 days; a value missing from this list would make
// them unreadable.
constexpr std::array<int, 4> kLocalDraftValidityDays = {30, 90, 180, 365};

// The settings of the profile as its own document reader takes them (it
// throws for anything else).
bool settingsReadable(const Json& settings, const std::string& profile) {
    // Returns false only for a non-object; other bad settings throw, and the parser's catch turns
    // that into no draft.
    if (!settings.is_object()) return false;
    if (profile == "common") {
        // The settings are wrapped the way the server's answer holds them, so they pass the same
        // checks; the document read is thrown away.
        readCurrentCommonSettings(Json::object({{"current_profile", {{"profile", profile}, {"settings", settings}}}}));
    } else {
        readSettingsProfileSections(profile, settings);
    }
    return true;
}

}  // namespace

std::optional<LocalSettingsDraft> parseLocalSettingsDraft(const std::string& text, const std::string& profile) {
    const qsizetype length = QString::fromStdString(text).size();
    if (length < 1 || length > kLocalDraftMaxCharacters) return std::nullopt;
    try {
        const std::optional<Json> parsed = tryParseJson(text);
        // Exactly seven entries, together with the key check below, rules out both missing and
        // extra keys.
        if (!parsed || !parsed->is_object() || parsed->size() != 7) return std::nullopt;
        const Json& d = *parsed;
        for (const char* key : {"based_on", "format", "profile", "reason", "saved_at", "settings", "validity_days"}) {
            if (!d.contains(key)) return std::nullopt;
        }
        if (d["format"] != kLocalSettingsDraftFormat || d["profile"] != profile) return std::nullopt;
        if (!d["reason"].is_string()) return std::nullopt;
        const std::string reason = trimText(d["reason"].get<std::string>());
        if (codePointCount(reason) > kLocalDraftReasonMaxCharacters) return std::nullopt;
        if (!d["validity_days"].is_number_integer()) return std::nullopt;
        // Compared as 64-bit before narrowing, so 4294967326 is refused instead of wrapping to 30.
        // The later cast to int only sees one of the four listed values.
        const std::int64_t days = d["validity_days"].get<std::int64_t>();
        if (std::find(kLocalDraftValidityDays.begin(), kLocalDraftValidityDays.end(), days) ==
            kLocalDraftValidityDays.end()) {
            return std::nullopt;
        }
        if (!d["saved_at"].is_string()) return std::nullopt;
        const std::optional<Instant> savedAt = Instant::parseIso8601(d["saved_at"].get<std::string>());
        if (!savedAt || !settingsReadable(d["settings"], profile)) return std::nullopt;
        LocalSettingsDraft draft;
        draft.profile = profile;
        draft.settings = d["settings"];
        draft.reason = reason;
        draft.validityDays = static_cast<int>(days);
        // An exception from the head parser also ends in the catch below, so a draft is never
        // returned without the head it names.
        draft.basedOn = parseSettingsControlHead(d["based_on"]);
        draft.savedAt = savedAt->toUtc();
        return draft;
    } catch (const std::exception&) {
        // A draft that does not read is no draft.
        return std::nullopt;
    }
}

std::optional<LocalSettingsDraft> readLocalSettingsDraft(UiPreferenceStore& store, const std::string& profile) {
    try {
        const std::string name = localSettingsDraftKey(profile);
        // The key is loaded from the store before it is read; a store failure in either call
        // counts as having no draft.
        store.loadUserViewPreferences({name});
        const std::optional<std::string> text = store.readUserViewPreference(name);
        if (!text) return std::nullopt;
        return parseLocalSettingsDraft(*text, profile);
    } catch (const std::exception&) {
        return std::nullopt;
    }
}

}  // namespace nurv

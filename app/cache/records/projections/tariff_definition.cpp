/*
 * Reads, checks and writes rental tariff definitions as JSON. Parsing goes from the exact key set
 * to the value types, then the enum words and the default for site visibility, and ends with
 * validateTariffDefinition, which checks the ranges and the rules between fields. A broken rule
 * raises TariffDefinitionInvalid, so a caller gets either a complete definition or none. Writing
 * uses the same word tables as parsing.
 */
#include "cache/records/projections/tariff_definition.h"

#include "core/base/text.h"

#include <array>
#include <regex>
#include <utility>

namespace nurv {

namespace {

constexpr std::int64_t kMinBaseMinutes = 30;
// 129600 minutes are 90 days of 1440 minutes; the price limit below, 100000000 kopecks, is
// 1,000,000 rubles.
constexpr std::int64_t kMaxDurationMinutes = 129600;
constexpr std::int64_t kMaxPriceKopecks = 100000000;

// Used in both directions, for parsing and for writing. A new audience needs a row here and a
// larger array size; without the row its word is refused on reading and it is written as
// "standard".
const std::array<std::pair<NurvRentalTariffAudience, const char*>, 4> kAudiences = {{
    {NurvRentalTariffAudience::standard, "standard"},
    {NurvRentalTariffAudience::childBike, "child_bike"},
    {NurvRentalTariffAudience::childSeat, "child_seat"},
    {NurvRentalTariffAudience::sup, "sup"},
}};

// Follows the same rule as the audiences; a mode without a row would be written as
// "started_periods".
const std::array<std::pair<NurvRentalTariffBillingMode, const char*>, 3> kBillingModes = {{
    {NurvRentalTariffBillingMode::startedPeriods, "started_periods"},
    {NurvRentalTariffBillingMode::fixedPeriod, "fixed_period"},
    {NurvRentalTariffBillingMode::untilLocalTime, "until_local_time"},
}};

void require(bool condition) {
    if (!condition) throw TariffDefinitionInvalid();
}

bool inRange(std::int64_t value, std::int64_t low, std::int64_t high) { return value >= low && value <= high; }

// The key must already be known to exist, because at() throws the JSON library's own exception for
// a missing one. A number written as 30.0 is a float and is refused, although its value is whole.
std::int64_t integerField(const Json& object, const char* key) {
    const Json& value = object.at(key);
    require(value.is_number_integer());
    return value.get<std::int64_t>();
}

// Length is counted in UTF-16 units, so a Cyrillic letter counts as one although it takes two
// bytes. A title with outer spaces is refused, not trimmed.
bool titleIsValid(const std::string& title) {
    if (trimText(title) != title) return false;
    const std::size_t units = utf16Length(title);
    if (units < 1 || units > 80) return false;
    for (const char c : title) {
        // The cast matters where char is signed: the bytes of Cyrillic letters would be negative
        // there and be taken for control characters.
        if (static_cast<unsigned char>(c) < 32) return false;
    }
    return true;
}

}  // namespace

void requireExactKeys(const Json& object, const std::set<std::string>& keys) {
    // Equal sizes together with the presence of every expected key prove that there are no extra
    // keys, so an unknown field is refused as firmly as a missing one.
    require(object.is_object() && object.size() == keys.size());
    for (const std::string& key : keys) require(object.contains(key));
}

NurvRentalTariffAudience parseTariffAudience(const Json& value) {
    require(value.is_string());
    for (const auto& [audience, wire] : kAudiences) {
        // The comparison is exact, so a word in other letter case or with spaces around it is
        // refused.
        if (value.get_ref<const std::string&>() == wire) return audience;
    }
    throw TariffDefinitionInvalid();
}

NurvRentalTariffBillingMode parseTariffBillingMode(const Json& value) {
    require(value.is_string());
    for (const auto& [mode, wire] : kBillingModes) {
        if (value.get_ref<const std::string&>() == wire) return mode;
    }
    throw TariffDefinitionInvalid();
}

std::string tariffAudienceWireText(NurvRentalTariffAudience audience) {
    for (const auto& [value, wire] : kAudiences) {
        if (value == audience) return wire;
    }
    return "standard";
}

std::string tariffBillingModeWireText(NurvRentalTariffBillingMode mode) {
    for (const auto& [value, wire] : kBillingModes) {
        if (value == mode) return wire;
    }
    return "started_periods";
}

// A title containing "курьер" in any letter case is hidden by default; otherwise a base duration
// of up to one day, 1440 minutes, is shown. This applies only when the document does not state the
// flag itself.
bool defaultShowOnSite(std::int64_t baseDurationMinutes, const std::string& title) {
    if (toLowerText(title).find("курьер") != std::string::npos) return false;
    return inRange(baseDurationMinutes, 1, 1440);
}

void validateTariffDefinition(const TariffDefinition& d) {
    // The id is 1 to 32 characters long and starts with a lowercase Latin letter. The pattern is
    // static, so it is compiled once.
    static const std::regex idPattern("^[a-z][a-z0-9_]{0,31}$");
    require(std::regex_match(d.id, idPattern));
    require(titleIsValid(d.title));
    require(inRange(d.base_duration_minutes, kMinBaseMinutes, kMaxDurationMinutes));
    require(inRange(d.regular_price_kopecks, 0, kMaxPriceKopecks));
    require(inRange(d.club_price_kopecks, 0, kMaxPriceKopecks));
    require(inRange(d.extension_duration_minutes, 0, kMaxDurationMinutes));
    // Together with the line above, this allows 0, which means no extension, or 30 to 129600
    // minutes; 1 to 29 is refused.
    require(!inRange(d.extension_duration_minutes, 1, kMinBaseMinutes - 1));
    require(inRange(d.extension_regular_price_kopecks, 0, kMaxPriceKopecks));
    require(inRange(d.extension_club_price_kopecks, 0, kMaxPriceKopecks));
    // Without an extension there is nothing to charge for, so both of its prices must be zero.
    if (d.extension_duration_minutes == 0) {
        require(d.extension_regular_price_kopecks == 0 && d.extension_club_price_kopecks == 0);
    }
    // Billing by started periods needs an extension length above zero.
    if (d.billing_mode == NurvRentalTariffBillingMode::startedPeriods) require(d.extension_duration_minutes > 0);
    if (d.billing_mode == NurvRentalTariffBillingMode::untilLocalTime) {
        // The finish is counted in minutes from midnight: 1260 is 21:00 and 1439 is 23:59. Other
        // modes must leave it out, so a leftover time cannot stay on a tariff that ignores it.
        require(d.finish_minute_of_day.has_value() && inRange(*d.finish_minute_of_day, 0, 1439));
    } else {
        require(!d.finish_minute_of_day.has_value());
    }
}

TariffDefinition parseTariffDefinition(const Json& value) {
    require(value.is_object());
    std::set<std::string> keys = {"audience",
                                  "base_duration_minutes",
                                  "billing_mode",
                                  "booking_allowed",
                                  "club_price_kopecks",
                                  "enabled",
                                  "extension_club_price_kopecks",
                                  "extension_duration_minutes",
                                  "extension_regular_price_kopecks",
                                  "finish_minute_of_day",
                                  "id",
                                  "regular_price_kopecks",
                                  "title"};
    // The one optional key. It joins the expected set only when present, so the exact check below
    // accepts documents with and without it.
    const bool showGiven = value.contains("show_on_site");
    if (showGiven) keys.insert("show_on_site");
    // Has to run before the at() calls below, which rely on every key being there.
    requireExactKeys(value, keys);

    // Types are checked before the values are taken, so a wrong type ends in
    // TariffDefinitionInvalid and not in the JSON library's type error.
    require(value.at("id").is_string() && value.at("title").is_string());
    require(value.at("enabled").is_boolean() && value.at("booking_allowed").is_boolean());
    if (showGiven) require(value.at("show_on_site").is_boolean());
    TariffDefinition d;
    d.id = value.at("id").get<std::string>();
    d.title = value.at("title").get<std::string>();
    d.enabled = value.at("enabled").get<bool>();
    d.booking_allowed = value.at("booking_allowed").get<bool>();
    d.base_duration_minutes = integerField(value, "base_duration_minutes");
    d.regular_price_kopecks = integerField(value, "regular_price_kopecks");
    d.club_price_kopecks = integerField(value, "club_price_kopecks");
    d.extension_duration_minutes = integerField(value, "extension_duration_minutes");
    d.extension_regular_price_kopecks = integerField(value, "extension_regular_price_kopecks");
    d.extension_club_price_kopecks = integerField(value, "extension_club_price_kopecks");
    const Json& finish = value.at("finish_minute_of_day");
    require(finish.is_null() || finish.is_number_integer());
    if (!finish.is_null()) d.finish_minute_of_day = finish.get<std::int64_t>();

    d.audience = parseTariffAudience(value.at("audience"));
    d.billing_mode = parseTariffBillingMode(value.at("billing_mode"));
    // Remembers whether the flag was stated, so that writing the definition back does not turn a
    // computed default into a stored value.
    d.show_on_site_given = showGiven;
    // The default depends on the duration and the title, so both must be read by now.
    d.show_on_site =
        showGiven ? value.at("show_on_site").get<bool>() : defaultShowOnSite(d.base_duration_minutes, d.title);
    // Runs last because its rules compare fields with each other and need the definition filled
    // in.
    validateTariffDefinition(d);
    return d;
}

Json tariffDefinitionToJson(const TariffDefinition& d) {
    Json out = Json::object();
    out["audience"] = tariffAudienceWireText(d.audience);
    out["base_duration_minutes"] = d.base_duration_minutes;
    out["billing_mode"] = tariffBillingModeWireText(d.billing_mode);
    out["booking_allowed"] = d.booking_allowed;
    // Leaving out a flag that was not given keeps the written key set equal to the one that was
    // read.
    if (d.show_on_site_given) out["show_on_site"] = d.show_on_site;
    out["club_price_kopecks"] = d.club_price_kopecks;
    out["enabled"] = d.enabled;
    out["extension_club_price_kopecks"] = d.extension_club_price_kopecks;
    out["extension_duration_minutes"] = d.extension_duration_minutes;
    out["extension_regular_price_kopecks"] = d.extension_regular_price_kopecks;
    // The key is written as null when there is no finish time, because the parser requires it to
    // be present.
    out["finish_minute_of_day"] = d.finish_minute_of_day ? Json(*d.finish_minute_of_day) : Json(nullptr);
    out["id"] = d.id;
    out["regular_price_kopecks"] = d.regular_price_kopecks;
    out["title"] = d.title;
    return out;
}

Json tariffDefinitionToVersionJson(const TariffDefinition& definition) {
    Json out = tariffDefinitionToJson(definition);
    // The version form leaves the site flag out even when it was given, so two definitions that
    // differ only in it produce the same JSON. Erasing an absent key does nothing.
    out.erase("show_on_site");
    return out;
}

}  // namespace nurv

/*
 * Checks a JSON document field by field and throws at the first departure, so a caller gets either
 * a complete result or an exception. The optional readers turn null and blank texts into none, and
 * the required ones wrap them and refuse none. The part readers for card, consent and blacklist
 * also check fields the result does not carry, then hand back a small struct.
 * readClientShadowReadModel reads the parts first and derives the working and shadow views from
 * them last. Exact keys are tested before the fields of an object are fetched, so each at() finds
 * its key.
 */
#include "clients/pilot/client_shadow_documents.h"

#include "core/base/errors.h"
#include "core/base/instant.h"
#include "core/base/text.h"
#include "core/json/contract_readers.h"

#include <QRegularExpression>

#include <algorithm>
#include <array>
#include <cstdint>
#include <set>
#include <string_view>
#include <vector>

namespace nurv {

namespace {

using Keys = std::vector<std::string_view>;

[[noreturn]] void refuseShadowDocument(const std::string& message) { throw FormatError(message); }

// Equal size plus every listed key present leaves no room for an extra one, as long as the list
// itself has no duplicate. With three keys listed, an object of two of them and a foreign one
// passes the size test and fails the lookup.
bool hasExactKeys(const Json& object, const Keys& keys) {
    if (object.size() != keys.size()) return false;
    for (const std::string_view key : keys)
        if (!object.contains(key)) return false;
    return true;
}

// The object at `path` with exactly `keys`.
const Json& objectWithKeys(const Json& value, std::string_view label, const Keys& keys) {
    const Json& object = readShadowJsonObject(value, label);
    if (!hasExactKeys(object, keys)) refuseShadowDocument("shadow read model has unexpected fields");
    return object;
}

// A trimmed text, none for null or an empty text.
std::optional<std::string> shadowOptionalText(const Json& value, const std::string& path, std::size_t limit) {
    if (value.is_null()) return std::nullopt;
    if (!value.is_string()) refuseShadowDocument(path + " must be a string");
    std::string text = trimText(value.get_ref<const std::string&>());
    if (text.empty()) return std::nullopt;
    // The limit counts code points after trimming, so a Cyrillic letter counts once although it
    // takes two UTF-8 bytes, and outer spaces do not count.
    if (codePointCount(text) > limit) refuseShadowDocument(path + " is too long");
    return text;
}

std::string requiredText(const Json& value, const std::string& path, std::size_t limit) {
    std::optional<std::string> text = shadowOptionalText(value, path, limit);
    if (!text) refuseShadowDocument(path + " must not be empty");
    return std::move(*text);
}

std::optional<std::string> shadowOptionalUuid(const Json& value, const std::string& path) {
    // A hyphenated UUID has 36 characters, so a longer text is refused as too long before its form
    // is looked at. Upper-case digits pass, because the text is lower-cased before the check, and
    // the lower-cased form is what callers get.
    const std::optional<std::string> text = shadowOptionalText(value, path, 36);
    if (!text) return std::nullopt;
    std::string lowered = toLowerText(*text);
    if (!isLowercaseUuidText(lowered)) refuseShadowDocument(path + " must be a UUID");
    return lowered;
}

std::string requiredUuid(const Json& value, const std::string& path) {
    std::optional<std::string> uuid = shadowOptionalUuid(value, path);
    if (!uuid) refuseShadowDocument(path + " must not be empty");
    return std::move(*uuid);
}

bool readBoolean(const Json& value, const std::string& path) {
    if (!value.is_boolean()) refuseShadowDocument(path + " must be a boolean");
    return value.get<bool>();
}

std::int64_t readCount(const Json& value, const std::string& path, std::int64_t least) {
    // Non-negative JSON integers may be held as unsigned 64-bit, so the range is tested before the
    // signed conversion: 9223372036854775808 would otherwise turn negative and be misjudged. A
    // number written as 1.0 is not an integer here and is refused.
    const bool integer = value.is_number_integer() &&
                         !(value.is_number_unsigned() && value.get<std::uint64_t>() > std::uint64_t(INT64_MAX));
    // The order matters: a non-integer short-circuits, so get() is not called on a text or null,
    // where it would throw the JSON library's own error. The least value also picks the wording, 1
    // giving positive and 0 non-negative.
    if (!integer || value.get<std::int64_t>() < least)
        refuseShadowDocument(path + (least > 0 ? " must be a positive integer" : " must be a non-negative integer"));
    return value.get<std::int64_t>();
}

template <std::size_t N>
std::optional<std::string> optionalChoice(const Json& value, const std::string& path,
                                          const std::array<std::string_view, N>& choices) {
    const std::optional<std::string> text = shadowOptionalText(value, path, 64);
    if (!text) return std::nullopt;
    std::string lowered = toLowerText(*text);
    if (std::find(choices.begin(), choices.end(), lowered) == choices.end())
        refuseShadowDocument(path + " has an unsupported value");
    return lowered;
}

template <std::size_t N>
std::string requiredChoice(const Json& value, const std::string& path, const std::array<std::string_view, N>& choices) {
    std::optional<std::string> choice = optionalChoice(value, path, choices);
    if (!choice) refuseShadowDocument(path + " must not be empty");
    return std::move(*choice);
}

// Ends in "Z" or in "+HH:MM" / "-HH:MM".
bool hasExplicitZone(std::string_view text) {
    // Only the end of the text is matched: 2024-05-01T10:00:00+03:00 passes, while
    // 2024-05-01T10:00:00 has no sign before its last two pairs of digits and fails, as do +0300
    // and a lower-case z.
    static const QRegularExpression zone(QStringLiteral("(Z|[+-][0-9]{2}:[0-9]{2})$"));
    return zone.match(QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()))).hasMatch();
}

std::optional<Instant> optionalTimestamp(const Json& value, const std::string& path) {
    const std::optional<std::string> text = shadowOptionalText(value, path, 40);
    if (!text) return std::nullopt;
    if (!hasExplicitZone(*text)) refuseShadowDocument(path + " must include an explicit timezone");
    const std::optional<Instant> instant = Instant::parseIso8601(*text);
    if (!instant) refuseShadowDocument(path + " must be ISO-8601");
    return instant->toUtc();
}

Instant requiredTimestamp(const Json& value, const std::string& path) {
    const std::optional<Instant> instant = optionalTimestamp(value, path);
    if (!instant) refuseShadowDocument(path + " must not be empty");
    return *instant;
}

// The readers lower-case the incoming text before they search these tables, so an entry with an
// upper-case letter could not match.
constexpr std::array<std::string_view, 5> kComparisons{"aligned", "legacy_only", "shadow_pending", "shadow_only",
                                                       "diverged"};
constexpr std::array<std::string_view, 5> kCardStatuses{"issued_pending_consent", "consent_recorded", "active_verified",
                                                        "legacy_active_unverified", "revoked"};
constexpr std::array<std::string_view, 3> kEvidenceQualities{"not_recorded", "device_attested_v2", "legacy_unverified"};
constexpr std::array<std::string_view, 3> kConsentStates{"not_observed", "legacy_unverifiable", "shadow_evidenced"};
constexpr std::array<std::string_view, 2> kConfirmationMethods{"customer_device_button", "secondary_display_button"};
constexpr std::array<std::string_view, 2> kBlacklistSources{"v3_event", "legacy_snapshot"};
constexpr std::array<std::string_view, 7> kDriftCodes{"club_card_projection_missing", "club_card_state_mismatch",
                                                      "club_card_consent_missing",    "blacklist_projection_missing",
                                                      "blacklist_state_mismatch",     "blacklist_reason_mismatch",
                                                      "blacklist_expiry_mismatch"};

// Compares exactly, without the trimming and lower-casing of the choice readers: "Shadow" or a
// trailing space is refused in the fixed contract fields.
bool isText(const Json& value, std::string_view expected) {
    return value.is_string() && value.get_ref<const std::string&>() == expected;
}

bool isIntegerOne(const Json& value) { return value.is_number_integer() && value.get<std::int64_t>() == 1; }

struct CardPart {
    bool legacyActive = false;
    std::optional<std::string> status;  // none without a projection
};

CardPart readClubCard(const Json& value) {
    const Json& card = objectWithKeys(value, "club_card", {"legacy_active", "projection", "comparison"});
    CardPart part;
    part.legacyActive = readBoolean(card.at("legacy_active"), "club_card.legacy_active");
    // Checked for its value and then dropped: an unknown comparison refuses the whole document
    // although the model does not carry it.
    requiredChoice(card.at("comparison"), "club_card.comparison", kComparisons);
    const Json& projection = card.at("projection");
    // The key must be there even without a projection, with null as its value; the status then
    // stays none. An existing projection needs a revision of at least 1, while client.revision may
    // be 0.
    if (!projection.is_null()) {
        const Json& shadow =
            objectWithKeys(projection, "club_card.projection",
                           {"status", "evidence_quality", "revision", "current_issue_id", "activation_id"});
        part.status = requiredChoice(shadow.at("status"), "club_card.projection.status", kCardStatuses);
        requiredChoice(shadow.at("evidence_quality"), "club_card.projection.evidence_quality", kEvidenceQualities);
        readCount(shadow.at("revision"), "club_card.projection.revision", 1);
        shadowOptionalUuid(shadow.at("current_issue_id"), "club_card.projection.current_issue_id");
        shadowOptionalUuid(shadow.at("activation_id"), "club_card.projection.activation_id");
    }
    return part;
}

struct ConsentPart {
    std::string state;
    std::optional<std::string> version;
    std::optional<std::string> method;
};

ConsentPart readConsent(const Json& value) {
    const Json& consent = objectWithKeys(
        value, "consent", {"state", "consent_id", "document_id", "version", "confirmation_method", "confirmed_at"});
    ConsentPart part;
    part.state = requiredChoice(consent.at("state"), "consent.state", kConsentStates);
    const bool consentId = shadowOptionalUuid(consent.at("consent_id"), "consent.consent_id").has_value();
    const bool documentId = shadowOptionalText(consent.at("document_id"), "consent.document_id", 160).has_value();
    part.version = shadowOptionalText(consent.at("version"), "consent.version", 120);
    part.method =
        optionalChoice(consent.at("confirmation_method"), "consent.confirmation_method", kConfirmationMethods);
    const bool confirmedAt = optionalTimestamp(consent.at("confirmed_at"), "consent.confirmed_at").has_value();
    // The five evidence fields are tied to the state in both directions. shadow_evidenced with
    // four of them is refused, and so is not_observed with all five; not_observed with only a
    // version passes, since both sides of the comparison are false.
    const bool allFive = consentId && documentId && part.version && part.method && confirmedAt;
    if (allFive != (part.state == "shadow_evidenced")) refuseShadowDocument("consent evidence fields violate state");
    return part;
}

struct BlacklistPart {
    bool legacy = false;
    // Three cases: none, false and true. An engaged false means the projection says not
    // blacklisted, which differs from no projection.
    std::optional<bool> shadow;  // none without a projection
};

BlacklistPart readBlacklist(const Json& value) {
    const Json& blacklist = objectWithKeys(value, "blacklist", {"legacy", "projection", "comparison"});
    BlacklistPart part;
    const Json& legacy =
        objectWithKeys(blacklist.at("legacy"), "blacklist.legacy", {"is_blacklisted", "reason", "updated_at"});
    part.legacy = readBoolean(legacy.at("is_blacklisted"), "blacklist.legacy.is_blacklisted");
    shadowOptionalText(legacy.at("reason"), "blacklist.legacy.reason", 500);
    optionalTimestamp(legacy.at("updated_at"), "blacklist.legacy.updated_at");
    const Json& projection = blacklist.at("projection");
    if (!projection.is_null()) {
        const Json& shadow =
            objectWithKeys(projection, "blacklist.projection",
                           {"is_blacklisted", "reason", "expires_at", "revision", "source", "updated_at"});
        part.shadow = readBoolean(shadow.at("is_blacklisted"), "blacklist.projection.is_blacklisted");
        shadowOptionalText(shadow.at("reason"), "blacklist.projection.reason", 500);
        optionalTimestamp(shadow.at("expires_at"), "blacklist.projection.expires_at");
        readCount(shadow.at("revision"), "blacklist.projection.revision", 1);
        requiredChoice(shadow.at("source"), "blacklist.projection.source", kBlacklistSources);
        requiredTimestamp(shadow.at("updated_at"), "blacklist.projection.updated_at");
    }
    requiredChoice(blacklist.at("comparison"), "blacklist.comparison", kComparisons);
    return part;
}

// Keeps the document's order; the set serves only to find duplicates. An empty array gives an
// empty list.
std::vector<std::string> readDriftCodes(const Json& value) {
    if (!value.is_array()) refuseShadowDocument("drift_codes must be an array");
    std::vector<std::string> codes;
    std::set<std::string> seen;
    for (const Json& item : value) {
        if (!item.is_string()) refuseShadowDocument("drift_codes contains an unsupported value");
        std::string code = toLowerText(trimText(item.get_ref<const std::string&>()));
        if (code.empty()) refuseShadowDocument("drift_codes must not be empty");
        // Compared after trimming and lower-casing, so Blacklist_State_Mismatch followed by
        // blacklist_state_mismatch is a duplicate and refuses the document. A code enters the set
        // only once it is known, because the table search stands first.
        if (std::find(kDriftCodes.begin(), kDriftCodes.end(), code) == kDriftCodes.end() || !seen.insert(code).second)
            refuseShadowDocument("drift_codes contains an unsupported value");
        codes.push_back(std::move(code));
    }
    return codes;
}

}  // namespace

ClientShadowReadBootstrap readClientShadowBootstrap(const Json& value) {
    const Json& bootstrap = readShadowBootstrapObject(value);
    const Keys keys{"format",          "schema_version",       "enabled",           "mode",
                    "projection_mode", "authoritative_source", "read_model_format", "organization_id",
                    "server_time"};
    if (!hasExactKeys(bootstrap, keys)) refuseShadowDocument("Unexpected shadow-read bootstrap fields.");
    // enabled must be the boolean true; a number 1 or the text "true" compares unequal. A server
    // that reports the feature off therefore leads to the same error as a wrong format.
    if (!isText(bootstrap.at("format"), kClientShadowBootstrapFormat) ||
        !isIntegerOne(bootstrap.at("schema_version")) || bootstrap.at("enabled") != Json(true) ||
        !isText(bootstrap.at("mode"), "read_only") || !isText(bootstrap.at("projection_mode"), "shadow") ||
        !isText(bootstrap.at("authoritative_source"), "legacy.clients") ||
        !isText(bootstrap.at("read_model_format"), kClientShadowReadModelFormat)) {
        refuseShadowDocument("Unsupported shadow-read bootstrap.");
    }
    const Json& organization = bootstrap.at("organization_id");
    // A value that is not a text goes on as an empty one, so a single UUID check covers wrong
    // type, blank and bad form with one message.
    const std::string organizationId =
        organization.is_string() ? toLowerText(trimText(organization.get_ref<const std::string&>())) : std::string();
    if (!isLowercaseUuidText(organizationId)) refuseShadowDocument("organization_id must be a UUID.");
    const Json& serverTime = bootstrap.at("server_time");
    // server_time is only validated here: the result is built from the organization id alone.
    const std::string time = serverTime.is_string() ? trimText(serverTime.get_ref<const std::string&>()) : "";
    if (!serverTime.is_string() || time.empty()) refuseShadowDocument("server_time must be ISO-8601.");
    if (!hasExplicitZone(time)) refuseShadowDocument("server_time must include an explicit timezone.");
    if (!Instant::parseIso8601(time)) refuseShadowDocument("server_time must be ISO-8601.");
    return ClientShadowReadBootstrap{organizationId};
}

ClientShadowReadModel readClientShadowReadModel(const Json& value) {
    const Json& document = objectWithKeys(
        value, "client shadow read model",
        {"format", "schema_version", "projection_mode", "authoritative_source", "organization_id",
         "observed_head_cursor", "server_time", "client", "club_card", "consent", "blacklist", "drift_codes"});
    if (!isText(document.at("format"), kClientShadowReadModelFormat) || !isIntegerOne(document.at("schema_version")) ||
        !isText(document.at("projection_mode"), "shadow") ||
        !isText(document.at("authoritative_source"), "legacy.clients")) {
        refuseShadowDocument("unsupported shadow read model contract");
    }
    ClientShadowReadModel model;
    model.organizationId = requiredUuid(document.at("organization_id"), "organization_id");
    // Cursor, server time, name and client revision are checked but not put into the model; a
    // cursor of 0 is valid.
    readCount(document.at("observed_head_cursor"), "observed_head_cursor", 0);
    requiredTimestamp(document.at("server_time"), "server_time");
    const Json& client = objectWithKeys(document.at("client"), "client", {"id", "full_name", "revision"});
    model.clientId = requiredUuid(client.at("id"), "client.id");
    requiredText(client.at("full_name"), "client.full_name", 300);
    readCount(client.at("revision"), "client.revision", 0);

    const CardPart card = readClubCard(document.at("club_card"));
    const ConsentPart consent = readConsent(document.at("consent"));
    const BlacklistPart blacklist = readBlacklist(document.at("blacklist"));
    model.driftCodes = readDriftCodes(document.at("drift_codes"));

    // The flag becomes one of two texts: true gives legacy_active_unverified, false
    // legacy_inactive. The working view takes nothing from the projections.
    model.legacy.cardState = card.legacyActive ? "legacy_active_unverified" : "legacy_inactive";
    // Of the three states only legacy_unverifiable is copied; for not_observed and
    // shadow_evidenced the field keeps its default.
    if (consent.state == "legacy_unverifiable") model.legacy.consentState = consent.state;
    model.legacy.blacklisted = blacklist.legacy;
    // card.status and blacklist.shadow are tested for presence, not content: a blacklist
    // projection that says false still yields a shadow view, with blacklisted set to false and the
    // card state none if the card had no projection. legacy_unverifiable counts as observed too,
    // so it can appear in both views.
    if (card.status || consent.state != "not_observed" || blacklist.shadow) {
        ClientShadowView shadow;
        shadow.cardState = card.status;
        shadow.consentState = consent.state;
        shadow.consentVersion = consent.version;
        shadow.confirmationMethod = consent.method;
        shadow.blacklisted = blacklist.shadow;
        model.shadow = std::move(shadow);
    }
    return model;
}

}  // namespace nurv

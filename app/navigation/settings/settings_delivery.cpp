/*
 * Turns the raw bytes of a signed settings envelope into a VerifiedSettingsDelivery, or throws
 * SettingsDeliveryError with the code of the first check that failed. The bytes are bounded,
 * decoded, compared with their own canonical text and checked field by field, then the document
 * inside is checked and its digest compared; the Ed25519 check comes last and uses the
 * signingInput kept from those steps. The document checks are shared with
 * parseSignedSettingsProfileDocument, which starts from decoded JSON. Input with several faults
 * reports the earliest one, so moving a check changes the code a caller sees.
 */
#include "navigation/settings/settings_delivery.h"

#include "cache/records/projections/inventory_category_catalog.h"
#include "core/base/text.h"
#include "core/crypto/digests.h"
#include "core/errors/errors_rules.h"
#include "rules/canonical/signed_rule_json.h"

#include <array>
#include <cstdio>
#include <set>
#include <utility>
#include <vector>

namespace nurv {

namespace {

constexpr std::int64_t kMaxSafeInteger = 9007199254740991;
constexpr int kMaxSettingsDepth = 8;
// Keys and scalars are counted over the whole settings tree, while the list bound applies to one
// list and the text bound to one string. Three lists of 200 numbers pass the list bound, yet add
// 600 to the scalar count.
constexpr std::size_t kMaxSettingsKeys = 512;
constexpr std::size_t kMaxSettingsListElements = 256;
constexpr std::size_t kMaxSettingsScalars = 4096;
constexpr std::size_t kMaxSettingsTextUnits = 16384;

// Callers rely on noreturn: code after a refusal dereferences optionals without a further test,
// and verifySignedSettingsDelivery ends in a refusal with no return value.
[[noreturn]] void refuse(SettingsDeliveryRejection code) { throw SettingsDeliveryError(code); }

// Listed in the order in which the members stand in the canonical bytes, since isCanonicalEnvelope
// compares piece by piece in this order. A key added out of place would make well-formed envelopes
// fail as nonCanonical.
const std::vector<std::string>& envelopeKeys() {
    static const std::vector<std::string> keys = {
        "approval_sha256", "format",   "key_id",          "previous_envelope_sha256", "profile",      "published_at",
        "revision",        "settings", "settings_sha256", "signature_algorithm",      "signature_hex"};
    return keys;
}

const std::vector<std::string>& documentKeys() {
    static const std::vector<std::string> keys = {"effective_at", "expires_at",     "format",
                                                  "profile",      "schema_version", "settings"};
    return keys;
}

// Equal size plus the presence of each listed key rules out extra keys, provided the list has no
// duplicates. Callers may then use at() on a listed name without it throwing.
bool hasExactKeys(const Json& object, const std::vector<std::string>& keys) {
    if (!object.is_object() || object.size() != keys.size()) return false;
    for (const std::string& key : keys)
        if (!object.contains(key)) return false;
    return true;
}

const std::set<std::string>& admittedSections() {
    static const std::set<std::string> sections = {"android_ui",       "booking_rules",  "catalog_presentation",
                                                   "knowledge_center", "layout",         "rental_tariffs",
                                                   "rule_shadow",      "ui_preferences", "windows_workflows"};
    return sections;
}

// Common takes neither android_ui nor windows_workflows, android neither rental_tariffs nor
// windows_workflows, and windows takes exactly windows_workflows. An empty object passes here for
// common and android; checkSettingsProfileDocument refuses it beforehand.
bool sectionsSuitProfile(const Json& settings, SettingsProfile profile) {
    for (const auto& [key, value] : settings.items()) {
        if (!admittedSections().contains(key)) return false;
        if (profile == SettingsProfile::common && (key == "android_ui" || key == "windows_workflows")) return false;
        if (profile == SettingsProfile::android && (key == "rental_tariffs" || key == "windows_workflows"))
            return false;
    }
    if (profile == SettingsProfile::windows) return settings.size() == 1 && settings.contains("windows_workflows");
    return true;
}

// Matched against whole words between underscores, not substrings: "send_count" is refused for its
// word "send", "sender_count" is accepted.
const std::set<std::string>& forbiddenKeyWords() {
    static const std::set<std::string> words = {
        "activate", "action",     "actions",  "apply",   "callback",  "callbacks", "command", "commands", "database",
        "db",       "delete",     "endpoint", "execute", "handler",   "mutate",    "network", "outbox",   "publish",
        "query",    "repository", "send",     "sql",     "transport", "update",    "url",     "write"};
    return words;
}

bool isSettingsKey(const std::string& key) {
    if (key.empty() || key.size() > 64 || key[0] < 'a' || key[0] > 'z') return false;
    for (char c : key)
        if (!((c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '_')) return false;
    std::size_t start = 0;
    // The bound includes key.size() so that the part after a trailing underscore is visited too;
    // for "a_" that is substr(2, 0), an empty word that matches nothing. With no underscore left,
    // min turns npos into the size and start then moves past the end.
    while (start <= key.size()) {
        const std::size_t end = std::min(key.find('_', start), key.size());
        if (forbiddenKeyWords().contains(key.substr(start, end - start))) return false;
        start = end + 1;
    }
    return true;
}

bool isSafeSettingsText(const std::string& text) {
    // A text has no more UTF-16 units than bytes: only a longer one is
    // counted.
    if (text.size() > kMaxSettingsTextUnits && utf16Length(text) > kMaxSettingsTextUnits) return false;
    // Tab and line feed are the two control characters below 32 let through; a carriage return is
    // refused. The byte is read as unsigned so that UTF-8 bytes from 128 up do not compare as
    // negative numbers below 32.
    for (unsigned char c : text)
        if (c < 32 && c != 9 && c != 10) return false;
    return true;
}

bool isDigits(std::string_view text) {
    for (char c : text)
        if (c < '0' || c > '9') return false;
    return true;
}

// Expects digits already confirmed by isDigits. The longest piece passed has six, so the value
// stays at or below 999999.
int number(std::string_view text) {
    int value = 0;
    for (char c : text) value = value * 10 + (c - '0');
    return value;
}

const std::string& textMember(const Json& object, const char* name) {
    const Json& value = object.at(name);
    if (!value.is_string()) refuse(SettingsDeliveryRejection::integrity);
    return value.get_ref<const std::string&>();
}

Instant canonicalTimeMember(const Json& object, const char* name) {
    const std::optional<Instant> at = parseCanonicalSettingsTime(textMember(object, name));
    if (!at) refuse(SettingsDeliveryRejection::integrity);
    return *at;
}

// Reading an unsigned number above INT64_MAX as int64 would wrap to a negative value, so it yields
// nothing instead. A number written as 1.0 is a float to the decoder and yields nothing too.
std::optional<std::int64_t> integerMember(const Json& value) {
    if (!value.is_number_integer()) return std::nullopt;
    if (value.is_number_unsigned() && value.get<std::uint64_t>() > static_cast<std::uint64_t>(INT64_MAX))
        return std::nullopt;
    return value.get<std::int64_t>();
}

// Whether the bytes are the canonical text of the envelope. An envelope with
// exactly its keys has every member written first (a value that has no
// canonical text refuses the whole envelope, as writing it whole would) and
// then compared in key order; its document's canonical text stays in
// documentText for the document's bound and digest. Any other envelope is
// written whole.
bool isCanonicalEnvelope(const Json& envelope, std::string_view bytes, std::string& documentText) {
    // Wrong keys are not refused here, so that a canonical envelope with other keys is reported by
    // the caller as incompatible rather than nonCanonical.
    if (!hasExactKeys(envelope, envelopeKeys())) return encodeSignedRuleCanonicalJson(envelope) == bytes;
    std::vector<std::string> members;
    members.reserve(envelopeKeys().size());
    for (const std::string& key : envelopeKeys())
        members.push_back(key == "settings" ? std::string() : encodeSignedRuleCanonicalJson(envelope.at(key)));
    documentText = encodeSignedRuleCanonicalJson(envelope.at("settings"));
    std::size_t at = 0;
    // Moves the position on only after a match, so it never passes the end of the bytes and substr
    // cannot throw. Once the bytes run out, a further non-empty piece fails to match.
    const auto take = [&](std::string_view piece) {
        if (bytes.substr(at, piece.size()) != piece) return false;
        at += piece.size();
        return true;
    };
    for (std::size_t i = 0; i < members.size(); ++i) {
        const std::string& key = envelopeKeys()[i];
        if (!take(i == 0 ? "{\"" : ",\"") || !take(key) || !take("\":") ||
            !take(key == "settings" ? documentText : members[i]))
            return false;
    }
    // The second test refuses bytes left over after the closing brace, such as a trailing newline.
    return take("}") && at == bytes.size();
}

// The document's checks without keeping its settings: both the envelope
// check and parseSignedSettingsProfileDocument run them.
std::pair<Instant, Instant> checkSettingsProfileDocument(const Json& document, SettingsProfile expected);

// Steps 4 to 16 of the envelope checks over the decoded object, whose
// settings are moved into the result.
VerifiedSettingsDelivery checkDecodedEnvelope(Json& envelope, std::string_view bytes) {
    std::string documentText;
    // Comes before any field is judged. Extra whitespace, another key order or a duplicated key
    // survive decoding but not the comparison with the rewritten text.
    if (!isCanonicalEnvelope(envelope, bytes, documentText)) refuse(SettingsDeliveryRejection::nonCanonical);
    if (!hasExactKeys(envelope, envelopeKeys())) refuse(SettingsDeliveryRejection::incompatible);
    if (envelope.at("format") != kSettingsDeliveryFormat || envelope.at("signature_algorithm") != "ed25519")
        refuse(SettingsDeliveryRejection::incompatible);
    const Json& profileValue = envelope.at("profile");
    const std::optional<SettingsProfile> profile =
        profileValue.is_string() ? settingsProfileFromText(profileValue.get_ref<const std::string&>()) : std::nullopt;
    if (!profile) refuse(SettingsDeliveryRejection::incompatible);

    const std::optional<std::int64_t> revision = integerMember(envelope.at("revision"));
    if (!revision || *revision < 1) refuse(SettingsDeliveryRejection::integrity);
    const Json& previous = envelope.at("previous_envelope_sha256");
    std::optional<std::string> previousHash;
    // Revision 1 starts the chain and must carry an explicit null; from revision 2 on a digest is
    // required. The hash is checked for form and handed on in previousEnvelopeSha256.
    if (*revision == 1) {
        if (!previous.is_null()) refuse(SettingsDeliveryRejection::integrity);
    } else {
        if (!previous.is_string() || !isDigestText(previous.get_ref<const std::string&>()))
            refuse(SettingsDeliveryRejection::integrity);
        previousHash = previous.get<std::string>();
    }
    const std::string& keyId = textMember(envelope, "key_id");
    const std::string& signatureHex = textMember(envelope, "signature_hex");
    if (!isDigestText(textMember(envelope, "approval_sha256")) ||
        !isDigestText(textMember(envelope, "settings_sha256")) || !isPinnedKeyIdText(keyId) ||
        !isSignatureText(signatureHex)) {
        refuse(SettingsDeliveryRejection::integrity);
    }
    Json& document = envelope.at("settings");
    if (!document.is_object()) refuse(SettingsDeliveryRejection::integrity);
    // Runs before the size bound and the digest, so a document for the wrong profile is reported
    // as incompatible even if it is also too large. Passing the envelope's profile as the expected
    // one forces both to agree.
    const auto [effectiveAt, expiresAt] = checkSettingsProfileDocument(document, *profile);
    if (documentText.size() > kSettingsDocumentMaxBytes) refuse(SettingsDeliveryRejection::oversized);
    // The digest covers the domain, a line feed and the document's canonical text, which
    // isCanonicalEnvelope has filled in because the keys were exact. Hashing that text avoids a
    // second encoding.
    std::string documentInput = std::string(kSettingsProfileDomain) + "\n";
    documentInput += documentText;
    if (!sameTextFixedTime(textMember(envelope, "settings_sha256"), sha256HexOfText(documentInput)))
        refuse(SettingsDeliveryRejection::integrity);
    const Instant publishedAt = canonicalTimeMember(envelope, "published_at");
    if (!(publishedAt < expiresAt)) refuse(SettingsDeliveryRejection::integrity);

    VerifiedSettingsDelivery verified;
    verified.profile = *profile;
    verified.revision = *revision;
    verified.previousEnvelopeSha256 = std::move(previousHash);
    verified.keyId = keyId;
    verified.signatureHex = signatureHex;
    verified.effectiveAt = effectiveAt;
    verified.expiresAt = expiresAt;
    // The bytes are the canonical text, whose last member is "signature_hex":
    // cutting it off gives the canonical text of the envelope without it.
    const std::string tail = ",\"signature_hex\":\"" + signatureHex + "\"}";
    // With S for the signature, bytes ending in "ed25519","signature_hex":"S"} are cut back to
    // "ed25519" and the closing brace is added again. The other branch encodes a copy without the
    // key; it needs the settings still in place, so the move below must stay after it.
    if (bytes.ends_with(tail)) {
        verified.signingInput.reserve(bytes.size() - tail.size() + 1);
        verified.signingInput.append(bytes.substr(0, bytes.size() - tail.size()));
        verified.signingInput += '}';
    } else {
        Json unsignedEnvelope = envelope;
        unsignedEnvelope.erase("signature_hex");
        verified.signingInput = encodeSignedRuleCanonicalJson(unsignedEnvelope);
    }
    std::string envelopeInput = std::string(kSettingsDeliveryDomain) + "\n";
    envelopeInput += bytes;
    verified.envelopeSha256 = sha256HexOfText(envelopeInput);
    // Checked and no longer read: the settings move out of the envelope.
    verified.settings = std::make_shared<const Json>(std::move(document.at("settings")));
    return verified;
}

}  // namespace

std::optional<SettingsProfile> settingsProfileFromText(std::string_view text) {
    if (text == "common") return SettingsProfile::common;
    if (text == "android") return SettingsProfile::android;
    if (text == "windows") return SettingsProfile::windows;
    return std::nullopt;
}

std::string settingsProfileText(SettingsProfile profile) {
    switch (profile) {
        case SettingsProfile::common:
            return "common";
        case SettingsProfile::android:
            return "android";
        case SettingsProfile::windows:
            return "windows";
    }
    return "common";
}

std::optional<Instant> parseCanonicalSettingsTime(std::string_view text) {
    // 2025-03-01T08:00:00Z or 2025-03-01T08:00:00.250000Z
    if (text.size() != 20 && text.size() != 27) return std::nullopt;
    // The length check guarantees these positions. In 20 characters Z stands at index 19; in 27 a
    // point stands there, six digits follow and Z is at 26.
    if (text[4] != '-' || text[7] != '-' || text[10] != 'T' || text[13] != ':' || text[16] != ':' || text.back() != 'Z')
        return std::nullopt;
    const std::array<std::pair<std::size_t, std::size_t>, 6> parts = {
        {{0, 4}, {5, 2}, {8, 2}, {11, 2}, {14, 2}, {17, 2}}};
    for (const auto& [at, length] : parts)
        if (!isDigits(text.substr(at, length))) return std::nullopt;
    CalendarFields fields;
    fields.year = number(text.substr(0, 4));
    fields.month = number(text.substr(5, 2));
    fields.day = number(text.substr(8, 2));
    fields.hour = number(text.substr(11, 2));
    fields.minute = number(text.substr(14, 2));
    fields.second = number(text.substr(17, 2));
    if (text.size() == 27) {
        if (text[19] != '.' || !isDigits(text.substr(20, 6))) return std::nullopt;
        fields.microsecond = number(text.substr(20, 6));
    }
    const std::optional<Instant> at = Instant::fromUtcFields(fields);
    // Writing the instant again and comparing refuses spellings the field checks let through.
    // "2025-03-01T08:00:00.000000Z" has digits in the right places but is written back without its
    // fraction, so it yields nothing.
    if (!at || canonicalSettingsTimeText(*at) != text) return std::nullopt;
    return at;
}

std::string canonicalSettingsTimeText(const Instant& at) {
    const CalendarFields f = at.toUtc().fields();
    char buffer[40];
    // The fraction is dropped at zero and otherwise padded to six digits: 5 microseconds become
    // ".000005". The parser accepts exactly what is written here, so both change together.
    if (f.microsecond == 0) {
        std::snprintf(buffer, sizeof buffer, "%04d-%02d-%02dT%02d:%02d:%02dZ", f.year, f.month, f.day, f.hour, f.minute,
                      f.second);
    } else {
        std::snprintf(buffer, sizeof buffer, "%04d-%02d-%02dT%02d:%02d:%02d.%06dZ", f.year, f.month, f.day, f.hour,
                      f.minute, f.second, f.microsecond);
    }
    return buffer;
}

// Walks the tree with its own stack in place of recursion, so nested input does not use up the
// call stack. The settings object itself is depth 1. The visiting order has no effect on the
// outcome, since each violation refuses with the same code.
void checkSettingsValueIntegrity(const Json& settings) {
    std::vector<std::pair<const Json*, int>> work{{&settings, 1}};
    std::size_t keys = 0;
    std::size_t scalars = 0;
    while (!work.empty()) {
        const auto [value, depth] = work.back();
        work.pop_back();
        // The bound is on nesting: objects and lists go 8 deep, a scalar in
        // the deepest of them sits one below (the body of a published custom
        // section's block: settings, layout, profiles, the document, its
        // custom sections, a section, its blocks, a block).
        const bool container = value->is_object() || value->is_array();
        if (depth > kMaxSettingsDepth + (container ? 0 : 1)) refuse(SettingsDeliveryRejection::integrity);
        if (value->is_object()) {
            keys += value->size();
            if (keys > kMaxSettingsKeys) refuse(SettingsDeliveryRejection::integrity);
            for (const auto& [key, child] : value->items()) {
                if (!isSettingsKey(key)) refuse(SettingsDeliveryRejection::integrity);
                work.emplace_back(&child, depth + 1);
            }
        } else if (value->is_array()) {
            if (value->size() > kMaxSettingsListElements) refuse(SettingsDeliveryRejection::integrity);
            for (const Json& child : *value) work.emplace_back(&child, depth + 1);
        } else if (value->is_null() || value->is_boolean() || value->is_number_integer() || value->is_string()) {
            if (++scalars > kMaxSettingsScalars) refuse(SettingsDeliveryRejection::integrity);
            // Unsigned has to be tested first, since is_number_integer is true for unsigned
            // numbers as well. Read as int64, 18446744073709551615 would turn into -1 and pass the
            // range test below.
            if (value->is_number_unsigned()) {
                if (value->get<std::uint64_t>() > static_cast<std::uint64_t>(kMaxSafeInteger))
                    refuse(SettingsDeliveryRejection::integrity);
            } else if (value->is_number_integer()) {
                const std::int64_t n = value->get<std::int64_t>();
                if (n < -kMaxSafeInteger || n > kMaxSafeInteger) refuse(SettingsDeliveryRejection::integrity);
            } else if (value->is_string() && !isSafeSettingsText(value->get_ref<const std::string&>())) {
                refuse(SettingsDeliveryRejection::integrity);
            }
        } else {
            // Fractional numbers, binary values.
            refuse(SettingsDeliveryRejection::integrity);
        }
    }
}

namespace {

// Mismatches of keys, format, version, profile or sections refuse as incompatible; bad times and
// values refuse as integrity. The two times are returned so that callers need not parse them
// again.
std::pair<Instant, Instant> checkSettingsProfileDocument(const Json& document, SettingsProfile expected) {
    if (!hasExactKeys(document, documentKeys()) || document.at("format") != kSettingsProfileDocumentFormat)
        refuse(SettingsDeliveryRejection::incompatible);
    const Json& schema = document.at("schema_version");
    if (!schema.is_number_integer() || integerMember(schema) != std::optional<std::int64_t>(1))
        refuse(SettingsDeliveryRejection::incompatible);
    const Json& profile = document.at("profile");
    if (!profile.is_string() ||
        settingsProfileFromText(profile.get_ref<const std::string&>()) != std::optional<SettingsProfile>(expected))
        refuse(SettingsDeliveryRejection::incompatible);

    const Instant effectiveAt = canonicalTimeMember(document, "effective_at");
    const Instant expiresAt = canonicalTimeMember(document, "expires_at");
    // Both years have four digits, so the difference fits in 64 bits. Equal times are refused, a
    // span of exactly 31622400000000 microseconds passes and one microsecond more does not.
    const std::int64_t span = expiresAt.microsSinceEpoch() - effectiveAt.microsSinceEpoch();
    if (span <= 0 || span > kSettingsProfileMaxSpanMicros) refuse(SettingsDeliveryRejection::integrity);

    const Json& settings = document.at("settings");
    if (!settings.is_object() || settings.empty() || !sectionsSuitProfile(settings, expected))
        refuse(SettingsDeliveryRejection::incompatible);
    checkSettingsValueIntegrity(settings);
    if (settings.contains("rental_tariffs")) {
        // Parsed for its exceptions alone; the catalog is thrown away. Turning them into integrity
        // here matters for parseSignedSettingsProfileDocument, which has no handler of its own.
        try {
            static_cast<void>(parseTariffCatalogJson(settings.at("rental_tariffs")));
        } catch (const std::exception&) {
            refuse(SettingsDeliveryRejection::integrity);
        }
    }
    return {effectiveAt, expiresAt};
}

}  // namespace

SignedSettingsProfileDocument parseSignedSettingsProfileDocument(const Json& document, SettingsProfile expected) {
    const auto [effectiveAt, expiresAt] = checkSettingsProfileDocument(document, expected);
    return SignedSettingsProfileDocument{effectiveAt, expiresAt, std::make_shared<const Json>(document.at("settings"))};
}

VerifiedSettingsDelivery verifySignedSettingsDelivery(std::string_view envelopeBytes) {
    if (envelopeBytes.size() > kSettingsDeliveryMaxBytes) refuse(SettingsDeliveryRejection::oversized);
    if (!isValidUtf8(envelopeBytes)) refuse(SettingsDeliveryRejection::malformedUtf8);
    Json envelope;
    try {
        envelope = Json::parse(envelopeBytes.begin(), envelopeBytes.end());
    } catch (const Json::parse_error&) {
        refuse(SettingsDeliveryRejection::malformedJson);
    }
    // Valid JSON such as [] or 5 decodes without a parse error and is refused here.
    if (!envelope.is_object()) refuse(SettingsDeliveryRejection::malformedJson);
    // A refusal passes through with its own code. Other standard exceptions, for example from
    // encoding or member access, become integrity, so the caller handles one exception type for
    // them.
    try {
        return checkDecodedEnvelope(envelope, envelopeBytes);
    } catch (const SettingsDeliveryError&) {
        throw;
    } catch (const std::exception&) {
        refuse(SettingsDeliveryRejection::integrity);
    }
}

// Expects the result of verifySignedSettingsDelivery, whose signingInput, keyId and signatureHex
// it reads. The delivery is taken by value and handed back unchanged.
VerifiedSettingsDelivery verifySettingsDeliverySignature(VerifiedSettingsDelivery delivery,
                                                         const PinnedRuleKeyring& keyring) {
    bool verified = false;
    try {
        const std::string message = std::string(kSettingsDeliverySignatureDomain) + "\n" + delivery.signingInput;
        verified = verifyEd25519Signature(keyring, delivery.keyId, message, delivery.signatureHex);
    } catch (const std::exception&) {
        verified = false;
    }
    // An exception during the check counts as a failed signature. Refusing outside the try block
    // keeps the handler above from catching this refusal.
    if (!verified) refuse(SettingsDeliveryRejection::signature);
    return delivery;
}

VerifiedSettingsDelivery verifySettingsDeliveryBytes(std::string_view envelopeBytes, const PinnedRuleKeyring& keyring) {
    return verifySettingsDeliverySignature(verifySignedSettingsDelivery(envelopeBytes), keyring);
}

}  // namespace nurv

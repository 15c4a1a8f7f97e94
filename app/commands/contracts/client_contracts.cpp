/*
 * Validates client, club card, consent and blacklist payloads by contract name, and reads stored
 * profile consent evidence back under equally strict rules. The validator returns nothing: a
 * payload is accepted when no format error is thrown. Two contracts also depend on the list of
 * operation ids passed in, and the card consent depends on a digest from the settings. Evidence
 * reading checks shape, identity, times and time order in that sequence, with a separate message
 * for each, so a failure shows how far the record got.
 */
#include "commands/contracts/client_contracts.h"

#include "commands/fields/contract_field_rules.h"
#include "commands/fields/payload_field_checks.h"
#include "core/base/text.h"
#include "core/json/contract_readers.h"
#include "core/json/contract_timestamps.h"

#include <algorithm>

namespace nurv {

namespace {

// Lives as long as the program because clientContractMember returns a reference to it for an
// absent key.
const Json kClientContractsNull;

// Makes an absent key and an explicit null look the same; code that must tell them apart uses
// findMember.
const Json& clientContractMember(const Json& payload, std::string_view key) {
    const Json* member = findMember(payload, key);
    return member ? *member : kClientContractsNull;
}

// Marked noreturn, so callers can go on to use the value after a failed test without a return of
// their own.
[[noreturn]] void clientContractRefuse(std::string_view key, std::string_view suffix) {
    std::string message(key);
    message += suffix;
    throwContractFormatError(message);
}

std::string clientContractSha256(const Json& payload, std::string_view key) {
    const Json& value = clientContractMember(payload, key);
    if (!value.is_string() || !isLowerHexText(value.get_ref<const std::string&>(), 64))
        clientContractRefuse(key, " must be a lowercase SHA-256 hex digest");
    return value.get<std::string>();
}

bool clientContractContains(const std::vector<std::string>& list, const std::string& value) {
    return std::find(list.begin(), list.end(), value) != list.end();
}

// Comparing JSON with a string literal is simply false for null or a number, so no type test is
// needed first.
bool clientContractIsMethod(const Json& value) {
    return value == "customer_device_button" || value == "secondary_display_button";
}

// ^[a-z][a-z0-9_.-]*$ (document) or ^[A-Za-z0-9_.-]+$ (version).
bool clientContractIsDocumentId(std::string_view text) {
    // The empty test comes first because text[0] is read next.
    if (text.empty() || text[0] < 'a' || text[0] > 'z') return false;
    return std::all_of(text.begin(), text.end(), [](char c) {
        return (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '_' || c == '.' || c == '-';
    });
}
// Looser than the document id: capitals are allowed and the first character may be a digit, so
// "3.1" is a version but no document id.
bool clientContractIsVersion(std::string_view text) {
    return !text.empty() && std::all_of(text.begin(), text.end(), [](char c) {
        return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_' || c == '.' ||
               c == '-';
    });
}

// The prefix ties the token to its challenge: the text must begin with it at position 0. Only
// length and prefix are checked here, not the rest of the token.
bool clientContractTokenValid(const Json& token, const std::string& prefix) {
    if (!token.is_string()) return false;
    const std::string& text = token.get_ref<const std::string&>();
    const std::size_t units = utf16Length(text);
    return units >= 40 && units <= 256 && text.rfind(prefix, 0) == 0;
}

void clientContractBoundedTexts(const Json& payload) {
    requireBoundedOptionalString(payload, "document_number", 500);
    requireBoundedOptionalString(payload, "document_note", 2000);
    requireBoundedOptionalString(payload, "referral_source", 120);
    requireBoundedOptionalString(payload, "comment", 2000);
}

void clientContractCreate(const Json& payload) {
    requireFrozenPayloadKeys(payload, {"client_id", "full_name", "phone_input"},
                             {"document_number", "document_note", "referral_source", "comment"});
    readPayloadUuid(payload, "client_id");
    requireCanonicalPayloadString(payload, "full_name", 2, 255);
    requireCanonicalPayloadString(payload, "phone_input", 5, 40);
    clientContractBoundedTexts(payload);
}

void clientContractUpdate(const Json& payload) {
    requireFrozenPayloadKeys(payload, {"client_id"},
                             {"full_name", "document_number", "document_note", "referral_source", "comment"});
    readPayloadUuid(payload, "client_id");
    // client_id is known to be present by now, so a size of 1 means that nothing is to be changed.
    if (payload.size() < 2) throwContractFormatError("client.update.v3 requires a patch field");
    // A patch may leave the name out, but a name that is sent has to meet the same limits as on
    // creation.
    if (findMember(payload, "full_name")) requireCanonicalPayloadString(payload, "full_name", 2, 255);
    clientContractBoundedTexts(payload);
}

// Accepts a profile consent either for a client with no creation operation named, or for one whose
// creation is listed among the dependencies of this command.
void clientContractProfileConsent(const Json& payload, const std::vector<std::string>& dependencies) {
    requireFrozenPayloadKeys(payload,
                             {"purpose", "consent_id", "client_id", "client_create_operation_id", "consent_document_id",
                              "consent_version", "consent_text_sha256", "confirmation_method", "challenge_id",
                              "challenge_token", "evidence_sha256", "confirmed_at"},
                             {"evidence_reference"});
    requireFrozenValue(payload, "purpose", "client_profile");
    readPayloadUuid(payload, "consent_id");
    readPayloadUuid(payload, "client_id");
    // The key is required but may be null, which skips the dependency check. A given id must be a
    // lowercase UUID and stand in the list, so the consent cannot name a creation it does not
    // depend on.
    const Json& createOperation = payload.at("client_create_operation_id");
    if (!createOperation.is_null()) {
        const bool listed = createOperation.is_string() &&
                            isLowercaseUuidText(createOperation.get_ref<const std::string&>()) &&
                            clientContractContains(dependencies, createOperation.get<std::string>());
        if (!listed) throwContractFormatError("profile consent client creation dependency is missing");
    }
    const std::string document = readPayloadString(payload, "consent_document_id");
    const std::string version = readPayloadString(payload, "consent_version");
    if (utf16Length(document) > 120 || !clientContractIsDocumentId(document) || utf16Length(version) > 64 ||
        !clientContractIsVersion(version)) {
        throwContractFormatError("profile consent document identity is invalid");
    }
    clientContractSha256(payload, "consent_text_sha256");
    clientContractSha256(payload, "evidence_sha256");
    if (!clientContractIsMethod(payload.at("confirmation_method")))
        throwContractFormatError("profile consent confirmation_method is invalid");
    // The challenge id is read first because the token prefix is built from it: for id X the token
    // has to start with "profile-v3.X.".
    const std::string challenge = readPayloadUuid(payload, "challenge_id");
    if (!clientContractTokenValid(payload.at("challenge_token"), "profile-v3." + challenge + "."))
        throwContractFormatError("profile consent challenge_token is invalid");
    readPayloadTimestamp(payload, "confirmed_at");
    requireBoundedOptionalString(payload, "evidence_reference", 240);
}

// Differs from the profile consent in that document id, version and text digest are fixed values
// rather than well-formed ones, and that it names a card issue.
void clientContractCardConsent(const Json& payload, const ClientContractSettings& settings) {
    requireFrozenPayloadKeys(
        payload,
        {"consent_id", "client_id", "card_issue_id", "consent_document_id", "consent_version", "consent_text_sha256",
         "confirmation_method", "challenge_id", "challenge_token", "evidence_sha256", "confirmed_at"},
        {"evidence_reference"});
    readPayloadUuid(payload, "consent_id");
    readPayloadUuid(payload, "client_id");
    readPayloadUuid(payload, "card_issue_id");
    requireFrozenValue(payload, "consent_document_id", "karisto.personal_data.club_card");
    requireFrozenValue(payload, "consent_version", "2026-07-18");
    // Without a digest fixed by the build no text is the frozen one.
    const std::string& frozenDigest = settings.clubCardConsentTextSha256;
    // The digest is compared as JSON, so a value that is not a string is unequal and refused with
    // the same message.
    if (frozenDigest.empty() || payload.at("consent_text_sha256") != frozenDigest)
        throwContractFormatError("consent_text_sha256 is not the frozen value");
    if (!clientContractIsMethod(payload.at("confirmation_method")))
        throwContractFormatError("confirmation_method is invalid");
    const std::string challenge = readPayloadUuid(payload, "challenge_id");
    // No "profile-v3." here, so a profile token does not fit a card consent. With a 36-character
    // id the prefix takes 37 units, and the minimum of 40 calls for at least three more.
    if (!clientContractTokenValid(payload.at("challenge_token"), challenge + "."))
        throwContractFormatError("challenge_token is invalid");
    clientContractSha256(payload, "evidence_sha256");
    readPayloadTimestamp(payload, "confirmed_at");
    requireBoundedOptionalString(payload, "evidence_reference", 240);
}

}  // namespace

// Names are matched whole, version suffix included, and an unknown name is an error rather than a
// pass. dependencies matter only to consent.record.v3 and club_card.activate.v2, settings only to
// consent.record.v2.
void validateClientFamilyPayload(std::string_view contract, const Json& payload,
                                 const std::vector<std::string>& dependencies, const ClientContractSettings& settings) {
    if (contract == "client.create.v3") {
        clientContractCreate(payload);
    } else if (contract == "client.update.v3") {
        clientContractUpdate(payload);
    } else if (contract == "club_card.issue.v2") {
        requireFrozenPayloadKeys(payload, {"card_issue_id", "client_id", "issued_at"});
        readPayloadUuid(payload, "card_issue_id");
        readPayloadUuid(payload, "client_id");
        readPayloadTimestamp(payload, "issued_at");
    } else if (contract == "consent.record.v3") {
        clientContractProfileConsent(payload, dependencies);
    } else if (contract == "consent.record.v2") {
        clientContractCardConsent(payload, settings);
    } else if (contract == "club_card.activate.v2") {
        requireFrozenPayloadKeys(payload, {"client_id", "card_issue_id", "consent_id", "consent_operation_id"});
        readPayloadUuid(payload, "client_id");
        readPayloadUuid(payload, "card_issue_id");
        readPayloadUuid(payload, "consent_id");
        // Unlike the creation id of a profile consent, this id may not be null: activation has to
        // depend on the operation that recorded the consent.
        if (!clientContractContains(dependencies, readPayloadUuid(payload, "consent_operation_id")))
            throwContractFormatError("club_card.activate.v2 requires its consent dependency");
    } else if (contract == "client.blacklist.set.v1") {
        requireFrozenPayloadKeys(payload, {"client_id", "reason"}, {"expires_at"});
        readPayloadUuid(payload, "client_id");
        requireCanonicalPayloadString(payload, "reason", 3, 500);
        // The key may be absent or null; any other value is refused, so an expiry is never
        // silently dropped.
        if (!clientContractMember(payload, "expires_at").is_null())
            throwContractFormatError("timed blacklist is not supported by the frozen slice");
    } else if (contract == "client.blacklist.clear.v1") {
        requireFrozenPayloadKeys(payload, {"client_id", "reason"});
        readPayloadUuid(payload, "client_id");
        requireCanonicalPayloadString(payload, "reason", 3, 500);
    } else {
        throwContractFormatError("unsupported frozen NURV v3 contract");
    }
}

// Reads a time with an explicit UTC suffix in two stages: the text is matched character by
// character, then parsed and compared with its own formatted form. The stages have separate
// messages for a wrong form and an impossible date.
Instant readEvidenceUtcTimestamp(const Json& value) {
    const ContractFieldRules shape("Profile evidence requires explicit UTC time");
    shape.require(value.is_string());
    const std::string& text = value.get_ref<const std::string&>();
    std::string_view body(text);
    if (!body.empty() && body.back() == 'Z') {
        body.remove_suffix(1);
    } else {
        shape.require(body.size() > 6 && body.substr(body.size() - 6) == "+00:00");
        body.remove_suffix(6);
    }
    static constexpr std::string_view kShape = "dddd-dd-ddTdd:dd:dd";
    // Keeps the indexing in the loop below within the text.
    shape.require(body.size() >= kShape.size());
    for (std::size_t i = 0; i < kShape.size(); ++i) {
        shape.require(kShape[i] == 'd' ? body[i] >= '0' && body[i] <= '9' : body[i] == kShape[i]);
    }
    if (body.size() > kShape.size()) {
        // The start of substr is at most the size of body here, so it cannot throw; an empty
        // fraction is refused next.
        const std::string_view fraction = body.substr(kShape.size() + 1);
        shape.require(body[kShape.size()] == '.' && !fraction.empty() && fraction.size() <= 6);
        for (const char c : fraction) shape.require(c >= '0' && c <= '9');
    }
    const ContractFieldRules calendar("Invalid profile evidence calendar date");
    const std::optional<Instant> parsed = Instant::parseIso8601(text);
    calendar.require(parsed && parsed->isUtc() && parsed->fields().year >= 1);
    // Compares up to the seconds and leaves the fraction out. A date such as 31 April cannot pass
    // by being turned into 1 May, because the text would no longer agree.
    calendar.require(formatServerUtcTimestamp(*parsed).substr(0, 19) == text.substr(0, 19));
    return *parsed;
}

ProfileConsentEvidence readProfileConsentEvidence(const Json& payload, std::string_view entityId,
                                                  std::int64_t revision) {
    const ContractFieldRules shape("Invalid profile consent evidence shape");
    // Only the first revision of an evidence record is accepted.
    shape.require(revision == 1);
    shape.object(payload, {"id", "client_id", "purpose", "consent_document_id", "consent_version",
                           "consent_text_sha256", "confirmation_method", "confirmed_at", "occurred_at", "received_at",
                           "applied_at", "evidence_sha256", "evidence_quality"});
    const ContractFieldRules identity("Invalid profile consent evidence identity");
    // The record has to carry the same id as the entity it was read for, so content belonging to
    // another entity is refused.
    identity.require(payload.at("id") == entityId);
    identity.uuid(payload.at("id"));
    identity.uuid(payload.at("client_id"));
    identity.require(payload.at("purpose") == "client_profile");
    identity.require(payload.at("evidence_quality") == "device_attested_profile_v3");
    identity.require(clientContractIsMethod(payload.at("confirmation_method")));
    const Json& document = payload.at("consent_document_id");
    // size counts bytes, which equals the number of characters for accepted ids, since they hold
    // only ASCII.
    identity.require(document.is_string() && document.get_ref<const std::string&>().size() <= 120 &&
                     clientContractIsDocumentId(document.get_ref<const std::string&>()));
    const Json& version = payload.at("consent_version");
    identity.require(version.is_string() && version.get_ref<const std::string&>().size() <= 64 &&
                     clientContractIsVersion(version.get_ref<const std::string&>()));
    identity.sha256(payload.at("consent_text_sha256"));
    identity.sha256(payload.at("evidence_sha256"));
    const Instant confirmed = readEvidenceUtcTimestamp(payload.at("confirmed_at"));
    const Instant occurred = readEvidenceUtcTimestamp(payload.at("occurred_at"));
    const Instant received = readEvidenceUtcTimestamp(payload.at("received_at"));
    const Instant applied = readEvidenceUtcTimestamp(payload.at("applied_at"));
    // In microseconds: 300000000 is 300 seconds, or five minutes.
    constexpr std::int64_t kSkew = 300000000;
    const std::int64_t skew = confirmed.microsSinceEpoch() - occurred.microsSinceEpoch();
    const ContractFieldRules order("Invalid profile consent evidence time order");
    // The limit applies both ways and is inclusive: confirmed at 12:05:00 with occurred at
    // 12:00:00 gives exactly 300000000 and passes, one microsecond more does not.
    order.require(skew <= kSkew && skew >= -kSkew);
    // Confirmation may lie up to five minutes after receipt, which allows for clocks that
    // disagree. Together with the check above, occurred can be at most ten minutes after received.
    order.require(confirmed.microsSinceEpoch() <= received.microsSinceEpoch() + kSkew);
    // Gets no tolerance: applied may equal received but not precede it.
    order.require(!(applied < received));
    return ProfileConsentEvidence{payload};
}

}  // namespace nurv

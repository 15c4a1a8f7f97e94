/*
 * Reads a permit from JSON into a SignedPayloadEnvelope and gives out the values of one already
 * read. readCashPayoutPermit goes from the outside in: key sets first, then identities, terms,
 * times and the signature's form, and it fills the envelope only at the end. The accessors further
 * down rely on that and take payload members without testing for their presence. The time check is
 * split in two, a pattern match on the text and a comparison with the calendar, so that each can
 * fail with its own message.
 */
#include "commands/proofs/cash_payout_permit.h"

#include "commands/fields/contract_field_rules.h"
#include "core/base/text.h"
#include "core/crypto/digests.h"
#include "core/json/canonical_json.h"
#include "core/json/contract_readers.h"
#include "core/text/base64.h"

#include <algorithm>

namespace nurv {

namespace {

// In roubles this is 9,999,999,999.99.
constexpr std::int64_t kCashPayoutPermitMaxKopecks = 999999999999;
// Base64 writes 64 bytes as 21 full groups of three and one byte left over, which makes 22 groups
// of four characters, 88 in all.
constexpr std::size_t kCashPayoutSignatureLength = 88;
constexpr std::size_t kCashPayoutSignatureBytes = 64;

std::string cashPayoutPermitText(const SignedPayloadEnvelope& permit, const char* key) {
    return permit.payload().at(key).get<std::string>();
}

}  // namespace

void requirePermitKeySet(const Json& object, const std::vector<std::string_view>& keys) {
    // Equal sizes plus every key being listed means the two sets are equal, because a JSON object
    // does not hold a key twice; this needs the keys list to be free of duplicates too. A value
    // that is not an object skips the loop.
    bool valid = object.is_object() && object.size() == keys.size();
    for (auto it = object.begin(); valid && it != object.end(); ++it) {
        valid = std::find(keys.begin(), keys.end(), it.key()) != keys.end();
    }
    if (!valid) throwContractFormatError(kCashPayoutPermitUnexpectedFields);
}

bool isPermitSigningKeyId(std::string_view keyId) {
    return !keyId.empty() && keyId.size() <= 64 && std::all_of(keyId.begin(), keyId.end(), [](char c) {
        return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '.' || c == '_' ||
               c == '-';
    });
}

std::optional<PermitTimeDigits> matchPermitTimePattern(std::string_view text) {
    std::string_view body = text;
    if (body.ends_with("Z")) {
        body.remove_suffix(1);
    } else if (body.ends_with("+00:00")) {
        body.remove_suffix(6);
    } else {
        return std::nullopt;
    }
    static constexpr std::string_view kShape = "dddd-dd-ddTdd:dd:dd";
    // A shorter body must be turned away before the loop, which indexes all 19 positions.
    if (body.size() < kShape.size()) return std::nullopt;
    for (std::size_t i = 0; i < kShape.size(); ++i) {
        const bool ok = kShape[i] == 'd' ? body[i] >= '0' && body[i] <= '9' : body[i] == kShape[i];
        if (!ok) return std::nullopt;
    }
    if (body.size() > kShape.size()) {
        // The body is longer than the shape here, so the substr start is at most its length. For
        // "2025-03-01T09:15:00.5Z" the fraction is "5"; a bare trailing dot gives an empty one and
        // is refused.
        const std::string_view fraction = body.substr(kShape.size() + 1);
        if (body[kShape.size()] != '.' || fraction.empty() || fraction.size() > 6) return std::nullopt;
        if (!std::all_of(fraction.begin(), fraction.end(), [](char c) { return c >= '0' && c <= '9'; }))
            return std::nullopt;
    }
    PermitTimeDigits digits;
    std::size_t pos = 0;
    const auto read = [&](std::size_t count, int& out) {
        readFixedDigits(body, pos, count, out);
        ++pos;  // the separator after the number
    };
    read(4, digits.year);
    read(2, digits.month);
    read(2, digits.day);
    read(2, digits.hour);
    read(2, digits.minute);
    read(2, digits.second);
    return digits;
}

std::optional<Instant> readPermitTimeDigits(std::string_view text, const PermitTimeDigits& digits) {
    const std::optional<Instant> parsed = Instant::parseIso8601(text);
    if (!parsed || !parsed->isUtc() || digits.year < 1) return std::nullopt;
    // The instant must show the same fields as the text. A day like 2025-02-30 is refused even if
    // the parser were to roll it into March, since month and day would then differ.
    const CalendarFields f = parsed->toUtc().fields();
    if (f.year != digits.year || f.month != digits.month || f.day != digits.day || f.hour != digits.hour ||
        f.minute != digits.minute || f.second != digits.second)
        return std::nullopt;
    return parsed->toUtc();
}

Instant parseCashPayoutPermitTime(const Json& value) {
    if (!value.is_string()) throwContractFormatError(kCashPayoutPermitTimeNotUtc);
    const std::string& text = value.get_ref<const std::string&>();
    // A text ending in "+03:00" fails here as not UTC, while "2025-13-01T00:00:00Z" fits the
    // pattern and is refused by the next step as invalid.
    const std::optional<PermitTimeDigits> digits = matchPermitTimePattern(text);
    if (!digits) throwContractFormatError(kCashPayoutPermitTimeNotUtc);
    const std::optional<Instant> instant = readPermitTimeDigits(text, *digits);
    if (!instant) throwContractFormatError(kCashPayoutPermitTimeInvalid);
    return *instant;
}

SignedPayloadEnvelope readCashPayoutPermit(const Json& value) {
    // The at() calls below count on this check: it proves the keys present, so a missing one is
    // reported with the permit's own error.
    requirePermitKeySet(value, {"payload", "signing_key_id", "signature_algorithm", "signature"});
    const Json& payload = value.at("payload");
    if (!payload.is_object()) throwContractFormatError(kCashPayoutPermitPayloadInvalid);
    requirePermitKeySet(
        payload, {"format", "permit_id", "organization_id", "point_id", "device_id", "actor_user_id",
                  "actor_employee_id", "offline_actor_grant_id", "rental_id", "receive_event_id",
                  "receive_financial_id", "amount_kopecks", "currency", "method", "issued_at", "prepare_before"});
    const ContractFieldRules identity(kCashPayoutPermitIdentityInvalid);
    for (const char* key :
         {"permit_id", "organization_id", "point_id", "device_id", "actor_user_id", "actor_employee_id",
          "offline_actor_grant_id", "rental_id", "receive_event_id", "receive_financial_id"}) {
        identity.uuid(payload.at(key));
    }
    const ContractFieldRules terms(kCashPayoutPermitTermsInvalid);
    terms.require(payload.at("format") == kCashPayoutPermitFormat && payload.at("currency") == "RUB" &&
                  payload.at("method") == "cash");
    terms.integer(payload.at("amount_kopecks"), 1, kCashPayoutPermitMaxKopecks);
    const Instant issuedAt = parseCashPayoutPermitTime(payload.at("issued_at"));
    const Instant prepareBefore = parseCashPayoutPermitTime(payload.at("prepare_before"));
    // Strictly earlier: equal times would leave no moment at which a payout could be prepared.
    terms.require(issuedAt < prepareBefore);

    const ContractFieldRules signature(kCashPayoutPermitSignatureInvalid);
    const Json& keyId = value.at("signing_key_id");
    signature.require(keyId.is_string() && isPermitSigningKeyId(keyId.get_ref<const std::string&>()));
    signature.require(value.at("signature_algorithm") == "ed25519");
    const Json& signatureText = value.at("signature");
    signature.require(signatureText.is_string() &&
                      signatureText.get_ref<const std::string&>().size() == kCashPayoutSignatureLength);
    const std::string& text = signatureText.get_ref<const std::string&>();
    const std::string bytes = decodeBase64(text);
    // One decoded value can have several base64 spellings, since a lenient decoder reads both
    // "QQ==" and "QR==" as the letter A. Encoding again and comparing keeps a single accepted
    // spelling.
    signature.require(bytes.size() == kCashPayoutSignatureBytes && toBase64(bytes) == text);

    SignedPayloadEnvelope permit;
    permit.payload_ = payload;
    permit.signingKeyId_ = keyId.get<std::string>();
    permit.signature_ = text;
    return permit;
}

Json signedPayloadEnvelopeToJson(const SignedPayloadEnvelope& permit) {
    Json object = Json::object();
    object["payload"] = permit.payload();
    object["signing_key_id"] = permit.signingKeyId();
    // The envelope does not store the algorithm, because the reader accepts this one value only.
    object["signature_algorithm"] = "ed25519";
    object["signature"] = permit.signature();
    return object;
}

std::string cashPayoutPermitSha256(const SignedPayloadEnvelope& permit) {
    return sha256HexOfText(encodeCanonicalJson(signedPayloadEnvelopeToJson(permit)));
}

Instant cashPayoutPermitIssuedAt(const SignedPayloadEnvelope& permit) {
    return parseCashPayoutPermitTime(permit.payload().at("issued_at"));
}

Instant cashPayoutPermitPrepareBefore(const SignedPayloadEnvelope& permit) {
    return parseCashPayoutPermitTime(permit.payload().at("prepare_before"));
}

std::string cashPayoutPermitId(const SignedPayloadEnvelope& permit) {
    return cashPayoutPermitText(permit, "permit_id");
}
std::string permitRentalId(const SignedPayloadEnvelope& permit) { return cashPayoutPermitText(permit, "rental_id"); }
std::int64_t permitAmountKopecks(const SignedPayloadEnvelope& permit) {
    return permit.payload().at("amount_kopecks").get<std::int64_t>();
}

}  // namespace nurv

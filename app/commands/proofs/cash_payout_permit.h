#pragma once
// The cash payout permit: the server's signed terms of one cash deposit
// payout, read strictly. The client holds no key for permits and checks the
// signature's form only, so a permit read here proves nothing by itself; it
// serves the payout history checks, never as authority to pay. Refusals are
// ContractFormatError with the fixed texts below.

#include "core/base/instant.h"
#include "core/base/json.h"

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace nurv {

inline constexpr const char* kCashPayoutPermitFormat = "nurv.rental_cash_payout_permit.v1";
inline constexpr const char* kCashPayoutPermitUnexpectedFields = "Cash payout permit has unexpected fields.";
inline constexpr const char* kCashPayoutPermitPayloadInvalid = "Cash payout permit payload is invalid.";
inline constexpr const char* kCashPayoutPermitIdentityInvalid = "Cash payout permit identity is invalid.";
inline constexpr const char* kCashPayoutPermitTermsInvalid = "Cash payout permit terms are invalid.";
inline constexpr const char* kCashPayoutPermitSignatureInvalid = "Cash payout permit signature is invalid.";
inline constexpr const char* kCashPayoutPermitTimeNotUtc = "Cash payout permit time must be UTC.";
inline constexpr const char* kCashPayoutPermitTimeInvalid = "Cash payout permit time is invalid.";

// A permit that passed readCashPayoutPermit; it hands out copies only.
class SignedPayloadEnvelope {
public:
    Json payload() const { return payload_; }
    const std::string& signingKeyId() const { return signingKeyId_; }
    const std::string& signature() const { return signature_; }

private:
    SignedPayloadEnvelope() = default;
    friend SignedPayloadEnvelope readCashPayoutPermit(const Json& value);

    Json payload_;
    std::string signingKeyId_;
    std::string signature_;
};

// The object has exactly as many keys as `keys` and each of its keys is one
// of them; else "Cash payout permit has unexpected fields.".
void requirePermitKeySet(const Json& object, const std::vector<std::string_view>& keys);

// ^[A-Za-z0-9._-]{1,64}$
bool isPermitSigningKeyId(std::string_view keyId);

SignedPayloadEnvelope readCashPayoutPermit(const Json& value);

// {"payload", "signing_key_id", "signature_algorithm": "ed25519",
// "signature"} in this order.
Json signedPayloadEnvelopeToJson(const SignedPayloadEnvelope& permit);
// SHA-256 hex of the canonical JSON of the JSON form.
std::string cashPayoutPermitSha256(const SignedPayloadEnvelope& permit);

// "YYYY-MM-DDTHH:MM:SS[.f{1,6}]" then "Z" or "+00:00", else "... must be
// UTC."; a date or time that does not exist, or year 0, "... is invalid.".
Instant parseCashPayoutPermitTime(const Json& value);
Instant cashPayoutPermitIssuedAt(const SignedPayloadEnvelope& permit);
Instant cashPayoutPermitPrepareBefore(const SignedPayloadEnvelope& permit);

std::string cashPayoutPermitId(const SignedPayloadEnvelope& permit);
// The payload's rental_id and amount_kopecks.
std::string permitRentalId(const SignedPayloadEnvelope& permit);
std::int64_t permitAmountKopecks(const SignedPayloadEnvelope& permit);

// The permit time pattern over the whole text; the written year, month,
// day, hour, minute and second, or nothing. Shared with the observation
// receipt's time.
struct PermitTimeDigits {
    int year = 0;
    int month = 0;
    int day = 0;
    int hour = 0;
    int minute = 0;
    int second = 0;
};
std::optional<PermitTimeDigits> matchPermitTimePattern(std::string_view text);
// A UTC instant whose fields are the written ones (year at least 1).
std::optional<Instant> readPermitTimeDigits(std::string_view text, const PermitTimeDigits& digits);

}  // namespace nurv

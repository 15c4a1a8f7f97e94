/*
 * Accepts a server receipt only if it matches the observation the caller names, and writes a
 * receipt back in the same JSON form. Parsing checks the shape first, then the fixed texts, the
 * expected identities, the recomputed observation id and finally the time. No receipt is returned
 * unless all of these pass.
 */
#include "commands/proofs/cash_observation_receipt.h"

#include "commands/fields/contract_field_rules.h"
#include "commands/proofs/cash_payout_permit.h"
#include "core/crypto/identifiers.h"
#include "core/json/contract_readers.h"

#include <optional>

namespace nurv {

namespace {

// The type test must come first, because taking a string reference from a JSON value of another
// type throws the library's own error.
bool observationIdText(const Json& value) {
    return value.is_string() && isLowercaseUuidText(value.get_ref<const std::string&>());
}

// The permit time pattern over the whole text, naming a real UTC time of a
// year of at least 1 whose written fields are the parsed ones.
void parseObservationReceiptTime(const Json& value) {
    // A non-string value is treated like a failed match, so both end in the time error and not in
    // a JSON type error.
    const std::optional<PermitTimeDigits> digits =
        value.is_string() ? matchPermitTimePattern(value.get_ref<const std::string&>()) : std::nullopt;
    if (!digits || !readPermitTimeDigits(value.get_ref<const std::string&>(), *digits))
        throwContractFormatError(kCashObservationReceiptTimeInvalid);
}

}  // namespace

// The same ownership id and digest give the same UUID, so a receipt's id can be checked locally; a
// different digest under one permit names a different observation.
std::string deriveCashObservationId(const std::string& ownershipId, const std::string& observationSha256) {
    return deriveNameBasedUuid(ownershipId, "nurv.cash_payout_observation.v1:" + observationSha256);
}

CashObservationReceipt parseCashObservationReceipt(const Json& value, const std::string& expectedObservationSha256,
                                                   const std::string& expectedOwnershipId) {
    const ContractFieldRules rules(kCashObservationReceiptInvalid);
    // The object check precedes the value.at calls, which throw the JSON library's exception for
    // an absent key.
    rules.object(
        value, {"format", "status", "observation_id", "ownership_id", "observation_sha256", "received_at", "replayed"});
    rules.require(value.at("format") == kCashObservationReceiptFormat && value.at("status") == "recorded_for_review");
    const bool replayed = rules.boolean(value.at("replayed"));
    // The caller's own expectations are checked for form too, before the ownership id serves as a
    // UUID namespace; a malformed one is refused with the same code as a bad receipt.
    rules.require(isLowercaseUuidText(expectedOwnershipId) && isLowerHexText(expectedObservationSha256, 64));
    rules.require(value.at("ownership_id") == expectedOwnershipId &&
                  value.at("observation_sha256") == expectedObservationSha256);
    // A well-formed id is not enough: it must equal the one derived from the expected pair.
    const Json& observationId = value.at("observation_id");
    rules.require(observationIdText(observationId) &&
                  observationId == deriveCashObservationId(expectedOwnershipId, expectedObservationSha256));
    // The time is read last, so its separate error code means that the other fields have already
    // passed.
    parseObservationReceiptTime(value.at("received_at"));
    return CashObservationReceipt{observationId.get<std::string>(), expectedOwnershipId, expectedObservationSha256,
                                  value.at("received_at").get<std::string>(), replayed};
}

// Format and status are written as constants because the parser accepts no other values, so the
// struct need not store them.
Json cashObservationReceiptToJson(const CashObservationReceipt& receipt) {
    Json object = Json::object();
    object["format"] = kCashObservationReceiptFormat;
    object["status"] = "recorded_for_review";
    object["observation_id"] = receipt.observationId;
    object["ownership_id"] = receipt.ownershipId;
    object["observation_sha256"] = receipt.observationSha256;
    object["received_at"] = receipt.receivedAt;
    object["replayed"] = receipt.replayed;
    return object;
}

}  // namespace nurv

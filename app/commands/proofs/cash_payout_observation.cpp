/*
 * Builds one canonical text and its digest from a payout intent and a checkpoint. The intent is
 * first decoded and tied back to its digest, operation and permit, then its times are tested
 * against the permit's window; the document is assembled only when both pass. Since the format
 * name and size limit come from the row reader's header, a text built here meets the same two
 * rules when it is read back.
 */
#include "commands/proofs/cash_payout_observation.h"

#include "commands/proofs/cash_observation_row.h"
#include "commands/proofs/proof_values.h"
#include "core/crypto/digests.h"
#include "core/json/canonical_json.h"
#include "core/json/contract_readers.h"
#include "core/json/contract_timestamps.h"

#include <exception>
#include <optional>

namespace nurv {

namespace {

// The decoded intent when it is an object matching its digest, the
// record's close operation and the permit's rental and amount.
std::optional<Json> boundIntentObject(const CashPayoutIntentRecord& intent) {
    const std::optional<Json> decoded = tryParseJson(intent.intentJson);
    if (!decoded || !decoded->is_object()) return std::nullopt;
    // The digest is taken over the canonical encoding of the decoded object, not over intentJson
    // as stored, so spacing in the stored text does not affect the match.
    if (sha256HexOfText(encodeCanonicalJson(*decoded)) != intent.intentSha256) return std::nullopt;
    if (!memberIsText(*decoded, "format", kFinalPreserveCloseIntentFormat) ||
        !memberIsText(*decoded, "operation_id", intent.operationId) ||
        !memberIsText(*decoded, "rental_id", permitRentalId(intent.permit)) ||
        !memberIsInteger(*decoded, "held_deposit_kopecks", permitAmountKopecks(intent.permit))) {
        return std::nullopt;
    }
    return decoded;
}

// A present later time is UTC and not before the prepared time.
bool laterTimeValid(const std::optional<Instant>& time, const Instant& reservedAt) {
    return !time || (time->isUtc() && *time >= reservedAt);
}

bool observationTimesValid(const CashPayoutIntentRecord& intent) {
    const Instant& reserved = intent.reservedAt;
    // The window includes its start and excludes its end. With a permit from 09:00 to 09:15, a
    // payout prepared at 09:00 passes and one prepared at 09:15 is refused.
    if (!reserved.isUtc() || reserved < cashPayoutPermitIssuedAt(intent.permit) ||
        !(reserved < cashPayoutPermitPrepareBefore(intent.permit))) {
        return false;
    }
    if (intent.attentionAt.has_value() != intent.attentionCode.has_value()) return false;
    return laterTimeValid(intent.confirmedAt, reserved) && laterTimeValid(intent.attentionAt, reserved);
}

// An absent time becomes an explicit null, so the document's keys stay the same whether or not the
// payout was confirmed or flagged.
Json optionalUtcText(const std::optional<Instant>& time) {
    return time ? Json(formatUtcIsoTimestamp(*time)) : Json(nullptr);
}

}  // namespace

CashPayoutObservation buildCashPayoutObservation(const CashPayoutCheckpoint& checkpoint,
                                                 const CashPayoutIntentRecord& intent) {
    std::optional<Json> intentObject;
    try {
        intentObject = boundIntentObject(intent);
    } catch (const std::exception&) {
        // An intent the canonical writer refuses is no intent of this close.
        intentObject.reset();
    }
    if (!intentObject) throwContractFormatError(kCashObservationSourceMismatch);
    if (!observationTimesValid(intent)) throwContractFormatError(kCashObservationTimeInvalid);

    Json document = Json::object();
    document["format"] = kCashPayoutObservationFormat;
    document["permit"] = signedPayloadEnvelopeToJson(intent.permit);
    document["intent"] = std::move(*intentObject);
    document["intent_sha256"] = intent.intentSha256;
    document["prepared_at"] = formatUtcIsoTimestamp(intent.reservedAt);
    document["confirmed_at"] = optionalUtcText(intent.confirmedAt);
    document["attention_at"] = optionalUtcText(intent.attentionAt);
    document["attention_code"] = optionalTextJson(intent.attentionCode);
    document["checkpoint"] = encodeCashPayoutCheckpoint(checkpoint);

    std::string text = encodeCanonicalJson(document);
    if (text.size() > kCashObservationMaxBytes) throwContractFormatError(kCashObservationSize);
    // The digest covers exactly the bytes returned beside it, so it must be computed before text
    // is moved out.
    std::string digest = sha256HexOfText(text);
    return {std::move(text), std::move(digest)};
}

Json observationDocumentOf(const CashPayoutObservation& observation) {
    return decodeStoredCanonicalJsonObject(observation.observationJson);
}

}  // namespace nurv

/*
 * Checks a rental create payload and keeps it as canonical JSON text. Item prices are summed and
 * must equal the stated total, which in turn limits the payments. The client evidence is checked
 * for consistency within itself and against the club card flag. The envelope check runs on the
 * parsed result: it decodes the stored text, gathers the operation ids named by the evidence and
 * demands that the envelope lists them as dependencies.
 */
#include "commands/contracts/rental_contracts.h"
#include "commands/fields/contract_field_rules.h"
#include "core/base/text.h"
#include "core/json/canonical_json.h"

#include <algorithm>
#include <set>

namespace nurv {

namespace {

constexpr std::int64_t kRentalCreateMaxInt32 = 2147483647;
constexpr std::int64_t kRentalCreateMaxKopecks = 999999999999;
// 43200 minutes are 30 days of 1440 minutes.
constexpr std::int64_t kRentalCreateMaxMinutes = 43200;

const std::vector<std::string_view> kRentalCreatePaymentMethods = {"cash", "card", "transfer"};

// The later tests treat an empty string from optionalUuid as an id that was not given.
void rentalCreateCheckEvidence(const ContractFieldRules& rules, const Json& evidence, bool clubCardApplied) {
    rules.object(evidence, {"consent_id", "card_issue_id", "card_activation_id", "client_create_operation_id",
                            "consent_operation_id", "card_activation_operation_id"});
    rules.uuid(evidence.at("consent_id"));
    const std::string cardIssue = rules.optionalUuid(evidence.at("card_issue_id"));
    const std::string cardActivation = rules.optionalUuid(evidence.at("card_activation_id"));
    rules.optionalUuid(evidence.at("client_create_operation_id"));
    rules.optionalUuid(evidence.at("consent_operation_id"));
    const std::string activationOperation = rules.optionalUuid(evidence.at("card_activation_operation_id"));
    // Card issue and card activation come together or not at all.
    rules.require(cardIssue.empty() == cardActivation.empty());
    // An operation id needs the activation it belongs to, but the reverse is allowed: an
    // activation without an operation id passes.
    if (!activationOperation.empty()) rules.require(!cardActivation.empty());
    if (clubCardApplied) rules.require(!cardActivation.empty());
}

// Returns the sum without limiting it; the caller bounds it by requiring it to equal the capped
// total.
__int128 rentalCreateCheckItems(const ContractFieldRules& rules, const Json& items) {
    std::set<std::string> itemIds;
    std::set<std::string> bikeIds;
    __int128 total = 0;
    for (const Json& item : rules.list(items, 1, 128)) {
        rules.object(item, {"item_id", "bike_id", "bike_revision", "tariff_id", "tariff_version", "tariff_sha256",
                            "expected_price_kopecks"});
        rules.require(itemIds.insert(rules.uuid(item.at("item_id"))).second);
        // Item ids and bike ids are tracked apart, so one bike cannot be rented twice under two
        // item ids.
        rules.require(bikeIds.insert(rules.uuid(item.at("bike_id"))).second);
        rules.integer(item.at("bike_revision"), 0, kRentalCreateMaxInt32);
        rules.uuid(item.at("tariff_id"));
        rules.integer(item.at("tariff_version"), 1, kRentalCreateMaxInt32);
        rules.sha256(item.at("tariff_sha256"));
        total += rules.integer(item.at("expected_price_kopecks"), 0, kRentalCreateMaxKopecks);
    }
    return total;
}

// Only payment ids must differ, so several payments may share a method. A zero amount is refused,
// which means an unpaid rental sends an empty list.
__int128 rentalCreateCheckPayments(const ContractFieldRules& rules, const Json& payments) {
    std::set<std::string> paymentIds;
    __int128 total = 0;
    for (const Json& payment : rules.list(payments, 0, 128)) {
        rules.object(payment, {"payment_id", "method", "amount_kopecks"});
        rules.require(paymentIds.insert(rules.uuid(payment.at("payment_id"))).second);
        rules.oneOf(payment.at("method"), kRentalCreatePaymentMethods);
        total += rules.integer(payment.at("amount_kopecks"), 1, kRentalCreateMaxKopecks);
    }
    return total;
}

// Null, or a text of at most 2000 code points of well-formed UTF-8.
void rentalCreateCheckComment(const ContractFieldRules& rules, const Json& comment) {
    if (comment.is_null()) return;
    // The type has to be settled before get_ref, which throws its own JSON error on a value that
    // is not a string.
    rules.require(comment.is_string());
    const std::string& text = comment.get_ref<const std::string&>();
    // Validity is tested first, so code points are counted only in well-formed text. An empty
    // comment passes.
    rules.require(isValidUtf8(text) && codePointCount(text) <= 2000);
}

}  // namespace

RentalCreatePayload parseRentalCreatePayload(const Json& payload) {
    const ContractFieldRules rules(kRentalCreatePayloadInvalid);
    rules.object(payload,
                 {"rental_id", "client_id", "client_revision", "responsible_employee_id", "shift_id", "started_at",
                  "duration_minutes", "schedule_sha256", "club_card_applied", "client_evidence", "items",
                  "expected_total_kopecks", "payments", "deposit", "comment"},
                 {"rental_contract"});
    rules.uuid(payload.at("rental_id"));
    rules.uuid(payload.at("client_id"));
    rules.integer(payload.at("client_revision"), 1, kRentalCreateMaxInt32);
    rules.uuid(payload.at("responsible_employee_id"));
    rules.optionalUuid(payload.at("shift_id"));
    const Instant startedAt = rules.timestamp(payload.at("started_at"));
    const std::int64_t minutes = rules.integer(payload.at("duration_minutes"), 1, kRentalCreateMaxMinutes);
    // A minute is 60000000 microseconds. The largest duration adds about 2.6 million million,
    // which fits easily in 64 bits.
    const Instant endsAt = Instant::fromMicrosSinceEpoch(startedAt.microsSinceEpoch() + minutes * 60000000LL);
    // A valid start can still lead to an end that no four-digit year can express: a start on
    // 9999-12-31 with 1440 minutes ends in year 10000 and is refused.
    rules.require(endsAt.fields().year <= 9999);
    rules.sha256(payload.at("schedule_sha256"));
    const bool clubCardApplied = rules.boolean(payload.at("club_card_applied"));
    rentalCreateCheckEvidence(rules, payload.at("client_evidence"), clubCardApplied);
    const __int128 itemsTotal = rentalCreateCheckItems(rules, payload.at("items"));
    const std::int64_t expectedTotal = rules.integer(payload.at("expected_total_kopecks"), 0, kRentalCreateMaxKopecks);
    // Items priced 30000 and 20000 need a stated total of exactly 50000.
    rules.require(itemsTotal == expectedTotal);
    // Paying less than the total is allowed and paying more is not. The deposit is left out of
    // this sum.
    rules.require(rentalCreateCheckPayments(rules, payload.at("payments")) <= expectedTotal);
    const Json& deposit = payload.at("deposit");
    // The deposit key must be present and may be null, whereas `rental_contract` below may be left
    // out altogether.
    if (!deposit.is_null()) {
        rules.object(deposit, {"method", "amount_kopecks"});
        rules.oneOf(deposit.at("method"), kRentalCreatePaymentMethods);
        rules.integer(deposit.at("amount_kopecks"), 1, kRentalCreateMaxKopecks);
    }
    rentalCreateCheckComment(rules, payload.at("comment"));
    if (const Json* contract = findMember(payload, "rental_contract")) {
        rules.object(*contract, {"id", "version", "document_sha256", "receipt_id"});
        rules.uuid(contract->at("id"));
        rules.integer(contract->at("version"), 1, kRentalCreateMaxInt32);
        rules.sha256(contract->at("document_sha256"));
        rules.uuid(contract->at("receipt_id"));
    }
    RentalCreatePayload checked{encodeCanonicalJson(payload)};
    rules.require(checked.canonicalJson.size() <= kCommandPayloadMaxBytes);
    return checked;
}

Json rentalCreatePayloadMap(const RentalCreatePayload& payload) {
    return decodeStoredCanonicalJsonObject(payload.canonicalJson);
}

std::vector<std::string> rentalCreateEvidenceOperationIds(const RentalCreatePayload& payload) {
    // Copied by value because the decoded map is a temporary that is gone after this statement; a
    // reference into it would dangle.
    const Json evidence = rentalCreatePayloadMap(payload).at("client_evidence");
    std::vector<std::string> ids;
    for (const char* key : {"client_create_operation_id", "consent_operation_id", "card_activation_operation_id"}) {
        const Json& value = evidence.at(key);
        if (value.is_null()) continue;
        const std::string id = value.get<std::string>();
        // Keeps the first occurrence and its place. If the first and third keys hold the same id
        // and the second is null, the result is that one id.
        if (std::find(ids.begin(), ids.end(), id) == ids.end()) ids.push_back(id);
    }
    return ids;
}

// A new rental has no earlier revision to expect, so the envelope must carry none. Dependencies
// beyond the evidence ids are accepted, and their order does not matter.
void checkRentalCreateEnvelope(const ContractEnvelopeFacts& envelope, const RentalCreatePayload& payload) {
    const ContractFieldRules rules(kRentalCreatePayloadInvalid);
    rules.require(!envelope.expectedRevision);
    const std::vector<std::string>& dependencies = envelope.dependencies;
    for (const std::string& id : rentalCreateEvidenceOperationIds(payload)) {
        rules.require(std::find(dependencies.begin(), dependencies.end(), id) != dependencies.end());
    }
}

}  // namespace nurv

/*
 * Checks the payload that confirms a cash payout as already paid, and later checks that payload
 * against the envelope it travels in. Parsing wraps the accepted JSON in a typed payload, which
 * the small getters and the envelope check read without testing its shape again. Both stages read
 * the payment time through the same strict reader, each reporting its own error code.
 */
#include "commands/contracts/rental_contracts.h"
#include "commands/fields/contract_field_rules.h"
#include "core/json/contract_timestamps.h"

namespace nurv {

namespace {

constexpr std::int64_t kCashAdjudicationMaxKopecks = 999999999999;

// "YYYY-MM-DDTHH:MM:SS[.f{1,6}]" then "Z" or "+00:00", naming a real UTC
// date and time of a year of at least 1.
Instant cashAdjudicationPaidAt(const ContractFieldRules& rules, const Json& value) {
    rules.require(value.is_string());
    const std::string& text = value.get_ref<const std::string&>();
    std::string_view body(text);
    if (!body.empty() && body.back() == 'Z') {
        body.remove_suffix(1);
    } else {
        // The size test guards the subtraction, which would wrap round for a shorter text. Any
        // other offset, even one naming the same moment, is refused.
        rules.require(body.size() > 6 && body.substr(body.size() - 6) == "+00:00");
        body.remove_suffix(6);
    }
    static constexpr std::string_view kShape = "dddd-dd-ddTdd:dd:dd";
    // Must precede the loop, which indexes body up to the length of the pattern.
    rules.require(body.size() >= kShape.size());
    for (std::size_t i = 0; i < kShape.size(); ++i) {
        rules.require(kShape[i] == 'd' ? body[i] >= '0' && body[i] <= '9' : body[i] == kShape[i]);
    }
    if (body.size() > kShape.size()) {
        // body is longer than the pattern here, so the start of substr is at most its size and
        // cannot throw. A lone trailing dot leaves an empty fraction and is refused.
        const std::string_view fraction = body.substr(kShape.size() + 1);
        rules.require(body[kShape.size()] == '.' && !fraction.empty() && fraction.size() <= 6);
        for (const char c : fraction) rules.require(c >= '0' && c <= '9');
    }
    const std::optional<Instant> parsed = Instant::parseIso8601(text);
    rules.require(parsed && parsed->isUtc() && parsed->fields().year >= 1);
    // The first 19 characters run up to the seconds. If the parser rolled 30 February over into
    // March, the formatted text would differ from the input and be refused here.
    rules.require(formatServerUtcTimestamp(*parsed).substr(0, 19) == text.substr(0, 19));
    return *parsed;
}

}  // namespace

CashPayoutAdjudicationPayload parseCashPayoutAdjudicationPayload(const Json& payload) {
    const ContractFieldRules rules(kCashPayoutAdjudicationPayloadInvalid);
    rules.object(payload, {"action", "rental_id", "ownership_id", "observation_id", "receive_event_id",
                           "observation_sha256", "expected_amount_kopecks", "expected_accounting_state",
                           "expected_resolution_event_id", "confirmed_paid_at", "reason"});
    rules.require(payload.at("action") == "confirm_already_paid");
    for (const char* key : {"rental_id", "ownership_id", "observation_id", "receive_event_id"}) {
        rules.uuid(payload.at(key));
    }
    rules.sha256(payload.at("observation_sha256"));
    rules.integer(payload.at("expected_amount_kopecks"), 1, kCashAdjudicationMaxKopecks);
    const std::string state = rules.oneOf(payload.at("expected_accounting_state"), {"held", "return_recorded"});
    // The key is required in both states: "return_recorded" needs the id of an event, "held" needs
    // an explicit null.
    const Json& resolution = payload.at("expected_resolution_event_id");
    if (state == "return_recorded") {
        rules.uuid(resolution);
    } else {
        rules.require(resolution.is_null());
    }
    cashAdjudicationPaidAt(rules, payload.at("confirmed_paid_at"));
    rules.text(payload.at("reason"), 1, 2000);
    return CashPayoutAdjudicationPayload{payload};
}

// Like the getters below, relies on a payload that passed parsing; at and get throw on a missing
// key or another type.
std::string cashPayoutAdjudicationRentalId(const CashPayoutAdjudicationPayload& payload) {
    return payload.object.at("rental_id").get<std::string>();
}

std::int64_t cashPayoutAdjudicationExpectedAmountKopecks(const CashPayoutAdjudicationPayload& payload) {
    return payload.object.at("expected_amount_kopecks").get<std::int64_t>();
}

std::string cashPayoutAdjudicationExpectedAccountingState(const CashPayoutAdjudicationPayload& payload) {
    return payload.object.at("expected_accounting_state").get<std::string>();
}

void checkCashPayoutAdjudicationEnvelope(const ContractEnvelopeFacts& envelope,
                                         const CashPayoutAdjudicationPayload& payload) {
    const ContractFieldRules rules(kCashAdjudicationEnvelopeInvalid);
    // The optional is tested before it is dereferenced, so an envelope without a revision is
    // refused in the same way as one below 1.
    rules.require(envelope.expectedRevision && *envelope.expectedRevision >= 1);
    rules.require(envelope.hasActorEmployee);
    const Instant paidAt = cashAdjudicationPaidAt(ContractFieldRules(kCashAdjudicationEnvelopeInvalid),
                                                  payload.object.at("confirmed_paid_at"));
    // A payment at the very moment of the envelope passes; one even slightly later is refused,
    // since it would confirm a payment still to come.
    rules.require(!(envelope.occurredAt < paidAt));
}

}  // namespace nurv

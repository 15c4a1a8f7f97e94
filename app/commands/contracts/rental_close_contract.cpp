/*
 * Checks a rental close payload for shape and for money that adds up, then keeps it as canonical
 * JSON text. The returned items are read first because their earliest end time limits a cash
 * payout, and the price figures then fix how much must be collected or refunded. Scope, settlement
 * basis and the sign of the settlement delta decide which optional parts may appear. The accessors
 * decode the stored text again and rely on the parser having accepted it. The envelope check is
 * separate and looks only at the expected revision.
 */
#include "commands/contracts/rental_contracts.h"
#include "commands/fields/contract_field_rules.h"
#include "core/json/canonical_json.h"

#include <set>

namespace nurv {

namespace {

constexpr std::int64_t kRentalCloseMaxInt32 = 2147483647;
// Caps one amount, not a sum. The difference of two amounts in this range stays far inside 64
// bits, so the delta arithmetic below cannot overflow.
constexpr std::int64_t kRentalCloseMaxKopecks = 999999999999;

// The earliest actual end of the returned items.
Instant rentalCloseCheckReturnedItems(const ContractFieldRules& rules, const Json& items) {
    std::set<std::string> itemIds;
    std::set<std::string> bikeIds;
    std::optional<Instant> earliest;
    // The minimum of one item guarantees that `earliest` is set when it is dereferenced after the
    // loop.
    for (const Json& item : rules.list(items, 1, 100)) {
        rules.object(item, {"rental_item_id", "expected_revision", "bike_id", "actual_end_at"});
        // insert reports false for a value already present, so a repeated item id fails here, and
        // a repeated bike id fails the same way below.
        rules.require(itemIds.insert(rules.uuid(item.at("rental_item_id"))).second);
        rules.integer(item.at("expected_revision"), 1, kRentalCloseMaxInt32);
        rules.require(bikeIds.insert(rules.uuid(item.at("bike_id"))).second);
        const Instant end = rules.timestamp(item.at("actual_end_at"));
        if (!earliest || end < *earliest) earliest = end;
    }
    return *earliest;
}

// The collected amount: the payments plus the debt.
__int128 rentalCloseCheckCollection(const ContractFieldRules& rules, const Json& collection) {
    rules.object(collection, {"payments"}, {"debt"});
    std::set<std::string> methods;
    __int128 collected = 0;
    for (const Json& payment : rules.list(collection.at("payments"), 0, 3)) {
        rules.object(payment, {"method", "amount_kopecks"});
        // Each method may appear once, so two cash payments have to be merged into one by the
        // sender. This also fits the limit of three payments.
        rules.require(methods.insert(rules.oneOf(payment.at("method"), {"cash", "card", "transfer"})).second);
        collected += rules.integer(payment.at("amount_kopecks"), 1, kRentalCloseMaxKopecks);
    }
    // Debt counts towards the collected amount, so a customer who pays only part still settles the
    // whole delta on paper.
    if (const Json* debt = findMember(collection, "debt")) {
        rules.object(*debt, {"amount_kopecks", "reason"});
        collected += rules.integer(debt->at("amount_kopecks"), 1, kRentalCloseMaxKopecks);
        rules.text(debt->at("reason"), 3, 500);
    }
    return collected;
}

}  // namespace

// The checks run in payload order except for the deposit resolution, which the cash payout needs
// early and which gets its full check near the end.
RentalClosePayload parseRentalClosePayload(const Json& payload) {
    const ContractFieldRules rules(kRentalClosePayloadInvalid);
    rules.object(payload,
                 {"rental_id", "scope", "settlement_basis", "shift_id", "returned_items", "source_price_evidence",
                  "price_assertions", "collection", "comment"},
                 {"refund", "deposit_resolution", "cash_payout"});
    rules.uuid(payload.at("rental_id"));
    const bool finalScope = rules.oneOf(payload.at("scope"), {"final", "partial"}) == "final";
    const std::string basis = rules.oneOf(payload.at("settlement_basis"), {"preserve", "calculated", "early_refund"});
    rules.optionalUuid(payload.at("shift_id"));
    if (!payload.at("comment").is_null()) rules.text(payload.at("comment"), 1, 1000);
    const Instant earliestEnd = rentalCloseCheckReturnedItems(rules, payload.at("returned_items"));
    const Json* depositResolution = findMember(payload, "deposit_resolution");
    // A cash payout is accepted only for a final close with the preserve basis whose deposit is
    // returned in cash.
    if (const Json* payout = findMember(payload, "cash_payout")) {
        rules.object(*payout, {"permit_id", "permit_sha256", "intent_sha256", "prepared_at"});
        rules.uuid(payout->at("permit_id"));
        rules.sha256(payout->at("permit_sha256"));
        rules.sha256(payout->at("intent_sha256"));
        const Instant preparedAt = rules.timestamp(payout->at("prepared_at"));
        // Also guards the dereferences of `depositResolution` just below, so it cannot move after
        // them.
        rules.require(finalScope && basis == "preserve" && depositResolution != nullptr);
        const Json* action = findMember(*depositResolution, "action");
        const Json* method = findMember(*depositResolution, "method");
        rules.require(action && *action == "return" && method && *method == "cash");
        // No item may have ended before the payout was prepared; equal times pass. Prepared at
        // 12:00, ends of 12:00 and 12:30 are accepted, while an end of 11:59 is refused.
        rules.require(!(earliestEnd < preparedAt));
    }
    const Json& evidence =
        rules.object(payload.at("source_price_evidence"), {"create_operation_id", "schedule_sha256", "content_sha256"});
    rules.uuid(evidence.at("create_operation_id"));
    rules.sha256(evidence.at("schedule_sha256"));
    rules.sha256(evidence.at("content_sha256"));
    const Json& prices =
        rules.object(payload.at("price_assertions"), {"previous_total_kopecks", "previous_paid_kopecks",
                                                      "calculated_final_total_kopecks", "settlement_delta_kopecks"});
    const std::int64_t previousTotal = rules.integer(prices.at("previous_total_kopecks"), 0, kRentalCloseMaxKopecks);
    const std::int64_t previousPaid = rules.integer(prices.at("previous_paid_kopecks"), 0, kRentalCloseMaxKopecks);
    const std::int64_t finalTotal =
        rules.integer(prices.at("calculated_final_total_kopecks"), 0, kRentalCloseMaxKopecks);
    const std::int64_t delta =
        rules.integer(prices.at("settlement_delta_kopecks"), -kRentalCloseMaxKopecks, kRentalCloseMaxKopecks);
    // The delta is measured against what was paid, not against the previous total. With a previous
    // total of 100000, 60000 paid and a final total of 90000, it must be 30000.
    rules.require(delta == finalTotal - previousPaid);
    if (basis == "preserve") rules.require(previousTotal == finalTotal);
    const __int128 collected = rentalCloseCheckCollection(rules, payload.at("collection"));
    const Json* refund = findMember(payload, "refund");
    // A positive delta has to be covered exactly: for 30000, a cash payment of 20000 and a debt of
    // 10000 pass, and a refund is not allowed beside them.
    if (delta > 0) rules.require(collected == delta && refund == nullptr);
    if (delta == 0) rules.require(collected == 0 && refund == nullptr);
    if (delta < 0) {
        // Refuses a missing refund before it is dereferenced, and excludes collecting and
        // refunding in one close.
        rules.require(collected == 0 && refund != nullptr);
        rules.object(*refund, {"method", "amount_kopecks"});
        rules.oneOf(refund->at("method"), {"cash", "balance", "none"});
        // The refund amount is the delta without its sign: 60000 paid and a final total of 40000
        // give -20000, so the refund must be 20000. Method "none" still has to state that amount.
        rules.require(rules.integer(refund->at("amount_kopecks"), 1, kRentalCloseMaxKopecks) == -delta);
    }
    if (basis == "early_refund") rules.require(delta < 0);
    // A partial close that preserves the price needs a rental already paid in full, leaving
    // nothing to settle.
    if (!finalScope && basis == "preserve")
        rules.require(previousTotal == previousPaid && previousPaid == finalTotal && delta == 0);
    if (depositResolution) {
        rules.require(finalScope);
        const Json& resolution = *depositResolution;
        rules.require(resolution.is_object());
        // The action is read before the key set is checked, because it selects which set applies:
        // a return must name a method, a forfeit must give a reason, and neither accepts the
        // other's key.
        const std::string action = rules.oneOf(rules.member(resolution, "action"), {"return", "forfeit"});
        if (action == "return") {
            rules.object(resolution, {"action", "expected_held_amount_kopecks", "method"});
            rules.oneOf(resolution.at("method"), {"cash", "card", "transfer"});
        } else {
            rules.object(resolution, {"action", "expected_held_amount_kopecks", "reason"});
            rules.text(resolution.at("reason"), 3, 500);
        }
        rules.integer(resolution.at("expected_held_amount_kopecks"), 1, kRentalCloseMaxKopecks);
    }
    RentalClosePayload checked{encodeCanonicalJson(payload)};
    // The limit applies to the canonical encoding, so the size is known only after encoding.
    rules.require(checked.canonicalJson.size() <= kCommandPayloadMaxBytes);
    return checked;
}

// Decodes the text on each call, so a caller that needs several values should keep the returned
// map.
Json rentalClosePayloadMap(const RentalClosePayload& payload) {
    return decodeStoredCanonicalJsonObject(payload.canonicalJson);
}

// Anything other than "final" maps to partial, which is right only because the parser admits just
// those two values.
RentalCloseScope rentalCloseScope(const RentalClosePayload& payload) {
    return rentalClosePayloadMap(payload).at("scope") == "final" ? RentalCloseScope::finalReturn
                                                                 : RentalCloseScope::partial;
}

std::string rentalCloseRentalId(const RentalClosePayload& payload) {
    return rentalClosePayloadMap(payload).at("rental_id").get<std::string>();
}

// The revision is tested for presence before its value is read. Dependencies are not examined for
// this contract.
void checkRentalCloseEnvelope(const ContractEnvelopeFacts& envelope) {
    const std::optional<std::int64_t>& revision = envelope.expectedRevision;
    ContractFieldRules(kRentalClosePayloadInvalid)
        .require(revision && *revision >= 1 && *revision <= kRentalCloseMaxInt32);
}

}  // namespace nurv

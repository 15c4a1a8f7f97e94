/*
 * Turns a server contract answer into a RentalContractOffer and refuses it as a whole when its
 * parts do not agree. The parser reads the required texts first, then checks version, digest and
 * state, and for a signed or applied state also demands a receipt that repeats the offer's own
 * values. contractSummaryOfOffer takes its receipt id from an offer checked this way. The two word
 * functions translate between the server's state words and the enum.
 */
#include "rentals/operations/contracts/rental_contract_offer.h"

#include "core/base/errors.h"
#include "core/json/lenient_values.h"
#include "core/json/loose_json.h"
#include "rentals/operations/contracts/require_json_text_field.h"

#include <regex>
#include <set>

namespace nurv {

RentalContractOffer parseRentalContractOffer(const Json& answer) {
    const Json map = decodeServerJsonObject(answer);
    RentalContractOffer offer;
    offer.raw = map;
    offer.contract_id = requireJsonTextField(map, "contract_id");
    offer.rental_id = requireJsonTextField(map, "rental_id");
    offer.state = requireJsonTextField(map, "state");
    offer.document_sha256 = requireJsonTextField(map, "document_sha256");
    const auto version = map.find("version");
    // A missing or non-numeric version becomes 0, which the range check below then refuses
    // together with negative ones.
    offer.version = version != map.end() && version->is_number() ? toIntLenient(*version) : 0;
    offer.document = decodeServerJsonObject(map.contains("document") ? map.at("document") : Json());
    const auto receipt = map.find("receipt");
    if (receipt != map.end() && !receipt->is_null()) offer.receipt = decodeServerJsonObject(*receipt);

    static const std::regex digest("^[0-9a-f]{64}$");
    static const std::set<std::string> states = {"awaiting_signature", "signed",    "expired",
                                                 "superseded",         "cancelled", "applied"};
    if (offer.version <= 0 || !std::regex_match(offer.document_sha256, digest) || !states.contains(offer.state)) {
        throw FormatError("Некорректное предложение договора");
    }
    if (isContractSignedOrApplied(offer)) {
        // Without a receipt, r is a null Json, on which value() would throw a type error. The test
        // of offer.receipt must therefore stay first in the chain below, so that the mismatch is
        // reported as a FormatError.
        const Json& r = offer.receipt ? *offer.receipt : Json();
        const bool matches = offer.receipt && jsonTextForm(r.value("contract_id", Json())) == offer.contract_id &&
                             jsonTextForm(r.value("rental_id", Json())) == offer.rental_id && r.contains("version") &&
                             r.at("version").is_number() && toIntLenient(r.at("version")) == offer.version &&
                             jsonTextForm(r.value("document_sha256", Json())) == offer.document_sha256 &&
                             !jsonTextForm(r.value("id", Json())).empty();
        if (!matches) throw FormatError("Не совпала квитанция подписания договора");
    }
    return offer;
}

bool isContractSignedOrApplied(const RentalContractOffer& offer) {
    return offer.state == "signed" || offer.state == "applied";
}

Json contractSummaryOfOffer(const RentalContractOffer& offer) {
    if (!isContractSignedOrApplied(offer)) throw StateError("Договор ещё не подписан клиентом.");
    Json summary = Json::object();
    summary["id"] = offer.contract_id;
    summary["version"] = offer.version;
    summary["document_sha256"] = offer.document_sha256;
    // An offer built without the parser may lack a receipt; its receipt_id is then null.
    summary["receipt_id"] = offer.receipt ? offer.receipt->value("id", Json()) : Json();
    return summary;
}

// The mapping loses detail: "cancelled" becomes superseded and is written back as "superseded". An
// unknown word counts as awaiting signature, so unknown words have to be refused earlier, as the
// parser does.
RentalContractState rentalContractStateOfWord(const std::string& word) {
    if (word == "signed") return RentalContractState::signed_;
    if (word == "expired") return RentalContractState::expired;
    if (word == "superseded" || word == "cancelled") return RentalContractState::superseded;
    if (word == "applied") return RentalContractState::applied;
    return RentalContractState::awaitingSignature;
}

std::string rentalContractStateWord(RentalContractState state) {
    // The switch has no default, so a compiler can warn when a new state is not handled here.
    switch (state) {
        case RentalContractState::signed_:
            return "signed";
        case RentalContractState::expired:
            return "expired";
        case RentalContractState::superseded:
            return "superseded";
        case RentalContractState::applied:
            return "applied";
        case RentalContractState::awaitingSignature:
            break;
    }
    return "awaiting_signature";
}

}  // namespace nurv

/*
 * Turns a contract record into the offer's JSON, computing the document's digest once and using
 * that value in the offer and in a signed contract's receipt, so the two cannot differ within one
 * answer.
 */
#include "server_answers/rental_contract_answers.h"

#include "core/crypto/digests.h"
#include "core/json/canonical_json.h"

namespace nurv::serving {

// Sorting the keys makes the digest independent of insertion order: {"b":1,"a":2} and
// {"a":2,"b":1} hash alike.
std::string rentalContractDigest(const Json& document) {
    return sha256HexOfText(canonicalJsonText(document, CanonicalJsonRules::sortedKeys));
}

Json rentalContractOffer(const RentalContractRecord& contract) {
    const std::string sha256 = rentalContractDigest(contract.document);
    Json answer{{"contract_id", contract.contractId},
                {"rental_id", contract.rentalId},
                {"state", contract.state},
                {"document_sha256", sha256},
                {"version", contract.version},
                {"signing_url", contract.signingUrl},
                {"pin", contract.pin},
                {"expires_at", contract.expiresAt},
                {"document", contract.document}};
    // Other states leave the "receipt" key out rather than null. The receipt id follows from the
    // contract id, c1 giving receipt-c1, so repeated reads name the same receipt.
    if (contract.state == "signed") {
        answer["receipt"] = Json{{"id", "receipt-" + contract.contractId},
                                 {"contract_id", contract.contractId},
                                 {"rental_id", contract.rentalId},
                                 {"client_id", contract.clientId},
                                 {"version", contract.version},
                                 {"document_sha256", sha256},
                                 {"accepted_at", contract.acceptedAt}};
    }
    return answer;
}

}  // namespace nurv::serving

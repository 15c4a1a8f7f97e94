#pragma once
// The contract service's offer of a rental contract as the application reads
// it (prepare, category-prepare, GET, reissue, cancel), for the tests' fake
// server and the stand-in server: the document and its digest over the
// sorted keys, the signing page's address and PIN, and once the client
// signed, the receipt over the same digest.

#include "core/base/json.h"

#include <cstdint>
#include <string>

namespace nurv::serving {

struct RentalContractRecord {
    std::string contractId;
    std::string rentalId;
    std::string clientId;
    std::string state = "awaiting_signature";  // "signed", "cancelled"
    std::int64_t version = 1;
    std::string signingUrl;
    std::string pin;
    std::string expiresAt;  // ISO-8601 UTC
    std::string acceptedAt;
    Json document = Json::object();
};

// The SHA-256 of the document's JSON with its keys sorted.
std::string rentalContractDigest(const Json& document);
Json rentalContractOffer(const RentalContractRecord& contract);

}  // namespace nurv::serving

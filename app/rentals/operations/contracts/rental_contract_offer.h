#pragma once
// A server contract answer for a waiting rental operation, its validation,
// the contract states the signing dialog shows, and the contract reference
// that a signed offer adds to an operation payload.

#include "core/base/json.h"
#include "core/enums/enums_rentals.h"

#include <cstdint>
#include <optional>
#include <string>

namespace nurv {

struct RentalContractOffer {
    Json raw;  // the whole answer (signing_url, pin and expires_at are read from it)
    std::string contract_id;
    std::string rental_id;
    std::string state;
    std::string document_sha256;
    std::int64_t version = 0;
    Json document;
    std::optional<Json> receipt;
};

// Reads and validates an answer: FormatError "Некорректное предложение
// договора", "Не совпала квитанция подписания договора", or those of the
// field readers.
RentalContractOffer parseRentalContractOffer(const Json& answer);
bool isContractSignedOrApplied(const RentalContractOffer& offer);
// {id, version, document_sha256, receipt_id}; StateError "Договор ещё не
// подписан клиентом." unless signed or applied.
Json contractSummaryOfOffer(const RentalContractOffer& offer);
RentalContractState rentalContractStateOfWord(const std::string& word);
std::string rentalContractStateWord(RentalContractState state);

}  // namespace nurv

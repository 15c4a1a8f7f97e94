#pragma once
// One waiting rental operation that needs a signed contract: the frozen
// operation payload, side data for the screens, the server's latest offer
// and its state. Also the two calls every operation body makes inside its
// transaction: storing (or reusing) an intent, and attaching a signed
// contract to the payload it is about to stage.

#include "core/base/instant.h"
#include "core/base/json.h"
#include "core/secrets/dpapi_protector.h"
#include "core/sqlite/sqlite_database.h"
#include "core/text/money.h"
#include "rentals/operations/contracts/rental_contract_offer.h"

#include <optional>
#include <string>

namespace nurv {

class BusinessOperationStore;

struct RentalContractIntent {
    std::string intent_id;
    std::string actor_id;
    std::string rental_id;
    std::string kind;
    std::string state;
    Json payload;
    Json projection;
    std::optional<RentalContractOffer> offer;
    std::optional<Instant> occurred_at;
    std::optional<Instant> updated_at;
};

// The keys of an offer answer that are kept protected in offer_json.
inline constexpr const char* kProtectedOfferKeys[] = {"signing_url", "pin"};

// An intent from its row. The protected offer keys are opened with the
// protector; without one, or when a value cannot be opened, they are left
// out. A bad payload, projection or offer raises its FormatError.
RentalContractIntent rentalContractIntentFromRow(const Json& row, const DpapiProtector* protector = nullptr);

// The standard JSON text of a value with keys sorted at every level.
std::string encodeJsonWithSortedKeys(const Json& value);

// The intent's total_amount, else the sum of its items' prices; none when
// either does not read.
std::optional<Money> contractIntentTotalAmount(const RentalContractIntent& intent);

// Returns the live intent of the actor, rental and kind when it holds the
// same payload and projection, else inserts a new one; StateError when the
// live one differs or the arguments do not match the payload.
RentalContractIntent upsertRentalContractIntent(SqliteDatabase& tx, const std::string& actorId,
                                                const std::string& intentId, const std::string& kind,
                                                const Json& payload, const Json& projection,
                                                const std::string& rentalId, const Instant& now);

// Checks the stored intent against the signed one and the payload about to
// be staged, then adds partner_rental_contract and rental_contract.
void attachSignedContractToPayload(const BusinessOperationStore& store, SqliteDatabase& tx,
                                   const RentalContractIntent& signedIntent, Json& payload);

}  // namespace nurv

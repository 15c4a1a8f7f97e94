#pragma once
// The owner of next_rental_contract_intents outside the operation
// transactions: reading an actor's intents, storing the server's contract
// answers by their version rules, and the reissue request body. The signing
// code and URL of an offer are stored protected and dropped once the offer
// no longer waits for a signature.

#include "core/base/clock.h"
#include "core/base/json.h"
#include "core/database/main_database.h"
#include "core/secrets/dpapi_protector.h"
#include "rentals/operations/contracts/rental_contract_intent.h"

#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace nurv {

class RentalContractIntentStore {
public:
    using LogLine = std::function<void(const std::string&)>;

    RentalContractIntentStore(MainDatabase& database, DpapiProtector protector, Clock& clock = Clock::system(),
                              LogLine log = {});

    std::optional<RentalContractIntent> findOpenRentalCreateIntent(const std::string& actorId,
                                                                   const std::string& rentalId);
    // StateError "Заявка недоступна этому сотруднику." without a row.
    RentalContractIntent loadContractIntent(const std::string& intentId, const std::string& actorId);
    // Live intents, newest occurred_at first. A row that cannot be read is
    // logged and skipped, so one damaged row does not block new rentals.
    std::vector<RentalContractIntent> listOpenContractIntents(const std::string& actorId);
    std::optional<RentalContractIntent> findSignedRentalCreateIntentForClient(const std::string& actorId,
                                                                              const std::string& clientId);
    // Stores a server answer by the version rules in one transaction.
    RentalContractIntent storeContractOffer(const std::string& intentId, const std::string& actorId,
                                            const RentalContractOffer& offer);
    // The pending reissue body, else a new one stored for the next try.
    Json reissueRequestBody(const RentalContractIntent& intent);

private:
    std::shared_ptr<SqliteDatabase> openPrepared();
    std::string protectedOfferText(Json answer, const std::string& state) const;

    MainDatabase& database_;
    DpapiProtector protector_;
    Clock& clock_;
    LogLine log_;
};

}  // namespace nurv

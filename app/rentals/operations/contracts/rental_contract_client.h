#pragma once
// The server conversations of a contract intent: preparing the contract
// (by the category rules, or on the partner route where the category needs
// no document), reading its state, issuing a new signing code and cancelling
// it. Every answer is checked against the acting user before it is stored,
// and the operation ids kept in app_meta make each request repeatable.

#include "core/base/json.h"
#include "core/database/main_database.h"
#include "rentals/operations/contracts/rental_contract_intent.h"
#include "rentals/operations/contracts/rental_contract_intent_store.h"

#include <QCoroTask>

#include <functional>
#include <optional>
#include <string>

namespace nurv {

class ApiHttpError;

class RentalContractClient {
public:
    // The shell's partner route request: method, path, optional JSON body.
    using Request = std::function<QCoro::Task<Json>(std::string, std::string, std::optional<Json>)>;
    using ActorId = std::function<std::string()>;

    RentalContractClient(MainDatabase& database, RentalContractIntentStore& intents, Request request,
                         ActorId currentActorId);

    // StateError "Заявка другого сотрудника недоступна." unless the intent is
    // the current actor's.
    void requireOwnContractIntent(const RentalContractIntent& intent) const;
    QCoro::Task<RentalContractIntent> prepareRentalContract(RentalContractIntent intent);
    QCoro::Task<Json> requestRentalContractPreparation(RentalContractIntent intent);
    QCoro::Task<void> requirePartnerContractCapabilities();
    QCoro::Task<RentalContractIntent> refreshRentalContract(RentalContractIntent intent);
    QCoro::Task<RentalContractIntent> reissueRentalContract(RentalContractIntent intent);
    QCoro::Task<RentalContractIntent> cancelRentalContractIntent(RentalContractIntent intent);
    void finishContractIntentRelease(const RentalContractIntent& intent);

private:
    std::string metaKey(const char* name, const RentalContractIntent& intent) const;
    // The request path of a contract: its id only as a canonical UUID.
    static std::string contractPath(const RentalContractIntent& intent, const std::string& suffix);

    MainDatabase& database_;
    RentalContractIntentStore& intents_;
    Request request_;
    ActorId currentActorId_;
};

// {operation_id: intent id, rental_id, kind, payload}.
Json contractRequestBody(const RentalContractIntent& intent);
// The trimmed code of the answer body's detail object; none otherwise.
std::optional<std::string> apiErrorDetailCode(const ApiHttpError& error);
// The path when it is one of the partner rental and rental contract routes
// after its dot segments are resolved; else ArgumentError "Unsupported
// partner route".
std::string requirePartnerRoute(const std::string& path);

}  // namespace nurv

#pragma once
// A partner's withdrawal requests with intents: the exact body is stored per
// server, user and partner before it is sent and removed only when the
// server confirms it; a refusal the partner must act on is recorded beside
// it, and closing the refused attempt moves both into the archive.

#include "core/base/json.h"

#include <QCoroTask>

#include <exception>
#include <optional>
#include <string>

namespace nurv {

class MainDatabase;
class PartnerRentalsApiClient;

class PartnerWithdrawalIntentStore {
public:
    explicit PartnerWithdrawalIntentStore(MainDatabase& database) : database_(database) {}

    std::optional<Json> readWithdrawalIntentBody(const std::string& scope) const;
    // The body, stored or found stored; StateError "Есть неподтверждённая
    // заявка. Сначала повтори её отправку." for another stored body.
    Json storeWithdrawalIntent(const std::string& scope, const Json& body) const;
    void deleteWithdrawalIntent(const std::string& scope, const Json& body) const;
    void recordWithdrawalRejection(const std::string& scope, const Json& body, const std::string& code) const;
    // Rejection and its intent into the archive, at `archivedAt` (UTC
    // ISO-8601); StateErrors "Нет подтверждённого отказа сервера. Повтори
    // исходную заявку." and "Заявка изменилась. Обнови список.".
    void archiveRejectedWithdrawal(const std::string& scope, const std::string& archivedAt) const;

private:
    MainDatabase& database_;
};

// The request service of one partner.
struct PartnerWithdrawalService {
    const PartnerRentalsApiClient* client = nullptr;
    std::string partnerId;
};

// The sorted JSON text of [base address, actor id, partner id].
std::string withdrawalIntentScope(const PartnerWithdrawalService& service);
// The stored body of the service's scope, or none.
std::optional<Json> readPendingWithdrawalIntent(const PartnerWithdrawalService& service);

// Stores, sends and, once the answer echoes the request, forgets the body;
// returns the answer. StateErrors "Нужен вход партнёра.", "Учётная запись
// изменилась."; FormatError "Сервер не подтвердил исходную заявку."; a 409
// with a listed code is recorded as a refusal; failures pass unchanged.
QCoro::Task<Json> submitWithdrawalRequest(PartnerWithdrawalService service, Json body);

// The Russian text of a stated refusal, or none.
std::optional<std::string> withdrawalRejectionMessage(const std::exception_ptr& failure);

}  // namespace nurv

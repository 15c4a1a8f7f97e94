#pragma once
// Payouts to partners with local intents: the exact request body is stored
// under its operation id before it is sent, a retry resends the stored body,
// a receipt that echoes the payout confirms it, a stated refusal removes it,
// and while one is unconfirmed the same operator starts no other payout to
// that partner.

#include "core/base/errors.h"
#include "core/base/json.h"

#include <QCoroTask>

#include <optional>
#include <string>
#include <vector>

namespace nurv {

class MainDatabase;
class PartnerRentalsApiClient;

struct PartnerPayoutIntent {
    std::string operation_id;
    std::string actor_id;
    Json body = Json::object();
    std::optional<Json> receipt;
};

// One row of next_partner_payout_intents.
PartnerPayoutIntent readPayoutIntentRow(const Json& row);

// A refusal the server stated: the Russian message the operator sees.
class PartnerPayoutRejection : public StateError {
public:
    using StateError::StateError;
};

// The intent could not be written (database locked, full or damaged):
// nothing was saved and nothing was sent.
class PartnerPayoutNotStored : public StateError {
public:
    PartnerPayoutNotStored()
        : StateError(
              "Выплата не записана: заявку не удалось сохранить на этом компьютере, на сервер ничего не "
              "отправлено. Повтори, когда база данных станет доступна.") {}
};

// The server accepted the payout, and its receipt could not be written: the
// intent stays unconfirmed, and its repeat carries the same operation id,
// which the server answers with the same receipt instead of paying again.
class PartnerPayoutReceiptNotStored : public StateError {
public:
    PartnerPayoutReceiptNotStored()
        : StateError(
              "Сервер принял выплату, но квитанцию не удалось сохранить на этом компьютере. Повтори, когда база "
              "данных станет доступна: повтор не проведёт выплату второй раз.") {}
};

class PartnerPayoutIntentStore {
public:
    explicit PartnerPayoutIntentStore(MainDatabase& database) : database_(database) {}

    // The operator's unconfirmed intents for the partner, newest first.
    std::vector<PartnerPayoutIntent> listUnconfirmedPayoutIntents(const std::string& actorId,
                                                                  const std::string& partnerId) const;
    // A new unconfirmed intent, or the identical stored one (confirmed or
    // not); FormatErrors for a body without its ids, time or a two-decimal
    // amount; StateErrors for another body under the id or another
    // unconfirmed payout of the operator to the partner.
    PartnerPayoutIntent storePayoutIntent(const std::string& actorId, const Json& body,
                                          const std::string& partnerId) const;
    void storePayoutReceipt(const PartnerPayoutIntent& intent, const Json& receipt) const;
    void deleteUnconfirmedPayoutIntent(const PartnerPayoutIntent& intent) const;

private:
    MainDatabase& database_;
};

// The rejection a failed payout answer states, or none (the intent stays).
std::optional<PartnerPayoutRejection> payoutRejectionFor(int status, const std::string& body);

// The whole payout: stores the intent, sends its stored body (a confirmed one
// returns its receipt unsent) and returns the accepted receipt. A database
// failure while storing the intent is PartnerPayoutNotStored, while storing
// the accepted receipt PartnerPayoutReceiptNotStored.
QCoro::Task<Json> submitPartnerPayout(const PartnerRentalsApiClient* client, std::string partnerId, Json body);

}  // namespace nurv

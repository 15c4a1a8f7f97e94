#pragma once
// The client's own promo code, looked up when a booking is issued so that
// the promo code field starts with it.

#include "cache/records/client_record.h"
#include "rentals/operations/promotions/rental_promotions_client.h"

#include <QCoroTask>

#include <functional>
#include <optional>
#include <string>

namespace nurv {

// GET "/clients/" and the id on the rental promotions API: the answer's
// "code" as text, empty when it has none. The id enters the path only as a
// canonical UUID (StateError "client must have a valid server UUID."
// otherwise); a failed request raises.
QCoro::Task<std::string> fetchClientPromoCode(RentalPromotionsClient* client, std::string clientServerId);

struct ClientPromoCodeLookup {
    bool enabled = false;  // the rental promotions switch
    std::function<QCoro::Task<std::string>(std::string clientServerId)> fetch;
};

// The promo code field while its dialog is shown; null once it is gone.
using PromoCodeFieldAccess = std::function<std::string*()>;

// With the switch on and a client with a server id, asks for the client's
// code; when it arrives, the dialog is still shown and the field is still
// empty, the field takes it. A failed request changes nothing and shows
// nothing. True when the field was filled.
QCoro::Task<bool> prefillBookingIssuePromoCode(ClientPromoCodeLookup lookup, std::optional<ClientRecord> client,
                                               PromoCodeFieldAccess field);

}  // namespace nurv

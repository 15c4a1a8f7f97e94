/*
 * Looks up a client's promo code and puts it into the issue dialog's field without overwriting
 * anything typed there.
 */
#include "rentals/screens/initial/client_promo_code.h"

#include "core/base/text.h"
#include "core/base/value_text_form.h"
#include "rentals/operations/inputs/uuid_path_segment.h"

#include <exception>

namespace nurv {

// The id is checked before the request, so a bad one sends nothing. The client pointer must stay
// valid until the answer arrives.
QCoro::Task<std::string> fetchClientPromoCode(RentalPromotionsClient* client, std::string clientServerId) {
    const std::string segment = uuidPathSegment(clientServerId, "client");
    const Json answer = co_await client->requestRentalPromotionsJson("GET", "/clients/" + segment, std::nullopt);
    if (!answer.is_object()) co_return std::string();
    const auto code = answer.find("code");
    co_return code == answer.end() ? std::string() : valueTextForm(*code);
}

// Takes its arguments by value because the coroutine goes on after the caller's statement has
// ended.
QCoro::Task<bool> prefillBookingIssuePromoCode(ClientPromoCodeLookup lookup, std::optional<ClientRecord> client,
                                               PromoCodeFieldAccess field) {
    if (!lookup.enabled || !lookup.fetch || !client) co_return false;
    const std::string serverId = trimText(client->local_client_id.value_or(std::string()));
    if (serverId.empty()) co_return false;
    std::string code;
    try {
        code = co_await lookup.fetch(serverId);
    } catch (const std::exception&) {
        // The field is only a convenience: a failed lookup leaves it as it is.
        co_return false;
    }
    // Asked for only after the wait, since the dialog may have closed or the user may have typed
    // meanwhile.
    std::string* text = field ? field() : nullptr;
    if (text == nullptr || !text->empty() || code.empty()) co_return false;
    *text = code;
    co_return true;
}

}  // namespace nurv

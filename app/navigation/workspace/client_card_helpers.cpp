/*
 * Each answer depends on its arguments alone, so callers ask again whenever the clients, captures
 * or outbox rows change.
 */
#include "navigation/workspace/client_card_helpers.h"

#include "core/base/text.h"

namespace nurv {

bool isClientDocumentLocked(const std::string& documentNumber, bool administrator) {
    return !trimText(documentNumber).empty() && !administrator;
}

std::optional<PromoCodeFieldOptions> clientPromoCodeField(bool rentalPromotionsEnabled, bool clientSelected) {
    if (!rentalPromotionsEnabled || clientSelected) return std::nullopt;
    return PromoCodeFieldOptions{"Промокод на прокат",
                                 "Код сохранится с клиентом. Скидка проверяется при оформлении проката."};
}

bool isClientPhotoBusy(std::int64_t clientId, const std::set<std::int64_t>& uploadingClientIds,
                       const std::optional<std::int64_t>& lastCaptureClientId,
                       const std::vector<ClientPhotoOutboxRow>& photoOutbox) {
    if (uploadingClientIds.contains(clientId)) return true;
    // With no last capture the empty optional equals no id, so this returns false.
    if (lastCaptureClientId != clientId) return false;
    for (const ClientPhotoOutboxRow& row : photoOutbox) {
        // For a capture of client 7, one local row of 7 ends the wait; rows of other clients do
        // not.
        if (row.client_id == clientId && !row.local_id.starts_with("srv:")) return false;
    }
    return true;
}

}  // namespace nurv

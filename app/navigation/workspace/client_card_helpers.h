#pragma once
// Small answers the client card asks the workspace: whether the document
// field is locked, the promo code field of a new client, and whether a photo
// of the client is still on its way.

#include "core/records/client_photo_outbox_row.h"

#include <cstdint>
#include <optional>
#include <set>
#include <string>
#include <vector>

namespace nurv {

// A client with a document number (trimmed, non-empty) keeps it locked for
// a user without an administrator role name.
bool isClientDocumentLocked(const std::string& documentNumber, bool administrator);

struct PromoCodeFieldOptions {
    std::string label;
    std::string helperText;
};

// Offered only with rental promotions on and no client selected.
std::optional<PromoCodeFieldOptions> clientPromoCodeField(bool rentalPromotionsEnabled, bool clientSelected);

// An upload for the client is running, or the client's photo capture was
// started last and no local photo row of the client exists yet (rows whose
// local id starts "srv:" are server rows, not local ones).
bool isClientPhotoBusy(std::int64_t clientId, const std::set<std::int64_t>& uploadingClientIds,
                       const std::optional<std::int64_t>& lastCaptureClientId,
                       const std::vector<ClientPhotoOutboxRow>& photoOutbox);

}  // namespace nurv

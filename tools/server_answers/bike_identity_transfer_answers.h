#pragma once
// The number and QR transfer as the organisation's server plays it: the
// preview of swapping the inventory numbers and QR codes of two bike cards
// (with a token that the execution must send back) and the execution,
// which checks the expected revisions, the token, the reason and the typed
// confirmation before it swaps the two cards in one step.

#include "core/base/json.h"

#include <cstdint>
#include <string>

namespace nurv::serving {

// One card as the server keeps it: its id, revision and `bikes` payload
// (name, status, inventory_number, qr_code, ...).
struct TransferBikeCard {
    std::string id;
    std::int64_t revision = 1;
    Json payload = Json::object();
};

// The preview of moving the source's number and QR (the stored code, else
// the card's own "KR-BIKE:" code) to the target; the blockers and warnings
// as given.
Json bikeIdentityPreviewAnswer(const TransferBikeCard& source, const TransferBikeCard& target,
                               const std::string& previewToken, Json blockers = Json::array(),
                               Json warnings = Json::array());

struct BikeIdentityExecuteOutcome {
    int status = 200;
    Json answer;
    bool swapped = false;
};

// 409 "bike_inventory_transfer_revision_conflict" when an id or expected
// revision differs from the cards, 409 "preview_token_mismatch" for another
// token, 422 "bike_inventory_transfer_invalid" without a reason of 3 to
// 1000 characters or the confirmation "ПЕРЕНЕСТИ" or an operation id; else
// 200 {"status": "transferred"} and the two cards swapped (numbers and QR
// codes exchanged, a card without a stored code giving its own "KR-BIKE:"
// code; revisions moved on).
BikeIdentityExecuteOutcome bikeIdentityExecuteOutcome(const Json& body, TransferBikeCard& source,
                                                      TransferBikeCard& target, const std::string& previewToken);

}  // namespace nurv::serving

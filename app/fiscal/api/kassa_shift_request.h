#pragma once
// The register shift request of the cash shift flows over the register
// client: POST /api/v3/kassa/shift with {"point_id": register key,
// "action": "open" or "close"}, a server refusal mapped to its message,
// the answer's "shift" object read. A client is made for each request;
// making it may fail like the request.

#include "cash/shifts/register/kassa_shift_sync.h"
#include "fiscal/api/kassa_api_client.h"

#include <functional>
#include <memory>

namespace nurv {

using KassaApiClientFactory = std::function<std::shared_ptr<KassaApiClient>()>;

KassaShiftRequest kassaShiftRequestOver(KassaApiClientFactory makeClient);

}  // namespace nurv

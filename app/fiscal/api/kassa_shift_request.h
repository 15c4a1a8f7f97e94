#pragma once
// The register shift request of a point: the server is asked to open or
// close the shift of the point's register, and its answer is read with the
// cash shift flow's reader.

#include "cash/shifts/register/kassa_shift_sync.h"
#include "fiscal/api/kassa_api_client.h"

#include <QCoroTask>

#include <functional>
#include <memory>
#include <string>

namespace nurv {

// POST /api/v3/kassa/shift with {"point_id": key, "action": action} under
// withServerErrorMapping, parsed by parseKassaShiftAnswer. The action must be
// "open" or "close" and the key not blank (ArgumentError before sending).
QCoro::Task<KassaShiftAnswer> requestKassaShift(KassaApiClient* client, std::string registerKey, std::string action);

// The cash shift flows' request over the register client: a client is made
// for each request; making it may fail like the request.
using KassaApiClientFactory = std::function<std::shared_ptr<KassaApiClient>()>;
KassaShiftRequest kassaShiftRequestOver(KassaApiClientFactory makeClient);

}  // namespace nurv

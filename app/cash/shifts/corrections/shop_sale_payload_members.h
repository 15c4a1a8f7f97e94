#pragma once
// The members of a stored shop sale row the sales journal reads, found in
// one pass over the payload instead of one scan per member.

#include "core/base/json.h"

namespace nurv {

struct ShopSalePayloadMembers {
    Json* id = nullptr;
    Json* kind = nullptr;
    Json* status = nullptr;
    Json* payloadJson = nullptr;
    Json* pointId = nullptr;
    Json* occurredAt = nullptr;
    Json* cashEntries = nullptr;
    Json* stockLines = nullptr;
    Json* lines = nullptr;
    Json* inventorySale = nullptr;
    Json* soldInventoryId = nullptr;
    Json* totalAmount = nullptr;
    Json* bonusAmount = nullptr;
    Json* employeeId = nullptr;
    Json* clientId = nullptr;
};

// The members an object holds (none for another value); each is the one
// find() gives.
ShopSalePayloadMembers shopSalePayloadMembers(Json& object);

}  // namespace nurv

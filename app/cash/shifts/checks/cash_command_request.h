#pragma once
// The request record of a cash shift command (operation id, kind, time,
// shift id) and its validated construction.

#include "core/base/instant.h"
#include "session/signin/network_budget.h"

#include <string>

namespace nurv {

struct CashCommandRequest {
    std::string operationId;  // lower-case UUID
    std::string kind;         // cash_shift_open, _close, _reconciliation, cash_drawer_adjustment
    Instant occurredAt;       // UTC
    std::string shiftId;      // lower-case UUID; empty only for a drawer adjustment
};

// Trims and lower-cases the ids and the kind, takes the time in UTC. The
// operation id must be a UUID of version 1 to 5 with the variant bits 10
// (ArgumentError "operationId: Expected UUID"), the kind one of the four
// ("kind: Unsupported cash command"), and the shift id, required but for a
// drawer adjustment, of the same form ("shiftId: Expected shift UUID").
CashCommandRequest newCashCommandRequest(const std::string& operationId, const std::string& kind, Instant occurredAt,
                                         const std::string& shiftId = "");

// A close of the shift with a new random operation id, now.
CashCommandRequest newShiftCloseRequest(const std::string& shiftId, Instant now);
// An opening with new random operation and shift ids, now; not validated.
CashCommandRequest newShiftOpenRequest(Instant now);

// The best-effort budget of the shift flows before a dialog: the deadline
// now + 5 s, 5 s per request, one attempt.
NetworkBudget shortNetworkBudget(Instant now);

}  // namespace nurv

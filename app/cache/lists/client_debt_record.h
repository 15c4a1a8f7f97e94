#pragma once
// One client debt from the entity cache: a damage the client card recorded
// or a debt the server holds, with the rental, repair or item it came from.

#include "cache/store/cached_entity_record.h"
#include "core/base/instant.h"
#include "core/text/money.h"

#include <optional>
#include <string>

namespace nurv {

struct ClientDebtRecord {
    std::string client_id;  // not trimmed
    std::string source_type;
    std::optional<std::string> rental_id;
    std::optional<std::string> repair_id;
    std::optional<std::string> inventory_id;
    Money amount;
    Money outstanding_amount;
    std::string reason;
    std::string status;
    Instant occurred_at;
};

// Lenient: a debt without a readable occurred_at counts as occurring `now`
// (the moment of reading), as a local time.
ClientDebtRecord projectClientDebtRecord(const CachedEntityRecord& row, const Instant& now);

// Status "open" (trimmed, any case) and at least a kopeck outstanding.
bool isOpenClientDebt(const ClientDebtRecord& debt);

}  // namespace nurv

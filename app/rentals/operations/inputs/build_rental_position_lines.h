#pragma once
// The cash rows of an operation's money lines: each line checked, given an id
// that a retried operation reproduces, and filled with the operation's point,
// shift, employee and time.

#include "core/base/instant.h"
#include "core/base/json.h"
#include "core/text/money.h"
#include "rentals/operations/scope/rental_command_scope.h"
#include "session/records/login_record.h"

#include <optional>
#include <string>
#include <vector>

namespace nurv {

struct CashEntryDraft {
    std::optional<std::string> id;  // a server id chosen in advance
    Money amount;
    std::string payment_method;
    std::string category;
    std::string comment;
};

// The login's full name, else its login name; empty without a login.
std::string cashActorName(const LoginRecord* login);

// The rows, sorted by their line keys. The row's date is the local calendar
// date of the operation time, the day the cash journal counts it for.
Json buildRentalPositionLines(const LoginRecord* login, const RentalCommandScope& scope,
                              const std::vector<CashEntryDraft>& drafts, const std::string& kind,
                              const Instant& occurredAt, const std::string& operationId, const std::string& entityId);

}  // namespace nurv

#pragma once
// An applied correction of cash rows, as a business operation of kind
// "…_correction" records it, and the lenient object reader it uses.

#include "core/base/json.h"
#include "core/text/money.h"

#include <optional>
#include <set>
#include <string>
#include <string_view>

namespace nurv {

struct CashCorrectionNote {
    std::set<std::string> targets;  // ids of the cash rows and documents it touched
    std::string occurred_at;        // ISO-8601 as stored; compared as text
    std::string actor_user_id;
    std::string reason;
    std::optional<Money> previous_amount;
    std::optional<Money> amount;
};

// The note of a cached business operation's payload_json text; nothing when
// it is no applied correction or names no target. Never raises.
std::optional<CashCorrectionNote> parseCashCorrectionNote(std::string_view payloadJson);

// An object as it is; a text that, trimmed, begins with "{" decoded (an
// empty object when that fails or gives no object); else an empty object.
Json coerceJsonObject(const Json& value);

}  // namespace nurv

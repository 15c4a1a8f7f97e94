/*
 * Turns a JSON text into an instant only when both its written suffix and the parsed result say
 * UTC.
 */
#include "rentals/operations/authority/snapshot_utc_time.h"

#include <string>
#include <string_view>

namespace nurv {

std::optional<Instant> readSnapshotUtcTime(const Json& value) {
    if (!value.is_string()) return std::nullopt;
    const std::string_view text = value.get_ref<const std::string&>();
    // A lower-case "z" or "+03:00" already stops here, before parsing.
    const bool utcSuffix = text.ends_with("Z") || text.ends_with("+00:00");
    if (!utcSuffix) return std::nullopt;
    const std::optional<Instant> instant = Instant::parseIso8601(text);
    if (!instant || !instant->isUtc()) return std::nullopt;
    return instant;
}

}  // namespace nurv

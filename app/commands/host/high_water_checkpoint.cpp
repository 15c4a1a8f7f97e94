/*
 * Builds, writes and reads the checkpoint object. The reader settles the object's shape and types
 * first, then hands the values to the function that also makes new checkpoints, so the range and
 * digest rules stand in one place. Each refusal here raises the same text, so a caller cannot tell
 * from it which check failed.
 */
#include "commands/host/high_water_checkpoint.h"

#include "commands/fields/contract_field_rules.h"
#include "core/base/errors.h"

#include <limits>
#include <utility>

namespace nurv {

namespace {

constexpr std::int64_t kHighWaterCheckpointMaxCount = std::numeric_limits<std::int32_t>::max();

[[noreturn]] void refuseHighWaterCheckpoint() { throw FormatError("Invalid cash payout checkpoint."); }

}  // namespace

HighWaterCashCheckpoint makeHighWaterCashCheckpoint(std::int64_t count, std::string sha256) {
    if (count < 1 || count > kHighWaterCheckpointMaxCount || !isLowerHexText(sha256, 64)) {
        refuseHighWaterCheckpoint();
    }
    return HighWaterCashCheckpoint{count, std::move(sha256)};
}

Json encodeHighWaterCashCheckpoint(const HighWaterCashCheckpoint& checkpoint) {
    Json object = Json::object();
    object["format"] = kHighWaterCheckpointFormat;
    object["count"] = checkpoint.count;
    object["sha256"] = checkpoint.sha256;
    return object;
}

HighWaterCashCheckpoint readHighWaterCashCheckpoint(const Json& value) {
    // Three members here and three different names found below leave no room for an extra key.
    if (!value.is_object() || value.size() != 3) refuseHighWaterCheckpoint();
    const Json* format = findMember(value, "format");
    const Json* count = findMember(value, "count");
    const Json* sha256 = findMember(value, "sha256");
    if (format == nullptr || count == nullptr || sha256 == nullptr) refuseHighWaterCheckpoint();
    // The type test comes first because get<std::string>() on another type raises the JSON
    // library's own error.
    if (!format->is_string() || format->get<std::string>() != kHighWaterCheckpointFormat) refuseHighWaterCheckpoint();
    // A number written as 3.0 is held as floating point and is refused.
    if (!count->is_number_integer() || !sha256->is_string()) refuseHighWaterCheckpoint();
    // Counts above the limit, unsigned ones included, are refused before the signed read.
    if (count->is_number_unsigned() &&
        count->get<std::uint64_t>() > static_cast<std::uint64_t>(kHighWaterCheckpointMaxCount)) {
        refuseHighWaterCheckpoint();
    }
    // Zero and negative counts get this far and are refused inside this call.
    return makeHighWaterCashCheckpoint(count->get<std::int64_t>(), sha256->get<std::string>());
}

}  // namespace nurv

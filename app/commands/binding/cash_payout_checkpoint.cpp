/*
 * Converts a payout count and digest to and from a strict JSON object. Reading checks the object's
 * shape and then goes through the same factory as code does, so both meet one set of limits and
 * fail with one error. Encoding does no checks of its own.
 */
#include "commands/binding/cash_payout_checkpoint.h"

#include "commands/binding/binding_field_rules.h"
#include "core/base/errors.h"

namespace nurv {

namespace {

[[noreturn]] void refuseCashPayoutCheckpoint() { throw FormatError("Invalid cash payout checkpoint."); }

}  // namespace

CashPayoutCheckpoint CashPayoutCheckpoint::make(std::int64_t count, std::string sha256) {
    // Zero is refused, so a checkpoint covers at least one payout; the upper limit itself is
    // allowed.
    if (count < 1 || count > kCashPayoutCheckpointMaxCount || !isLowerHexSha256Text(sha256)) {
        refuseCashPayoutCheckpoint();
    }
    return CashPayoutCheckpoint{count, std::move(sha256)};
}

Json encodeCashPayoutCheckpoint(const CashPayoutCheckpoint& checkpoint) {
    Json object = Json::object();
    object["format"] = kCashPayoutCheckpointFormat;
    object["count"] = checkpoint.count;
    object["sha256"] = checkpoint.sha256;
    return object;
}

bool cashPayoutCheckpointEquals(const CashPayoutCheckpoint& checkpoint,
                                const std::optional<CashPayoutCheckpoint>& other) {
    // An absent checkpoint equals none.
    return other && other->count == checkpoint.count && other->sha256 == checkpoint.sha256;
}

CashPayoutCheckpoint readCashPayoutCheckpoint(const Json& value) {
    // Size three together with the three names found below rules out extra members: a fourth one,
    // "note", makes the size 4 and is refused.
    if (!value.is_object() || value.size() != 3) refuseCashPayoutCheckpoint();
    const Json* format = findMember(value, "format");
    const Json* count = findMember(value, "count");
    const Json* sha256 = findMember(value, "sha256");
    if (!format || !count || !sha256 || !format->is_string() ||
        format->get<std::string>() != kCashPayoutCheckpointFormat ||
        !(count->is_number_integer() || count->is_number_unsigned()) || !sha256->is_string()) {
        refuseCashPayoutCheckpoint();
    }
    // Checked before the signed conversion, which would turn 2^63 into a negative number. Negative
    // counts pass here and are refused by the factory.
    if (count->is_number_unsigned() && count->get<std::uint64_t>() > static_cast<std::uint64_t>(INT64_MAX)) {
        refuseCashPayoutCheckpoint();
    }
    return CashPayoutCheckpoint::make(count->get<std::int64_t>(), sha256->get<std::string>());
}

}  // namespace nurv

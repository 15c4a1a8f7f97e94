/*
 * Checks a count and digest when a checkpoint is constructed, so encoding and comparing work on
 * values already in range and need no checks of their own.
 */
#include "commands/proofs/cash_payout_checkpoint.h"

#include "commands/fields/contract_field_rules.h"
#include "core/json/contract_readers.h"

namespace nurv {

CashPayoutCheckpoint::CashPayoutCheckpoint(std::int64_t count, std::string sha256)
    : count_(count), sha256_(std::move(sha256)) {
    // The test reads the members, because the sha256 parameter has already been moved from. A
    // throw here leaves no object behind.
    if (count_ < 1 || count_ > 2147483647 || !isLowerHexText(sha256_, 64))
        throwContractFormatError(kCashPayoutCheckpointInvalid);
}

Json encodeCashPayoutCheckpoint(const CashPayoutCheckpoint& checkpoint) {
    Json object = Json::object();
    object["format"] = kCashPayoutCheckpointFormat;
    object["count"] = checkpoint.count();
    object["sha256"] = checkpoint.sha256();
    return object;
}

bool cashPayoutCheckpointEquals(const CashPayoutCheckpoint& checkpoint,
                                const std::optional<CashPayoutCheckpoint>& other) {
    return other && other->count() == checkpoint.count() && other->sha256() == checkpoint.sha256();
}

}  // namespace nurv

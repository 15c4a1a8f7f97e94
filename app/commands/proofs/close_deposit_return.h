#pragma once
// The part of the close proof that covers a final close returning a held
// cash deposit: the ids derived from the operation ids, the intent digest
// and the five new entities with their postings.

#include "commands/envelope/authoritative_entity.h"
#include "commands/envelope/command_envelope.h"
#include "core/base/json.h"

#include <cstdint>
#include <string>
#include <vector>

namespace nurv {

// The ids of a deposit return, all name-based UUIDs of version 5.
struct DepositReturnIds {
    std::string eventId;
    std::string cashOperationId;
    std::string financialTransactionId;
    std::string receiveEventId;
    std::string receiveFinancialId;
    std::string liabilityPostingId;
    std::string fundingPostingId;
};

inline constexpr const char* kDepositLiabilityLineKey = "deposit-liability-return";
inline constexpr const char* kDepositFundingLineKey = "deposit-funding-return";

// From the close's operation id and the rental's create operation id; a
// namespace that is not a canonical UUID raises "uuid_invalid".
DepositReturnIds deriveDepositReturnIds(const std::string& operationId, const std::string& createOperationId);

// `scope` final and a deposit resolution of exactly action "return", method
// "cash" and a held amount of 1..999999999999 kopecks.
bool isFinalCashDepositReturn(const Json& payload);

// The deposit resolution intent digest of the close for the rental payload
// `rental`.
std::string depositResolutionIntentSha256(const CommandEnvelope& command, const DepositReturnIds& ids,
                                          const Json& rental, std::int64_t heldKopecks);

// The deposit's entities of the receipt agree with the close (`payload` its
// payload map, `rental` the rental entity's payload).
bool depositReturnEntitiesMatch(const CommandEnvelope& command, const Json& payload, const Json& rental,
                                const std::vector<AuthoritativeEntity>& entities);

}  // namespace nurv

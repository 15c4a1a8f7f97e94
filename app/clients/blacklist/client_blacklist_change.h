#pragma once
// A client put on the blacklist or taken off it, on the current backend: the
// cached clients row shows the new state at once and the
// client_blacklist_change command waits in the outbox, both in one
// transaction.

#include "cache/records/client_record.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace nurv {

class BusinessOperationStore;

inline constexpr std::size_t kClientBlacklistReasonMinLength = 3;
inline constexpr std::size_t kClientBlacklistReasonMaxLength = 500;

struct ClientBlacklistChangeResult {
    std::string operationId;
    std::string clientId;
    std::int64_t revision = 0;
};

// True when the trimmed reason has 3 to 500 characters.
bool isAcceptableBlacklistReason(std::string_view reason);

// Fails with the English state errors of a missing entity id, point or
// cached row, a reason outside 3..500 characters or a revision below 1.
ClientBlacklistChangeResult stageClientBlacklistChange(BusinessOperationStore& store, bool blacklisted,
                                                       const ClientRecord& client, const std::string& pointId,
                                                       const std::string& reason);

// The status line after a change.
std::string clientBlacklistChangeNotice(bool blacklisted);

}  // namespace nurv

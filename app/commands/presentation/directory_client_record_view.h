#pragma once
// The client record the shell lists for a record of the pilot's client
// directory, with the client's local state laid over it, and the way a
// listed record is found again by its number.

#include "cache/records/client_record.h"
#include "cache/store/rental_point.h"
#include "commands/directory/client_directory_record.h"
#include "commands/presentation/local_client_state.h"

#include <cstdint>
#include <optional>
#include <string_view>
#include <vector>

namespace nurv {

inline constexpr const char* kClientAttentionMarker = "attention_v3";
inline constexpr const char* kClientPendingMarker = "pending_v3";

// The first four bytes of the SHA-256 of the text's UTF-8 bytes, big-endian,
// top bit cleared: 0 to 2147483647. Shown as the record's number; two
// clients may share one, so a number alone never names a client.
std::int64_t stableClientNumber(std::string_view text);

// `points` are the shell's rental points, which give the registration
// point's name; `localState` is the client's local state, if any.
ClientRecord clientRecordFromDirectory(const ClientDirectoryRecord& record, const std::vector<RentalPoint>& points,
                                       const LocalClientState* localState = nullptr);

}  // namespace nurv

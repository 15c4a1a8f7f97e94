#pragma once
// What a rental, booking or repair row shows of the client it names: the
// client's number, display name and normalised phone. The lookup maps hold
// these instead of whole client records or parsed rows, so a season's
// clients stay small in memory while the lists keep their lookups.

#include "cache/records/client_record.h"

#include <cstdint>
#include <string>

namespace nurv {

struct ClientLookupRecord {
    std::int64_t id = 0;
    std::string local_client_id;
    std::string display_name;  // clientDisplayName of the record
    std::string phone_normalized;
};

ClientLookupRecord clientLookupRecordOf(const ClientRecord& client);

}  // namespace nurv

/*
 * Copies from a client record just the fields a lookup shows, with a missing local id as empty
 * text.
 */
#include "cache/records/client_lookup_record.h"

namespace nurv {

ClientLookupRecord clientLookupRecordOf(const ClientRecord& client) {
    return ClientLookupRecord{client.id, client.local_client_id.value_or(""), clientDisplayName(client),
                              client.phone_normalized};
}

}  // namespace nurv

#pragma once
// The client record of one cached `clients` entity.

#include "cache/records/client_lookup_record.h"
#include "cache/records/client_record.h"
#include "cache/store/cached_entity_record.h"

#include <cstdint>
#include <string>

namespace nurv {

// `debt` is supplied by the caller: the client lists pass the sum of the
// client's open debts, the lookup by entity id passes nothing.
ClientRecord projectClientRecord(const CachedEntityRecord& row, Money debt = Money());
// The same record written into `client`, which must be a default record: a
// list builds its records where they stay instead of moving each into place.
void projectClientRecordInto(ClientRecord& client, const CachedEntityRecord& row, Money debt = Money());
// Only what a row naming the client shows of it, as the full projection
// gives it, without the fields no lookup reads.
ClientLookupRecord projectClientLookupRecord(const CachedEntityRecord& row);

// The entity number of a referenced client id (not blank): that of the
// looked-up client when it was projected from the row of this id, which
// spares the digest, else computed from the id.
std::int64_t referencedClientNumber(const ClientLookupRecord* client, const std::string& clientId);

}  // namespace nurv

#pragma once
// The rules the cached client and client debt lists share: which cached
// clients are one person, which of their rows is shown, and how the debt
// list is filtered and ordered.

#include "cache/lists/client_debt_record.h"
#include "cache/records/client_record.h"
#include "cache/store/cached_entity_record.h"

#include "core/base/instant.h"

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace nurv {

// "phone:" and the normalised phone; for a client without a usable phone
// "id:" and its entity id, or its numeric id when that is blank.
std::string clientIdentityKey(const ClientRecord& client);

// 1 for a name, 4 for a document, 2 for an address or comment, 2 for a
// photo, 1 for a club card.
int clientRecordCompleteness(const ClientRecord& client);

// True when the candidate replaces the record chosen so far for the same
// identity key: the later update, else the higher revision, else the more
// complete record, else the later creation.
bool preferClientCandidate(const ClientRecord& chosen, const CachedEntityRecord& chosenRow,
                           const ClientRecord& candidate, const CachedEntityRecord& candidateRow);

// What preferClientCandidate needs of a cached row, so that a list can keep
// it instead of the row: the payload's updated_at (else the row's
// changed_at) and the revision.
struct ClientRowFacts {
    std::optional<Instant> updatedAt;
    std::int64_t revision = 1;
};
ClientRowFacts clientRowFacts(const CachedEntityRecord& row);
bool preferClientCandidate(const ClientRecord& chosen, const ClientRowFacts& chosenRow, const ClientRecord& candidate,
                           const ClientRowFacts& candidateRow);

// The client filter (ignored when blank) compares the debt's client id
// exactly with the trimmed filter.
bool matchesClientDebtFilter(const ClientDebtRecord& debt, std::string_view clientIdFilter, bool onlyOpen);
// True when `a` occurred later than `b`.
bool compareClientDebtsNewestFirst(const ClientDebtRecord& a, const ClientDebtRecord& b);

}  // namespace nurv

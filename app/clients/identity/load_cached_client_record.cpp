/*
 * Looks up one cached client by id and turns its row and open debts into a record, or returns
 * nothing when there is no client to show.
 */
#include "clients/identity/load_cached_client_record.h"

#include "cache/lists/cached_client_lists.h"
#include "cache/records/projections/client_projection.h"
#include "core/base/text.h"

#include <map>

namespace nurv {

std::optional<ClientRecord> loadCachedClientRecord(EntityCacheStore& store, const Clock& clock,
                                                   const std::string& entityId) {
    // The trimmed id serves both the row lookup and the debt map, so the two cannot disagree.
    const std::string id = trimText(entityId);
    if (id.empty()) return std::nullopt;
    const std::optional<CachedEntityRecord> row = store.findCachedEntityById("clients", id);
    if (!row || row->operation == "delete") return std::nullopt;
    const std::map<std::string, Money> debts = sumOpenClientDebts(store, clock, id);
    const auto debt = debts.find(id);
    // A client absent from the debt map gets a default Money value.
    ClientRecord client = projectClientRecord(*row, debt == debts.end() ? Money() : debt->second);
    if (isBlank(clientDisplayName(client)) && isBlank(client.phone) && isBlank(client.phone_normalized))
        return std::nullopt;
    return client;
}

}  // namespace nurv

#pragma once
// Clients by entity id, as the rental, booking and repair projections look
// up the client a payload names. The map decodes every row once, when it is
// built, into what those rows show of a client (ClientLookupRecord) and
// keeps neither the rows nor their parsed payloads: the rental lists keep
// their lookups between passes, and a season's parsed client rows are many
// times the size of these records. Lookups may come from several threads
// (a pass shares its lookup maps); the map does not change after it is
// built but through insert. Copies share the decoded records.

#include "cache/records/client_lookup_record.h"
#include "cache/records/client_record.h"
#include "cache/store/cached_entity_record.h"

#include <cstddef>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

namespace nurv {

class CachedClientsMap {
public:
    CachedClientsMap() = default;
    // Over the rows of the clients type; of two rows with one id the later
    // one stands.
    explicit CachedClientsMap(const std::vector<CachedEntityRecord>& rows);

    // Puts an already projected client under `id`, replacing what stood there.
    // Not while other threads look clients up.
    void insert(const std::string& id, const ClientRecord& client);
    // The client of the exact id, or null. The record stays put until the
    // next insert of its id.
    const ClientLookupRecord* find(const std::string& id) const;
    std::size_t size() const;
    bool empty() const { return size() == 0; }

private:
    using Table = std::unordered_map<std::string, ClientLookupRecord>;
    std::shared_ptr<const Table> decoded_;  // of the rows, shared by the copies
    Table given_;                           // inserted; stands over a decoded record of its id
};

inline const ClientLookupRecord* findInMap(const CachedClientsMap& clients, const std::string& id) {
    return clients.find(id);
}

}  // namespace nurv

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
    friend class CachedClientsMapBuilder;
    using Table = std::unordered_map<std::string, ClientLookupRecord>;
    std::shared_ptr<const Table> decoded_;  // of the rows, shared by the copies
    Table given_;                           // inserted; stands over a decoded record of its id
};

// The same map built row by row, for a pass that lets the event loop turn
// between its rows; of two rows with one id the later one stands.
class CachedClientsMapBuilder {
public:
    explicit CachedClientsMapBuilder(std::size_t rows);
    void add(const CachedEntityRecord& row);
    // The map of the rows added; the builder is empty after.
    CachedClientsMap finish();

private:
    std::shared_ptr<CachedClientsMap::Table> decoded_;
};

inline const ClientLookupRecord* findInMap(const CachedClientsMap& clients, const std::string& id) {
    return clients.find(id);
}

}  // namespace nurv

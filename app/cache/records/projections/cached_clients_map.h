#pragma once
// Clients by entity id, as the rental, booking and repair projections look
// up the client a payload names. Built over the cached client rows, it
// projects a client only when it is first looked up: a page of repairs or
// rentals names a few of a season's thousands of clients. Lookups may come
// from several threads (a pass shares its lookup maps).

#include "cache/records/client_record.h"
#include "cache/store/cached_entity_record.h"

#include <cstddef>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace nurv {

class CachedClientsMap {
public:
    CachedClientsMap() = default;
    // Over the rows of the clients type; of two rows with one id the later
    // one stands.
    explicit CachedClientsMap(std::shared_ptr<const std::vector<CachedEntityRecord>> rows);
    CachedClientsMap(const CachedClientsMap& other);
    CachedClientsMap& operator=(const CachedClientsMap& other);
    CachedClientsMap(CachedClientsMap&& other) noexcept;
    CachedClientsMap& operator=(CachedClientsMap&& other) noexcept;
    ~CachedClientsMap() = default;

    // Puts an already projected client under `id`, replacing what stood there.
    // Not while other threads look clients up.
    void insert(const std::string& id, ClientRecord client);
    // The client of the exact id, or null. The record stays put for the life
    // of the map.
    const ClientRecord* find(const std::string& id) const;
    std::size_t size() const { return rowsById_.size() + given_.size(); }
    bool empty() const { return size() == 0; }

private:
    std::shared_ptr<const std::vector<CachedEntityRecord>> rows_;
    std::unordered_map<std::string_view, const CachedEntityRecord*> rowsById_;
    std::unordered_map<std::string, ClientRecord> given_;  // inserted, never projected lazily
    mutable std::mutex mutex_;
    mutable std::unordered_map<std::string_view, ClientRecord> projected_;  // keys view into rows_
};

inline const ClientRecord* findInMap(const CachedClientsMap& clients, const std::string& id) {
    return clients.find(id);
}

}  // namespace nurv

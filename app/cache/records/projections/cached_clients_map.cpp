/*
 * Holds decoded clients in two layers: a shared table built from rows and a private table of
 * inserted ones that is looked up first. The builder fills the first layer and hands it over as
 * const, so copies of a map can share it without one changing another.
 */
#include "cache/records/projections/cached_clients_map.h"

#include "cache/records/projections/client_projection.h"

#include <utility>

namespace nurv {

CachedClientsMap::CachedClientsMap(const std::vector<CachedEntityRecord>& rows) {
    CachedClientsMapBuilder builder(rows.size());
    for (const CachedEntityRecord& row : rows) builder.add(row);
    *this = builder.finish();
}

CachedClientsMapBuilder::CachedClientsMapBuilder(std::size_t rows)
    : decoded_(std::make_shared<CachedClientsMap::Table>()) {
    decoded_->reserve(rows);
}

void CachedClientsMapBuilder::add(const CachedEntityRecord& row) {
    decoded_->insert_or_assign(row.entity_id, projectClientLookupRecord(row));
}

CachedClientsMap CachedClientsMapBuilder::finish() {
    CachedClientsMap map;
    // A fresh table takes the old one's place, so later add calls cannot touch the map just
    // returned.
    map.decoded_ = std::exchange(decoded_, std::make_shared<CachedClientsMap::Table>());
    return map;
}

void CachedClientsMap::insert(const std::string& id, const ClientRecord& client) {
    given_.insert_or_assign(id, clientLookupRecordOf(client));
}

const ClientLookupRecord* CachedClientsMap::find(const std::string& id) const {
    if (const auto given = given_.find(id); given != given_.end()) return &given->second;
    // A default-built map has no decoded table.
    if (!decoded_) return nullptr;
    const auto found = decoded_->find(id);
    return found == decoded_->end() ? nullptr : &found->second;
}

std::size_t CachedClientsMap::size() const {
    if (!decoded_) return given_.size();
    std::size_t size = decoded_->size();
    // An id in both layers counts once: decoded {a, b} with given {b, c} makes 3.
    for (const auto& [id, client] : given_) size += decoded_->count(id) == 0 ? 1 : 0;
    return size;
}

}  // namespace nurv

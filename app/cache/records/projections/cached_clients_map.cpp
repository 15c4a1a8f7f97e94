#include "cache/records/projections/cached_clients_map.h"

#include "cache/records/projections/client_projection.h"

#include <utility>

namespace nurv {

CachedClientsMap::CachedClientsMap(std::shared_ptr<const std::vector<CachedEntityRecord>> rows)
    : rows_(std::move(rows)) {
    if (!rows_) return;
    rowsById_.reserve(rows_->size());
    for (const CachedEntityRecord& row : *rows_) rowsById_.insert_or_assign(row.entity_id, &row);
}

CachedClientsMap::CachedClientsMap(const CachedClientsMap& other)
    : rows_(other.rows_), rowsById_(other.rowsById_), given_(other.given_) {
    // The lazily projected records are left behind: the copy projects its own.
}

CachedClientsMap& CachedClientsMap::operator=(const CachedClientsMap& other) {
    if (this != &other) *this = CachedClientsMap(other);
    return *this;
}

CachedClientsMap::CachedClientsMap(CachedClientsMap&& other) noexcept
    : rows_(std::move(other.rows_)),
      rowsById_(std::move(other.rowsById_)),
      given_(std::move(other.given_)),
      projected_(std::move(other.projected_)) {
    // A map is moved only while no other thread looks into it; the source is
    // left empty.
    other.rowsById_.clear();
    other.given_.clear();
    other.projected_.clear();
}

CachedClientsMap& CachedClientsMap::operator=(CachedClientsMap&& other) noexcept {
    if (this == &other) return *this;
    rows_ = std::move(other.rows_);
    rowsById_ = std::move(other.rowsById_);
    given_ = std::move(other.given_);
    projected_ = std::move(other.projected_);
    other.rowsById_.clear();
    other.given_.clear();
    other.projected_.clear();
    return *this;
}

void CachedClientsMap::insert(const std::string& id, ClientRecord client) {
    // An inserted client stands over a row of the same id (find asks the
    // inserted ones first); a record found before stays where it was.
    given_.insert_or_assign(id, std::move(client));
    rowsById_.erase(id);
}

const ClientRecord* CachedClientsMap::find(const std::string& id) const {
    if (const auto given = given_.find(id); given != given_.end()) return &given->second;
    const auto row = rowsById_.find(id);
    if (row == rowsById_.end()) return nullptr;
    const std::lock_guard lock(mutex_);
    if (const auto projected = projected_.find(row->first); projected != projected_.end()) return &projected->second;
    ClientRecord client;
    projectClientRecordInto(client, *row->second);
    return &projected_.emplace(row->first, std::move(client)).first->second;
}

}  // namespace nurv

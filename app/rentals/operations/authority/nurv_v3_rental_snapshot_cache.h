#pragma once
// The two snapshot cache files (rental inventory, rental context), read
// only. Every row is keyed by the snapshot authority key of the caller's
// binding; a read yields a document only when the session row serves that
// key, no read block names it, the stored digest matches the payload and the
// document belongs to the binding, and the binding did not change while the
// file was read.

#include "core/errors/errors_pilot.h"
#include "rentals/operations/authority/nurv_v3_rental_context.h"
#include "rentals/operations/authority/nurv_v3_rental_inventory.h"
#include "rentals/operations/authority/rental_cache_database.h"

#include <QCoroTask>

#include <functional>
#include <memory>
#include <optional>
#include <string>

namespace nurv {

inline constexpr const char* kRentalInventoryAuthorityDomain = "nurv.rental_inventory_authority.v1";
inline constexpr const char* kRentalContextAuthorityDomain = "nurv.rental_context_authority.v1";

// sha256HexOfText of the domain, a colon and clientDirectoryAuthorityDigest
// of the binding.
std::string snapshotAuthorityKey(const std::string& authorityDomain, const ClientPilotRuntimeBinding& binding);

// One open snapshot file; the cache name ("inventory", "rental_context")
// prefixes its error codes.
template <typename Snapshot>
struct RentalAuthorityCache {
    std::shared_ptr<SqliteDatabase> database;
    RentalBindingProvider bindingProvider;
    std::function<Snapshot(const Json&)> decoder;
    std::function<Json(const Snapshot&)> encoder;
    std::function<void(const Snapshot&, const ClientPilotRuntimeBinding&)> scopeCheck;
    std::string authorityDomain;
    std::string cacheName;
    RentalCacheReadPolicy readPolicy = RentalCacheReadPolicy::validOnly;
    RentalCacheBindingRules rules;
    RentalCacheDatabaseFactory factory;
};

struct InventorySnapshotCache {
    RentalAuthorityCache<RentalInventorySnapshot> cache;
};
struct RentalContextSnapshotCache {
    RentalAuthorityCache<RentalContextSnapshot> cache;
};

// The non-generic steps of a snapshot read, shared by both caches.
namespace snapshot_cache_steps {

QCoro::Task<ClientPilotRuntimeBinding> requireReadAuthority(RentalBindingProvider provider,
                                                            RentalCacheBindingRules rules, RentalCacheReadPolicy policy,
                                                            std::string cacheName);
std::int64_t readSessionGeneration(SqliteDatabase& db, const std::string& cacheName);
// In one read transaction: the session row serves the key at the
// generation, no read block names the key; then, when asked, the snapshot
// row's digest is checked and its decoded payload handed to `decode`.
// False when there is no row.
bool readCheckedRow(SqliteDatabase& db, const std::string& cacheName, std::int64_t generation, const std::string& key,
                    const std::function<void(const Json&)>* decode);

}  // namespace snapshot_cache_steps

// The binding when it may read: present, intake `valid` (under
// `cashReviewRecovery`: it may adjudicate cash) and a grant that reads
// rentals; else NurvV3SnapshotCacheException of the cache name and
// "_authority_unavailable".
template <typename Snapshot>
QCoro::Task<ClientPilotRuntimeBinding> requireSnapshotReadAuthority(RentalAuthorityCache<Snapshot> cache) {
    co_return co_await snapshot_cache_steps::requireReadAuthority(cache.bindingProvider, cache.rules, cache.readPolicy,
                                                                  cache.cacheName);
}

// The snapshot of the current binding's authority, or nothing when the
// file holds none for it.
template <typename Snapshot>
QCoro::Task<std::optional<Snapshot>> readCachedSnapshot(RentalAuthorityCache<Snapshot> cache) {
    SqliteDatabase& db = *cache.database;
    const std::int64_t generation = snapshot_cache_steps::readSessionGeneration(db, cache.cacheName);
    const ClientPilotRuntimeBinding first = co_await requireSnapshotReadAuthority(cache);
    const std::string key = snapshotAuthorityKey(cache.authorityDomain, first);
    std::optional<Snapshot> snapshot;
    const std::function<void(const Json&)> decode = [&cache, &snapshot, &first](const Json& payload) {
        Snapshot read = cache.decoder(payload);
        cache.scopeCheck(read, first);
        snapshot = std::move(read);
    };
    snapshot_cache_steps::readCheckedRow(db, cache.cacheName, generation, key, &decode);
    const ClientPilotRuntimeBinding second = co_await requireSnapshotReadAuthority(cache);
    if (snapshotAuthorityKey(cache.authorityDomain, second) != key) {
        throw NurvV3SnapshotCacheException(cache.cacheName + "_authority_changed");
    }
    snapshot_cache_steps::readCheckedRow(db, cache.cacheName, generation, key, nullptr);
    co_return snapshot;
}

// Opens one snapshot file. ArgumentError "Inventory cache requires its
// dedicated absolute path" unless the path is absolute and ends in the
// expected file name.
template <typename Snapshot>
RentalAuthorityCache<Snapshot> openRentalAuthorityCache(
    std::function<void(const Snapshot&, const ClientPilotRuntimeBinding&)> scopeCheck, std::string authorityDomain,
    std::function<Snapshot(const Json&)> decoder, std::function<Json(const Snapshot&)> encoder, std::string cacheName,
    const RentalCacheDatabaseFactory& factory, const std::string& expectedFileName, const std::filesystem::path& path,
    RentalBindingProvider bindingProvider, RentalCacheBindingRules rules,
    RentalCacheReadPolicy readPolicy = RentalCacheReadPolicy::validOnly) {
    requireDedicatedCachePath(path, expectedFileName, "Inventory cache requires its dedicated absolute path");
    RentalAuthorityCache<Snapshot> cache;
    cache.database = openSnapshotCacheFile(factory, path);
    cache.bindingProvider = std::move(bindingProvider);
    cache.decoder = std::move(decoder);
    cache.encoder = std::move(encoder);
    cache.scopeCheck = std::move(scopeCheck);
    cache.authorityDomain = std::move(authorityDomain);
    cache.cacheName = std::move(cacheName);
    cache.readPolicy = readPolicy;
    cache.rules = std::move(rules);
    cache.factory = factory;
    return cache;
}

InventorySnapshotCache openInventorySnapshotCache(const RentalCacheDatabaseFactory& factory,
                                                  const std::filesystem::path& path,
                                                  RentalBindingProvider bindingProvider, RentalCacheBindingRules rules);
RentalContextSnapshotCache openRentalContextSnapshotCache(const RentalCacheDatabaseFactory& factory,
                                                          const std::filesystem::path& path,
                                                          RentalBindingProvider bindingProvider,
                                                          RentalCacheBindingRules rules);

template <typename Snapshot>
void closeRentalAuthorityCache(RentalAuthorityCache<Snapshot>& cache) {
    if (cache.database) cache.factory.closeFile(*cache.database);
}
void closeRentalAuthorityCache(InventorySnapshotCache& holder);
void closeRentalAuthorityCache(RentalContextSnapshotCache& holder);

}  // namespace nurv

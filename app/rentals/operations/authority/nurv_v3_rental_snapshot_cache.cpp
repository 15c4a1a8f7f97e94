/*
 * Opens the two read-only rental snapshot files and supplies the non-generic steps that the read
 * template runs for both. A read takes the session generation, asks for a binding that may read,
 * derives the row key from it and fetches the row under that key and generation. The binding is
 * then asked for again and the session and block are checked once more, so the generation and key
 * from the start must hold to the end. Failures are raised with the cache name in front of the
 * code, which tells the two caches apart.
 */
#include "rentals/operations/authority/nurv_v3_rental_snapshot_cache.h"

#include "commands/scopes/authority_digests.h"
#include "commands/scopes/runtime_read_scope.h"
#include "core/crypto/digests.h"
#include "rentals/operations/authority/rental_snapshot_scope.h"

namespace nurv {

// Hashing the domain in front of the binding's digest gives one binding a different key in each
// cache, so a row copied from one file to the other is not found under its key.
std::string snapshotAuthorityKey(const std::string& authorityDomain, const ClientPilotRuntimeBinding& binding) {
    return sha256HexOfText(authorityDomain + ":" + clientDirectoryAuthorityDigest(binding));
}

namespace snapshot_cache_steps {

// The parameters are taken by value because the coroutine suspends at the provider, and references
// could outlive what the caller passed.
QCoro::Task<ClientPilotRuntimeBinding> requireReadAuthority(RentalBindingProvider provider,
                                                            RentalCacheBindingRules rules, RentalCacheReadPolicy policy,
                                                            std::string cacheName) {
    const std::optional<ClientPilotRuntimeBinding> binding = co_await provider();
    // The test for a present binding comes first, so neither rule is called without one. The
    // policy picks which rule replaces the other; they are not combined.
    const bool intakeAllows =
        binding && (policy == RentalCacheReadPolicy::cashReviewRecovery ? rules.cashAdjudicationAllowed(*binding)
                                                                        : rules.intakeIsValid(*binding));
    // The grant is required under both policies: a binding that may adjudicate cash still fails
    // here without a grant that reads rentals.
    if (!intakeAllows || !grantAllowsProtectedRentalRead(binding->fields().grant)) {
        throw NurvV3SnapshotCacheException(cacheName + "_authority_unavailable");
    }
    co_return *binding;
}

// Runs before the first wait for a binding. Both later row checks compare against this number, so
// a session replaced during a wait ends the read.
std::int64_t readSessionGeneration(SqliteDatabase& db, const std::string& cacheName) {
    const Json generation = db.queryValue("SELECT generation FROM inventory_session WHERE id=1");
    if (!generation.is_number_integer()) throw NurvV3SnapshotCacheException(cacheName + "_session_changed");
    return generation.get<std::int64_t>();
}

// A null `decode` asks for the session and block checks alone and returns false, so false then
// says nothing about whether a row exists.
bool readCheckedRow(SqliteDatabase& db, const std::string& cacheName, std::int64_t generation, const std::string& key,
                    const std::function<void(const Json&)>* decode) {
    return db.transaction(
        [&] {
            const std::optional<Json> session =
                db.queryOne("SELECT generation, authority FROM inventory_session ORDER BY id LIMIT 1");
            if (!session || (*session)["generation"] != Json(generation) || (*session)["authority"] != Json(key)) {
                throw NurvV3SnapshotCacheException(cacheName + "_session_changed");
            }
            // Checked before the snapshot row is looked up, so a blocked key throws even when no
            // snapshot is stored for it.
            if (db.queryOne("SELECT 1 FROM inventory_read_block WHERE authority=?", {key})) {
                throw NurvV3SnapshotCacheException(cacheName + "_read_blocked");
            }
            if (decode == nullptr) return false;
            const std::optional<Json> row =
                db.queryOne("SELECT payload, digest FROM inventory_snapshot WHERE authority=?", {key});
            if (!row) return false;
            const Json& payload = (*row)["payload"];
            const Json& digest = (*row)["digest"];
            // A payload stored as anything but text cannot match its digest.
            if (!payload.is_string() || !digest.is_string() ||
                sha256HexOfText(payload.get_ref<const std::string&>()) != digest.get_ref<const std::string&>()) {
                throw NurvV3SnapshotCacheException(cacheName + "_cache_corrupt");
            }
            (*decode)(Json::parse(payload.get_ref<const std::string&>()));
            return true;
        },
        TransactionMode::deferred);
}

}  // namespace snapshot_cache_steps

InventorySnapshotCache openInventorySnapshotCache(const RentalCacheDatabaseFactory& factory,
                                                  const std::filesystem::path& path,
                                                  RentalBindingProvider bindingProvider,
                                                  RentalCacheBindingRules rules) {
    return {openRentalAuthorityCache<RentalInventorySnapshot>(
        checkInventorySnapshotScope, kRentalInventoryAuthorityDomain, parseRentalInventorySnapshot,
        rentalInventorySnapshotToJson, "inventory", factory, kRentalInventoryCacheFileName, path,
        std::move(bindingProvider), std::move(rules))};
}

RentalContextSnapshotCache openRentalContextSnapshotCache(const RentalCacheDatabaseFactory& factory,
                                                          const std::filesystem::path& path,
                                                          RentalBindingProvider bindingProvider,
                                                          RentalCacheBindingRules rules) {
    return {openRentalAuthorityCache<RentalContextSnapshot>(
        checkRentalContextSnapshotScope, kRentalContextAuthorityDomain, parseRentalContextSnapshot,
        rentalContextSnapshotToJson, "rental_context", factory, kRentalContextCacheFileName, path,
        std::move(bindingProvider), std::move(rules))};
}

// The holders only give each cache a type of its own; closing passes through to the template,
// which does nothing when no database was opened.
void closeRentalAuthorityCache(InventorySnapshotCache& holder) { closeRentalAuthorityCache(holder.cache); }
void closeRentalAuthorityCache(RentalContextSnapshotCache& holder) { closeRentalAuthorityCache(holder.cache); }

}  // namespace nurv

/*
 * Reads three cache files as one consistent set: each is opened, its data version is noted, the
 * documents are read and the versions are compared again before a bundle is handed out. The opened
 * caches belong to the outermost coroutine and the inner ones fill them through a pointer, so
 * whatever was opened gets closed on success and on failure alike. A bundle exists only if the
 * versions match and all three documents are present.
 */
#include "rentals/operations/authority/nurv_v3_rental_authority_bundle.h"

#include "core/errors/errors_pilot.h"
#include "rentals/operations/authority/nurv_v3_rental_snapshot_cache.h"
#include "rentals/operations/authority/nurv_v3_rental_tariff_cache.h"

#include <array>
#include <exception>
#include <filesystem>
#include <optional>

namespace nurv {

namespace {

constexpr const char* kModelsUnavailable = "rental_runtime_models_unavailable";

// Filled one after another, so after a failed open the later members are still empty; closing
// relies on that to know what there is to close.
struct OpenRentalCaches {
    std::optional<InventorySnapshotCache> inventory;
    std::optional<RentalContextSnapshotCache> rentalContext;
    std::optional<TariffScheduleCache> tariffs;
};

// An empty member means that its cache gave no document, which is judged only after the version
// check.
struct BundleDocuments {
    std::optional<RentalInventorySnapshot> inventory;
    std::optional<RentalContextSnapshot> rentalContext;
    std::optional<TariffSchedule> tariffSchedule;
};

// The positions are inventory, rental context, tariffs, and the second reading compares by the
// same positions. All three caches must be open, as the optionals are dereferenced unchecked.
std::array<std::int64_t, 3> dataVersionsOf(const OpenRentalCaches& caches) {
    return {readCacheDataVersion(*caches.inventory->cache.database),
            readCacheDataVersion(*caches.rentalContext->cache.database),
            readCacheDataVersion(*caches.tariffs->database)};
}

// True when the second reading, taken in file order and stopped at the
// first difference, found every file unchanged.
bool dataVersionsUnchanged(const OpenRentalCaches& caches, const std::array<std::int64_t, 3>& first) {
    // With first readings 4, 7, 2 and a context file now at 8, the second line returns false and
    // the tariff file is not asked.
    if (readCacheDataVersion(*caches.inventory->cache.database) != first[0]) return false;
    if (readCacheDataVersion(*caches.rentalContext->cache.database) != first[1]) return false;
    return readCacheDataVersion(*caches.tariffs->database) == first[2];
}

// The pointed-to caches must stay alive and open until this task finishes, because the reads
// continue after each suspension.
QCoro::Task<BundleDocuments> readBundleDocuments(const OpenRentalCaches* caches) {
    BundleDocuments documents;
    documents.inventory = co_await readCachedSnapshot(caches->inventory->cache);
    documents.rentalContext = co_await readCachedSnapshot(caches->rentalContext->cache);
    documents.tariffSchedule = co_await readCachedTariffSchedule(*caches->tariffs);
    co_return documents;
}

QCoro::Task<RentalAuthorityBundle> readOpenedBundle(OpenRentalCaches* caches, RentalAuthorityCacheConfig config,
                                                    ClientPilotRuntimeBinding binding,
                                                    std::array<std::filesystem::path, 3> paths) {
    const RentalBindingProvider provider = fixedRentalBindingProvider(binding);
    // Each cache is stored in the caller's struct as soon as it opens: if the tariff file fails to
    // open, the other two are already there to be closed.
    caches->inventory = openInventorySnapshotCache(config.databaseFactory, paths[0], provider, config.bindingRules);
    caches->rentalContext =
        openRentalContextSnapshotCache(config.databaseFactory, paths[1], provider, config.bindingRules);
    caches->tariffs = openTariffScheduleCache(config.databaseFactory, paths[2], provider, config.scheduleKeyring,
                                              config.bindingRules);
    // The versions must be taken before the first document is read, or a commit between that read
    // and the reading would go unnoticed. They are compared on the same connections, since
    // SQLite's data version has meaning only within one connection.
    const std::array<std::int64_t, 3> first = dataVersionsOf(*caches);
    if (config.afterFirstDataVersions) config.afterFirstDataVersions();
    BundleDocuments documents = co_await readBundleDocuments(caches);
    if (!dataVersionsUnchanged(*caches, first)) {
        // The documents of this second read are dropped, but a failure it raises leaves here in
        // place of the "changed" error below.
        static_cast<void>(co_await readBundleDocuments(caches));
        throw NurvV3ClientPilotMutationException(kModelsUnavailable, "Rental cache changed during bundle read.");
    }
    // Checked after the versions, so a document missing from files that changed meanwhile is
    // reported as a change and not as an incomplete cache.
    if (!documents.inventory || !documents.rentalContext || !documents.tariffSchedule) {
        throw NurvV3ClientPilotMutationException(kModelsUnavailable, "Rental cache is incomplete.");
    }
    co_return RentalAuthorityBundle{std::move(*documents.inventory), std::move(*documents.rentalContext),
                                    std::move(*documents.tariffSchedule)};
}

// Closes the opened caches, tariffs first; every close runs, and the first
// failure is the one raised.
void closeOpenedCaches(OpenRentalCaches& caches) {
    std::exception_ptr failure;
    const auto attempt = [&failure](auto&& close) {
        try {
            close();
        } catch (...) {
            // Later failures are dropped; the first one is kept so that the remaining closes can
            // still run.
            if (!failure) failure = std::current_exception();
        }
    };
    if (caches.tariffs) attempt([&] { closeTariffScheduleCache(*caches.tariffs); });
    if (caches.rentalContext) attempt([&] { closeRentalAuthorityCache(*caches.rentalContext); });
    if (caches.inventory) attempt([&] { closeRentalAuthorityCache(*caches.inventory); });
    if (failure) std::rethrow_exception(failure);
}

}  // namespace

// The folder and the database factory get no default here and have to be set by the caller.
RentalAuthorityCacheConfig::RentalAuthorityCacheConfig()
    : scheduleKeyring(pinnedTariffScheduleKeyring()), bindingRules(pipelineHostBindingRules()) {}

QCoro::Task<RentalAuthorityBundle> openRentalAuthorityCaches(RentalAuthorityCacheConfig config,
                                                             ClientPilotRuntimeBinding binding) {
    const std::filesystem::path directory(config.cacheDirectory);
    const std::array<std::filesystem::path, 3> paths = {directory / kRentalInventoryCacheFileName,
                                                        directory / kRentalContextCacheFileName,
                                                        directory / kRentalTariffCacheFileName};
    for (const std::filesystem::path& path : paths) {
        std::error_code error;
        // The overload with an error code does not throw on a file system error but returns false,
        // so a path that cannot be examined counts as missing.
        if (!std::filesystem::exists(path, error)) {
            throw NurvV3ClientPilotMutationException(kModelsUnavailable, "Required rental cache is missing.");
        }
    }
    OpenRentalCaches caches;
    std::optional<RentalAuthorityBundle> bundle;
    std::exception_ptr failure;
    try {
        bundle = co_await readOpenedBundle(&caches, config, binding, paths);
    } catch (...) {
        failure = std::current_exception();
    }
    // Runs after the try block on both outcomes. If it throws, the read's own failure is not
    // rethrown any more.
    closeOpenedCaches(caches);
    if (failure) std::rethrow_exception(failure);
    // The bundle is set here, because a read that gave none left a failure and was rethrown above.
    co_return std::move(*bundle);
}

}  // namespace nurv

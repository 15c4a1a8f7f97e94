#pragma once
// The bundle read of the rental close workspace: the inventory snapshot,
// the rental context snapshot and the tariff schedule of the caller's
// binding from their three cache files, read together only when no other
// connection committed to any of the files meanwhile ("PRAGMA
// data_version" before and after the reads). The files are opened afresh
// and closed before the read returns.

#include "rentals/operations/authority/nurv_v3_rental_context.h"
#include "rentals/operations/authority/nurv_v3_rental_inventory.h"
#include "rentals/operations/authority/nurv_v3_rental_tariff_verifier.h"
#include "rentals/operations/authority/rental_cache_database.h"

#include <QCoroTask>

#include <functional>
#include <string>

namespace nurv {

struct RentalAuthorityCacheConfig {
    // Absolute path of the folder that holds the three files.
    std::string cacheDirectory;
    RentalCacheDatabaseFactory databaseFactory;
    // The build's pinned schedule keys by default.
    SignatureKeyring scheduleKeyring;
    // The pipeline host's rules by default.
    RentalCacheBindingRules bindingRules;
    // Runs after the first data version reading, before the documents are
    // read; tests commit through it from a connection of their own.
    std::function<void()> afterFirstDataVersions;

    RentalAuthorityCacheConfig();
};

struct RentalAuthorityBundle {
    RentalInventorySnapshot inventory;
    RentalContextSnapshot rentalContext;
    TariffSchedule tariffSchedule;
};

// NurvV3ClientPilotMutationException "rental_runtime_models_unavailable"
// with "Required rental cache is missing." (before anything is opened),
// "Rental cache is incomplete." or "Rental cache changed during bundle
// read."; the caches' own failures pass through. A failing close still
// closes the other files and replaces the read's outcome.
QCoro::Task<RentalAuthorityBundle> openRentalAuthorityCaches(RentalAuthorityCacheConfig config,
                                                             ClientPilotRuntimeBinding binding);

}  // namespace nurv

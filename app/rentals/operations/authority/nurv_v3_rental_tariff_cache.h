#pragma once
// The signed tariff schedule cache file, read only: one schedule row per
// client directory authority digest, verified with the build's pinned
// schedule keys and the binding's organization, point and trusted time,
// and read twice to see that no other connection replaced it meanwhile.

#include "rentals/operations/authority/nurv_v3_rental_tariff_verifier.h"
#include "rentals/operations/authority/rental_cache_database.h"

#include <QCoroTask>

#include <memory>
#include <optional>

namespace nurv {

// The schedule signing keys pinned in the build settings
// (NURV_TARIFF_SCHEDULE_KEYS: "key_id:64 hex digits" pairs separated by
// ";"). Never taken from a cache file or from whoever delivers one; with
// none pinned every schedule is refused as "Invalid schedule signer".
const SignatureKeyring& pinnedTariffScheduleKeyring();

struct TariffScheduleCache {
    std::shared_ptr<SqliteDatabase> database;
    RentalBindingProvider bindingProvider;
    SignatureKeyring keyring;
    RentalCacheBindingRules rules;
    RentalCacheDatabaseFactory factory;
};

// ArgumentError "Tariff cache requires its dedicated absolute path" unless
// the path is absolute and ends in nurv_v3_rental_tariffs.sqlite3.
TariffScheduleCache openTariffScheduleCache(const RentalCacheDatabaseFactory& factory,
                                            const std::filesystem::path& path, RentalBindingProvider bindingProvider,
                                            SignatureKeyring keyring, RentalCacheBindingRules rules);

// The binding when it is present, its intake `valid` and its grant reads
// rentals; else NurvV3TariffCacheException "authority_unavailable".
QCoro::Task<ClientPilotRuntimeBinding> requireTariffReadAuthority(TariffScheduleCache cache);

// The stored schedule read with the cache's keyring, the binding's
// organization and point and its trusted reference time.
TariffSchedule parseCachedTariffSchedule(const TariffScheduleCache& cache, const Json& value,
                                         const ClientPilotRuntimeBinding& binding);

// The verified schedule of the current binding's authority, or nothing
// when the file holds none (no row, or a row without payload).
QCoro::Task<std::optional<TariffSchedule>> readCachedTariffSchedule(TariffScheduleCache cache);

void closeTariffScheduleCache(TariffScheduleCache& cache);

}  // namespace nurv

/*
 * Reads the signed tariff schedule of the current binding from its cache file and builds the
 * keyring that schedules are verified with. A read fetches the row between two requests for the
 * binding, verifies the payload in between, and then fetches the row again to compare it with the
 * first. Generation and authority digest are fixed at the start and checked in each row
 * transaction. A schedule is returned only if session, binding and row all held still; otherwise
 * the read throws and the caller gets nothing of it.
 */
#include "rentals/operations/authority/nurv_v3_rental_tariff_cache.h"

#include "commands/scopes/authority_digests.h"
#include "commands/scopes/runtime_read_scope.h"
#include "core/base/errors.h"
#include "core/errors/errors_pilot.h"

#include <cctype>
#include <string_view>

#ifndef NURV_TARIFF_SCHEDULE_KEYS
#define NURV_TARIFF_SCHEDULE_KEYS ""
#endif

namespace nurv {

namespace {

// Upper-case digits give -1 as well, so a key written with them empties the whole keyring.
int hexDigitValue(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    return -1;
}

// "key_id:hex;key_id:hex"; a malformed setting pins nothing, so that a
// broken build refuses every schedule rather than trusting part of it.
SignatureKeyring keyringOfSetting(std::string_view setting) {
    SignatureKeyring keyring;
    while (!setting.empty()) {
        // Without a further separator `end` is npos, and substr then takes the rest as the last
        // pair. One trailing ";" is harmless because the loop ends on the empty remainder, while
        // ";;" leaves an empty pair without a colon and is refused.
        const std::size_t end = setting.find(';');
        const std::string_view pair = setting.substr(0, end);
        setting = end == std::string_view::npos ? std::string_view() : setting.substr(end + 1);
        const std::size_t colon = pair.find(':');
        if (colon == std::string_view::npos || colon == 0) return {};
        const std::string_view hex = pair.substr(colon + 1);
        // The exact length is settled before the loop, which indexes two digits for each key byte
        // without further bounds checks.
        if (hex.size() != 2 * kEd25519PublicKeyBytes) return {};
        Ed25519PublicKey key{};
        for (std::size_t i = 0; i < key.size(); ++i) {
            const int high = hexDigitValue(hex[2 * i]);
            const int low = hexDigitValue(hex[2 * i + 1]);
            if (high < 0 || low < 0) return {};
            // The first digit is the high half of the byte: "a7" gives 10 * 16 + 7 = 167.
            key[i] = static_cast<unsigned char>(high * 16 + low);
        }
        // A key id that occurs twice refuses the whole setting, so no order of the pairs decides
        // which key wins.
        if (!keyring.emplace(std::string(pair.substr(0, colon)), key).second) return {};
    }
    return keyring;
}

// Both fields may be empty, as a row can exist without a schedule. They are what the second read
// is compared with.
struct TariffScheduleRow {
    std::optional<std::string> payload;
    std::optional<std::int64_t> observed;

    bool operator==(const TariffScheduleRow&) const = default;
};

// Transaction T: the session row serves the key at the generation; the
// schedule row of the key, unless it is blocked.
std::optional<TariffScheduleRow> readTariffRow(SqliteDatabase& db, std::int64_t generation, const std::string& key) {
    return db.transaction(
        [&]() -> std::optional<TariffScheduleRow> {
            const std::optional<Json> session =
                db.queryOne("SELECT generation, authority FROM tariff_session ORDER BY id LIMIT 1");
            if (!session || (*session)["generation"] != Json(generation) || (*session)["authority"] != Json(key)) {
                throw NurvV3TariffCacheException("session_changed");
            }
            const std::optional<Json> row =
                db.queryOne("SELECT blocked, observed, payload FROM tariff_schedule WHERE authority=?", {key});
            if (!row) return std::nullopt;
            // Anything but the number 0 counts as blocked, a null included.
            if ((*row)["blocked"] != Json(0)) throw NurvV3TariffCacheException("read_blocked");
            TariffScheduleRow read;
            const Json& payload = (*row)["payload"];
            const Json& observed = (*row)["observed"];
            if (!payload.is_null()) {
                // A payload that is not text is no schedule document.
                if (!payload.is_string()) throw NurvV3TariffCacheException("schedule_metadata_mismatch");
                read.payload = payload.get<std::string>();
            }
            // A null `observed` is let through here; it becomes an error only when the row also
            // has a payload, in readCachedTariffSchedule.
            if (observed.is_number_integer()) {
                read.observed = observed.get<std::int64_t>();
            } else if (!observed.is_null()) {
                throw NurvV3TariffCacheException("schedule_metadata_mismatch");
            }
            return read;
        },
        TransactionMode::deferred);
}

}  // namespace

// The setting is parsed on the first call, and later calls return the same object, so the
// reference stays valid while the program runs.
const SignatureKeyring& pinnedTariffScheduleKeyring() {
    static const SignatureKeyring keyring = keyringOfSetting(NURV_TARIFF_SCHEDULE_KEYS);
    return keyring;
}

TariffScheduleCache openTariffScheduleCache(const RentalCacheDatabaseFactory& factory,
                                            const std::filesystem::path& path, RentalBindingProvider bindingProvider,
                                            SignatureKeyring keyring, RentalCacheBindingRules rules) {
    // The path is checked before the factory is used, so a wrong path opens no file.
    requireDedicatedCachePath(path, kRentalTariffCacheFileName, "Tariff cache requires its dedicated absolute path");
    TariffScheduleCache cache;
    cache.database = openTariffCacheFile(factory, path);
    cache.bindingProvider = std::move(bindingProvider);
    cache.keyring = std::move(keyring);
    cache.rules = std::move(rules);
    cache.factory = factory;
    return cache;
}

// Taking the cache by value keeps the database's shared pointer and the provider alive in the
// coroutine while it waits.
QCoro::Task<ClientPilotRuntimeBinding> requireTariffReadAuthority(TariffScheduleCache cache) {
    const std::optional<ClientPilotRuntimeBinding> binding = co_await cache.bindingProvider();
    if (!binding || !cache.rules.intakeIsValid(*binding) || !grantAllowsProtectedRentalRead(binding->fields().grant)) {
        throw NurvV3TariffCacheException("authority_unavailable");
    }
    co_return *binding;
}

// Organization, point and time come from the binding and not from the stored document, so a
// correctly signed schedule for another point is still refused.
TariffSchedule parseCachedTariffSchedule(const TariffScheduleCache& cache, const Json& value,
                                         const ClientPilotRuntimeBinding& binding) {
    const ClientPilotBootstrap& scope = binding.fields().finalBootstrap;
    return parseTariffSchedule(cache.keyring, value, scope.organizationId, scope.pointId,
                               binding.fields().trustedServerTimeHighWater);
}

QCoro::Task<std::optional<TariffSchedule>> readCachedTariffSchedule(TariffScheduleCache cache) {
    SqliteDatabase& db = *cache.database;
    // Read before the first wait, so a session replaced while the binding is fetched shows up as a
    // changed generation in readTariffRow.
    const Json storedGeneration = db.queryValue("SELECT generation FROM tariff_session WHERE id=1");
    if (!storedGeneration.is_number_integer()) throw NurvV3TariffCacheException("session_changed");
    const std::int64_t generation = storedGeneration.get<std::int64_t>();
    const ClientPilotRuntimeBinding first = co_await requireTariffReadAuthority(cache);
    const std::string key = clientDirectoryAuthorityDigest(first);
    const std::optional<TariffScheduleRow> before = readTariffRow(db, generation, key);
    std::optional<TariffSchedule> schedule;
    if (before && before->payload) {
        schedule = parseCachedTariffSchedule(cache, Json::parse(*before->payload), first);
        // The row's own `observed` column must repeat the signed observed_at in microseconds. An
        // empty optional equals no number, so a payload with a null `observed` fails as well.
        if (before->observed != schedule->observed_at.microsSinceEpoch()) {
            throw NurvV3TariffCacheException("schedule_metadata_mismatch");
        }
    }
    const ClientPilotRuntimeBinding second = co_await requireTariffReadAuthority(cache);
    if (clientDirectoryAuthorityDigest(second) != key) throw NurvV3TariffCacheException("authority_changed");
    // The trusted time may have moved on between the two bindings. The call is made for its window
    // check alone: it throws if the later time has reached valid_until.
    if (schedule)
        static_cast<void>(effectiveTariffScheduleEntries(*schedule, second.fields().trustedServerTimeHighWater));
    const std::optional<TariffScheduleRow> after = readTariffRow(db, generation, key);
    // Standing in for a missing row, this makes no row equal to a row with both columns null;
    // neither holds a schedule, so a change between the two is not an error.
    const TariffScheduleRow none;
    if (after.value_or(none).payload != before.value_or(none).payload ||
        after.value_or(none).observed != before.value_or(none).observed) {
        throw NurvV3TariffCacheException("read_changed");
    }
    if (!before || !before->payload) co_return std::nullopt;
    co_return schedule;
}

void closeTariffScheduleCache(TariffScheduleCache& cache) {
    if (cache.database) cache.factory.closeFile(*cache.database);
}

}  // namespace nurv

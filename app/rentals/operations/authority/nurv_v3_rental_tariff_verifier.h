#pragma once
// The signed tariff schedule: for one organization and one rental point,
// which published tariff versions are available or withdrawn and from when,
// for a validity window of at most 48 hours, signed with Ed25519. The strict
// reader checks shape, scope, times, order and signature before anything
// uses it; `effectiveTariffScheduleEntries` picks the versions in force at a
// trusted time.

#include "core/base/instant.h"
#include "core/base/json.h"
#include "core/crypto/pinned_rule_keyring.h"
#include "rentals/operations/authority/nurv_v3_rental_tariff.h"

#include <cstdint>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

namespace nurv {

inline constexpr const char* kTariffScheduleFormat = "nurv.rental_tariff_schedule.v1";
inline constexpr const char* kTariffScheduleSignatureDomain = "nurv.rental_tariff.schedule.signature.v1";
inline constexpr std::int64_t kTariffScheduleMaxWindowMicros = 172800000000;  // 48 hours
inline constexpr std::size_t kTariffScheduleMaxEntries = 1024;
inline constexpr std::size_t kTariffScheduleMaxSignedBytes = 2097152;

// Key id to a 32-byte Ed25519 public key, given by whoever opens the tariff
// cache (the build's pinned keys), never read from the schedule itself.
using SignatureKeyring = std::map<std::string, Ed25519PublicKey, std::less<>>;

struct TariffScheduleEntry {
    std::string tariff_id;
    std::int64_t version = 1;
    Instant effective_from;
    std::optional<TariffVersion> tariff;  // none: withdrawn

    bool operator==(const TariffScheduleEntry&) const = default;
};

struct TariffSchedule {
    std::string organization_id;
    std::string point_id;
    Instant observed_at;
    Instant valid_until;
    std::vector<TariffScheduleEntry> entries;  // in document order
    // The canonical JSON text of the whole document as read, signature included.
    std::string document;
};

// Raises FormatError with the schedule's texts; format errors of the
// embedded tariff versions pass through.
TariffSchedule parseTariffSchedule(const SignatureKeyring& keyring, const Json& value,
                                   const std::string& expectedOrganizationId, const std::string& expectedPointId,
                                   const Instant& trustedTime);
// The versions in force at the time, in ascending tariff id order; FormatError
// "Schedule outside trusted time window" outside [observed_at, valid_until).
std::vector<TariffVersion> effectiveTariffScheduleEntries(const TariffSchedule& schedule, const Instant& time);
// The schedule's JSON form: its stored document decoded, a fresh object on
// every call; a stored text that is not an object raises the JSON type error.
Json tariffScheduleToJson(const TariffSchedule& schedule);

// FormatError "Expected canonical schedule time", "Invalid schedule time" or
// "Invalid schedule date".
Instant parseCanonicalScheduleTime(const Json& value);
// FormatError "Invalid schedule shape" unless the value is an object with
// exactly these keys.
void requireExactScheduleKeys(const Json& value, const std::set<std::string, std::less<>>& keys);
bool isScheduleUuid(std::string_view text);

}  // namespace nurv

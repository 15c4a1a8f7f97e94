#pragma once
// Creating, renaming and retiring rental points on the next backend: the
// point's `rental_points` row of the entity cache and its outbox event are
// written in one transaction. A point keeps its id for good: a rename keeps
// it, a retirement tombstones the row and sends a delete event the server
// may refuse.

#include "cache/store/entity_cache_store.h"
#include "cache/store/rental_point.h"
#include "core/base/clock.h"
#include "core/base/json.h"
#include "sync/outbox/outbox_repository.h"

#include <cstdint>
#include <functional>
#include <optional>
#include <string>

namespace nurv {

inline constexpr const char* kRentalPointsType = "rental_points";
inline constexpr const char* kPointNameTooShort = "Название точки должно содержать не менее 2 символов.";
inline constexpr const char* kPointNameTooLong = "Название точки не должно быть длиннее 160 символов.";
inline constexpr const char* kPointNameTaken = "Точка с таким названием уже существует.";
inline constexpr const char* kPointNotCached = "Точка не найдена в локальных данных. Обновите список и повторите.";
inline constexpr const char* kPointWithoutServerId =
    "У точки нет серверного идентификатора. Обновите данные и повторите.";
inline constexpr std::size_t kPointNameMaxLength = 160;

// The text trimmed, every run of white space one blank.
std::string normalisePointName(std::string_view text);
// The point's external id trimmed; StateError when it is empty.
std::string pointServerIdForChange(const RentalPoint& point);

class RentalPointsRepository {
public:
    RentalPointsRepository(EntityCacheStore& cache, OutboxRepository& outbox, const Clock& clock,
                           std::function<std::string()> newId = {});

    // The normalised name; StateError when too short, too long or used by
    // another live point (letter case ignored).
    std::string validatePointName(const std::string& name, const std::optional<std::string>& leaveOutId = {});
    // The new point's id.
    std::string createPointRecord(const std::string& name);
    // The point's server id.
    std::string renamePointRecord(const std::string& name, const RentalPoint& point);
    std::string archivePointRecord(const RentalPoint& point);
    // The cache row and its upsert event in one transaction.
    void storePointRecord(const std::string& changedAt, const std::string& id, const Json& payload,
                          std::int64_t revision);

private:
    CachedEntityRecord livePointRow(const std::string& serverId);
    std::string changeTime() const;

    EntityCacheStore& cache_;
    OutboxRepository& outbox_;
    const Clock& clock_;
    std::function<std::string()> newId_;
};

}  // namespace nurv

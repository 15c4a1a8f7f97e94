/*
 * Turns each change of a rental point into a cached row and an outbox event written in one
 * transaction, so the event cannot be queued without the local change. Creating and renaming build
 * a full payload and share storePointRecord; archiving runs its own transaction because its event
 * carries only the id and its row is marked as deleted. The checks throw StateError before the
 * transaction starts, so a refused change leaves nothing behind. Time comes from the injected
 * clock, and ids from a replaceable generator.
 */
#include "staff/points/rental_points_repository.h"

#include "core/base/errors.h"
#include "core/base/text.h"
#include "core/crypto/identifiers.h"

namespace nurv {

std::string normalisePointName(std::string_view text) { return joinTexts(splitAtWhiteSpace(text), " "); }

std::string pointServerIdForChange(const RentalPoint& point) {
    // A missing external id is handled like a blank one.
    std::string id = trimText(point.external_id.value_or(std::string()));
    if (id.empty()) throw StateError(kPointWithoutServerId);
    return id;
}

// Keeps references to the cache, the outbox and the clock, so all three must outlive the
// repository.
RentalPointsRepository::RentalPointsRepository(EntityCacheStore& cache, OutboxRepository& outbox, const Clock& clock,
                                               std::function<std::string()> newId)
    : cache_(cache), outbox_(outbox), clock_(clock), newId_(std::move(newId)) {
    // Calling an empty std::function would throw, so a generator is put in place here.
    if (!newId_) newId_ = [] { return generateUuidV4(); };
}

std::string RentalPointsRepository::changeTime() const { return clock_.now().toUtc().toIso8601(); }

std::string RentalPointsRepository::validatePointName(const std::string& name,
                                                      const std::optional<std::string>& leaveOutId) {
    std::string normalised = normalisePointName(name);
    // Measured after normalising, so padding blanks neither help a short name nor count against a
    // long one. Lengths 2 and 160 are both accepted.
    const std::size_t length = utf16Length(normalised);
    if (length < 2) throw StateError(kPointNameTooShort);
    if (length > kPointNameMaxLength) throw StateError(kPointNameTooLong);
    const std::string key = toLowerText(normalised);
    for (const CachedEntityRecord& row : cache_.queryEntityCacheRows(kRentalPointsType)) {
        // A point does not clash with itself, which lets a rename change only the letter case.
        if (leaveOutId && row.entity_id == *leaveOutId) continue;
        const Json* stored = findMember(row.payload, "name");
        if (stored == nullptr || !stored->is_string()) continue;
        // The stored name goes through the same normalising and lower-casing as the new one, so
        // "Парк  Юг" with two blanks clashes with "парк юг".
        if (toLowerText(normalisePointName(stored->get<std::string>())) == key) throw StateError(kPointNameTaken);
    }
    return normalised;
}

std::string RentalPointsRepository::createPointRecord(const std::string& name) {
    const std::string normalised = validatePointName(name);
    const std::string id = newId_();
    // One reading of the clock serves the row and both payload times, so they agree exactly.
    const std::string now = changeTime();
    Json payload = Json::object();
    payload["id"] = id;
    payload["name"] = normalised;
    payload["address"] = nullptr;
    payload["is_active"] = true;
    payload["created_at"] = now;
    payload["updated_at"] = now;
    payload["revision"] = 1;
    storePointRecord(now, id, payload, 1);
    return id;
}

CachedEntityRecord RentalPointsRepository::livePointRow(const std::string& serverId) {
    std::optional<CachedEntityRecord> cached = cache_.findCachedEntityById(kRentalPointsType, serverId);
    // A tombstone counts as missing, so a retired point can be neither renamed nor retired again.
    if (!cached || cached->operation == "delete") throw StateError(kPointNotCached);
    return std::move(*cached);
}

std::string RentalPointsRepository::renamePointRecord(const std::string& name, const RentalPoint& point) {
    const std::string serverId = pointServerIdForChange(point);
    const std::string normalised = validatePointName(name, serverId);
    const CachedEntityRecord cached = livePointRow(serverId);
    const std::string now = changeTime();
    // The next revision goes into the payload, the row and the event alike: a cached 4 becomes 5
    // in all three.
    const std::int64_t revision = cached.revision + 1;
    // Starting from the cached payload keeps keys this class does not know.
    Json payload = cached.payload.is_object() ? cached.payload : Json::object();
    std::string createdAt = now;
    if (const Json* stored = findMember(payload, "created_at"); stored != nullptr && !stored->is_null())
        createdAt = stored->is_string() ? stored->get<std::string>() : stored->dump();
    payload["id"] = serverId;
    payload["name"] = normalised;
    if (!payload.contains("address")) payload["address"] = nullptr;
    payload["is_active"] = true;
    payload["created_at"] = createdAt;
    payload["updated_at"] = now;
    payload["revision"] = revision;
    storePointRecord(now, serverId, payload, revision);
    return serverId;
}

std::string RentalPointsRepository::archivePointRecord(const RentalPoint& point) {
    const std::string serverId = pointServerIdForChange(point);
    const CachedEntityRecord cached = livePointRow(serverId);
    const std::string eventId = newId_();
    const std::string now = changeTime();
    const std::int64_t revision = cached.revision + 1;
    // The id first, then every key of the cached payload.
    Json payload = Json::object();
    payload["id"] = serverId;
    if (cached.payload.is_object())
        for (const auto& [key, value] : cached.payload.items())
            if (key != "id") payload[key] = value;
    OutboxEnqueueOptions options;
    options.operation = "delete";
    cache_.runEntityCacheTransaction([&](SqliteDatabase& db) {
        cache_.upsertEntityCacheRow(db, now, serverId, kRentalPointsType, payload, revision, "delete");
        // The event needs just the id, while the cached row keeps the whole payload.
        outbox_.enqueueOutboxEvent(db, serverId, kRentalPointsType, eventId, Json{{"id", serverId}}, revision, options);
    });
    return serverId;
}

void RentalPointsRepository::storePointRecord(const std::string& changedAt, const std::string& id, const Json& payload,
                                              std::int64_t revision) {
    // A separate id for the event: creating a point calls the generator twice, first for the point
    // and then here.
    const std::string eventId = newId_();
    cache_.runEntityCacheTransaction([&](SqliteDatabase& db) {
        cache_.upsertEntityCacheRow(db, changedAt, id, kRentalPointsType, payload, revision);
        outbox_.enqueueOutboxEvent(db, id, kRentalPointsType, eventId, payload, revision);
    });
}

}  // namespace nurv

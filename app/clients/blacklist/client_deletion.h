#pragma once
// The deletion of an empty client card: the emptiness check, the soft
// delete of the cached clients entity with its delete event (current
// backend), and the legacy row's removal with its operations.

#include "cache/records/client_record.h"
#include "core/base/clock.h"

#include <cstdint>
#include <string>

namespace nurv {

class BusinessOperationStore;
class MainDatabase;
class SqliteDatabase;

inline constexpr const char* kClientCardNotEmptyNotice =
    "Пока можно удалить только пустую карточку клиента: без прокатов, броней, ремонтов, документов и остатков. "
    "Историю удалять небезопасно.";

// What the card holds besides the photo queue: whether a loaded rental,
// booking or repair names the client.
struct ClientCardTraces {
    bool hasRentals = false;
    bool hasBookings = false;
    bool hasRepairs = false;
};

// Whether any row of client_photo_outbox belongs to the client id, read
// from the table itself (never from a capped listing of it).
bool clientHasQueuedPhotos(SqliteDatabase& db, std::int64_t clientId);

// Empty: no rental, booking, repair or queued photo, and both balances
// within 0.000001 of zero.
bool isClientCardEmpty(const ClientRecord& client, const ClientCardTraces& traces, bool hasQueuedPhotos);

// Current backend: the row soft-deleted (operation delete, revision + 1,
// deleted_at) and its delete event, one transaction; returns the event id.
std::string stageClientDeletion(BusinessOperationStore& store, const ClientRecord& client);

// Legacy backend, one transaction: a synchronised client's deletion
// queued (its pending patches dropped), an offline one's pending upserts
// dropped; then its clients row deleted.
void deleteLegacyClient(MainDatabase& database, const Clock& clock, const ClientRecord& client,
                        const std::string& deviceId);

// Deletes the Pending client.upsert operations whose payload id, local
// client id or phone (phone_normalized, else phone) matches a non-empty one
// of these, compared as trimmed texts.
void dropPendingLegacyClientUpserts(SqliteDatabase& tx, std::int64_t id, const std::string& localId,
                                    const std::string& phone);

}  // namespace nurv

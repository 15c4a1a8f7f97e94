#pragma once
// The writer of clients on the legacy backend: a client.upsert operation of
// outbox_operations (or the newest pending one of the same client rewritten)
// and the client's row of the clients table, marked pending. Both are
// written in one transaction: a crash between them must not leave an
// operation without its row.

#include "cache/records/client_record.h"
#include "core/base/clock.h"
#include "core/base/json.h"

#include <cstdint>
#include <optional>
#include <string>

namespace nurv {

class MainDatabase;
class SqliteDatabase;

class LegacyClientWriter {
public:
    LegacyClientWriter(MainDatabase& database, const Clock& clock);

    // Queues (or merges) the map's client.upsert, then writes the row; one
    // transaction. Returns the row id. A desk's temporary (negative) id in
    // the map goes out as the row's local_client_id, never as an id.
    std::int64_t saveLegacyClient(const std::string& deviceId, const Json& clientMap);
    // The same with `id` set to the number of a client the server knows.
    std::int64_t queueLegacyClientUpdate(std::int64_t id, const std::string& deviceId, Json clientMap);

    // In the caller's transaction: merges into a Pending client.upsert of
    // the same id or phone, else inserts a new one.
    void queueClientUpsert(SqliteDatabase& tx, const std::string& deviceId, const Json& clientMap) const;
    // True when the newest Pending client.upsert whose id (as trimmed text)
    // or phone_normalized, else phone, matches took the map's keys over its
    // payload.
    bool mergePendingClientUpsert(SqliteDatabase& tx, const Json& clientMap) const;
    // The row of the map's local_client_id, else of its phone (pending rows
    // first, then the highest id) updated, else a new row with a negative id.
    std::int64_t writeLegacyClientRow(SqliteDatabase& tx, Json clientMap) const;
    static std::optional<ClientRecord> findLegacyClientRow(SqliteDatabase& tx, const Json& clientMap);
    // Updates the map's client columns of one row; with at least one, also
    // the pending state (unless given) and cached_at.
    void patchLegacyClientRow(SqliteDatabase& tx, std::int64_t rowId, const Json& clientMap) const;

private:
    MainDatabase& database_;
    const Clock& clock_;
};

}  // namespace nurv

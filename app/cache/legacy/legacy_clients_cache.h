#pragma once
// The legacy client table (clients): its snapshot import, which never clears
// the table and keeps clients entered offline until the server has them, and
// its readers.

#include "cache/legacy/snapshot/legacy_table_import.h"
#include "cache/records/client_record.h"

#include <QCoroTask>

#include <cstdint>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

namespace nurv {

struct PendingLegacyClientIds {
    std::set<std::int64_t> upsertedIds;  // pending "client.upsert", each at least 1
    std::set<std::int64_t> deletedIds;   // pending "table.delete", each at least 1
    // Offline-created clients (negative ids) whose "client.upsert" is still
    // pending: the server cannot know them yet.
    std::set<std::int64_t> pendingPlaceholderIds;
};

class LegacyClientsCache {
public:
    LegacyClientsCache(MainDatabase& database, LegacyApiClient& api, Clock& clock);

    // Refreshes clients from the snapshot table "clients"; returns the number
    // of entries of its "items".
    QCoro::Task<int> importLegacyClients();

    static PendingLegacyClientIds scanPendingLegacyClientRows(SqliteDatabase& db);
    // The referral source of a local placeholder of the same client (by local
    // client id or phone), or nothing.
    static std::optional<std::string> findPendingClientReferralSource(SqliteDatabase& db, const ClientRecord& client);
    // Deletes the local placeholders that the server's clients now cover: by
    // local client id, or by phone unless the placeholder is one of
    // `keptPlaceholderIds` (its own upsert is still pending, so a server
    // client with that phone is somebody else, a family member).
    static void dropResolvedClientPlaceholders(SqliteDatabase& db, const std::set<std::string>& localClientIds,
                                               const std::set<std::string>& phones,
                                               const std::set<std::int64_t>& keptPlaceholderIds = {});

    std::int64_t countLegacyClients();
    // Clients with a local state first, then by id descending.
    std::vector<ClientRecord> listAllLegacyClients();
    std::vector<ClientRecord> searchLegacyClients();
    std::shared_ptr<SqliteDatabase> openLegacyClientsDatabase();

private:
    LegacyCacheContext context_;
};

}  // namespace nurv

#pragma once
// Queues a photo or passport scan of a saved client in client_photo_outbox:
// the file is read in the worker pool, then written as one Pending row in
// one transaction of the main database. The uploaders take it from there.

#include "cache/records/client_record.h"
#include "clients/photos/prepare_photo_file.h"
#include "core/base/clock.h"
#include "core/records/client_photo_outbox_row.h"

#include <QCoroTask>

#include <cstdint>
#include <string>

namespace nurv {

class BackgroundWorkerPool;
class MainDatabase;
class SqliteDatabase;

inline constexpr char kClientPhotoKindFace[] = "face";
inline constexpr char kClientPhotoKindPassport[] = "passport";

// Inserts the Pending row of a prepared photo (a fresh 32-digit local id,
// created_at = updated_at = now, no attempts) in one transaction. With the
// schedule column the row also gets an empty next_attempt_at; the legacy
// uploader keeps no schedule. Returns the row as written, without its image.
ClientPhotoOutboxRow insertPendingClientPhoto(SqliteDatabase& db, std::int64_t clientId, const PreparedPhoto& photo,
                                              const std::string& kind, const Instant& now, bool withSchedule);

// Current backend: the client needs an entity id ("Client does not have a
// new API entity id" otherwise, before the file is read); the table is made
// current before the insert.
QCoro::Task<ClientPhotoOutboxRow> queueClientPhoto(MainDatabase& database, const Clock& clock, ClientRecord client,
                                                   std::string filePath, std::string kind = kClientPhotoKindFace,
                                                   BackgroundWorkerPool* pool = nullptr);

// Legacy backend: any client id, the table as the main schema made it.
QCoro::Task<ClientPhotoOutboxRow> queueLegacyClientPhoto(MainDatabase& database, const Clock& clock,
                                                         std::int64_t clientId, std::string filePath,
                                                         std::string kind = kClientPhotoKindFace,
                                                         BackgroundWorkerPool* pool = nullptr);

}  // namespace nurv

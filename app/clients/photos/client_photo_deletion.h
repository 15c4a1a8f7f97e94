#pragma once
// Deleting a client photo: a queued photo that never reached the server is
// removed from the local queue; an uploaded one is deleted on the server
// first, and only then are its local mirror rows dropped.

#include "core/photos/photo_store.h"

#include <QCoroTask>

#include <optional>
#include <string>
#include <vector>

namespace nurv {

class ApiClient;
class EntityCacheStore;
class SqliteDatabase;

// Removes the queued row of that local id; a mirror row ("srv:…") or a
// blank id is never removed this way. True when a row was removed.
bool deleteLocalClientPhoto(SqliteDatabase& db, const std::string& localId);

// Removes the rows that mirror the server document; their local ids.
std::vector<std::string> dropMirrorRowsOfDocument(SqliteDatabase& db, const std::string& documentId);

// The thumbnails of a queued photo ("local:" + id) and of a server
// document ("server:" + id); nothing for a blank id or without a store.
QCoro::Task<void> evictClientPhotoLocal(PhotoStoreRef photos, std::string localId);
QCoro::Task<void> evictClientPhotoServer(PhotoStoreRef photos, std::string documentId);

// deleteLocalClientPhoto, then the photo's thumbnails when a row went.
QCoro::Task<bool> deleteLocalClientPhotoAndThumbnails(SqliteDatabase* db, PhotoStoreRef photos, std::string localId);

// DELETE /api/clients/{owner}/documents/{document} with the device's
// headers; the deleted document the server answers goes to the entity cache
// (operation "delete"), then the document's mirror rows are dropped and the
// thumbnails of those rows and of the document invalidated. Fails with
// StateError for a missing owner or device, and with FormatError for an id
// that is not a server id; nothing local is removed before the server
// accepted.
QCoro::Task<void> deleteServerClientPhoto(ApiClient* api, SqliteDatabase* db, std::string ownerServerId,
                                          std::string documentId, std::optional<std::string> deviceId,
                                          std::optional<std::string> deviceKey, PhotoStoreRef photos = {},
                                          EntityCacheStore* entityCache = nullptr);

}  // namespace nurv

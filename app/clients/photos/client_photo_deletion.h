#pragma once
// Deleting a client photo: a queued photo that never reached the server is
// removed from the local queue; an uploaded one is deleted on the server
// first, and only then are its local mirror rows dropped.

#include <QCoroTask>

#include <optional>
#include <string>
#include <vector>

namespace nurv {

class ApiClient;
class SqliteDatabase;

// Removes the queued row of that local id; a mirror row ("srv:…") or a
// blank id is never removed this way. True when a row was removed.
bool deleteLocalClientPhoto(SqliteDatabase& db, const std::string& localId);

// Removes the rows that mirror the server document; their local ids.
std::vector<std::string> dropMirrorRowsOfDocument(SqliteDatabase& db, const std::string& documentId);

// DELETE /api/clients/{owner}/documents/{document} with the device's
// headers, then the document's mirror rows. Fails with StateError for a
// missing owner or device, and with FormatError for an id that is not a
// server id; nothing local is removed before the server accepted.
QCoro::Task<void> deleteServerClientPhoto(ApiClient* api, SqliteDatabase* db, std::string ownerServerId,
                                          std::string documentId, std::optional<std::string> deviceId,
                                          std::optional<std::string> deviceKey);

}  // namespace nurv

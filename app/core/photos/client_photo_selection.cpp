/*
 * Decides which queued rows count as a client's photos and which of them to show. Listing first
 * filters by owner and status, and then, unless duplicates are wanted, hides ordinary photos whose
 * payload matches that of a document scan. Kinds, statuses and ids are normalized or trimmed
 * before they are compared, so differences in case or outer spaces in them do not matter. The key
 * functions prefer server ids to local ones.
 */
#include "core/photos/client_photo_selection.h"

#include "core/base/text.h"

#include <set>

namespace nurv {

namespace {

std::string trimmedOrEmpty(const std::optional<std::string>& text) { return text ? trimText(*text) : std::string(); }

bool containsAny(const std::string& text, std::initializer_list<std::string_view> parts) {
    for (const std::string_view part : parts) {
        if (text.find(part) != std::string::npos) return true;
    }
    return false;
}

}  // namespace

bool photoBelongsToClient(const ClientPhotoOutboxRow& row, const ClientPhotoOwner& client) {
    if (row.client_id != client.local_id) return false;
    const std::string rowOwner = trimmedOrEmpty(row.server_owner_client_id);
    const std::string clientServerId = trimmedOrEmpty(client.server_id);
    // The server owners can disagree only when both are known; a row or client without a server id
    // yet is matched by the local id alone.
    if (!rowOwner.empty() && !clientServerId.empty() && rowOwner != clientServerId) return false;
    if (isBlank(row.local_id)) return false;
    const std::string status = normalizedKey(row.status);
    return status != "deleted" && status != "removed" && status != "tombstone";
}

bool isDocumentScanPhoto(const ClientPhotoOutboxRow& row) {
    // Either sign is enough: kind "photo" with the file name "Passport_1.jpg" is a scan.
    return containsAny(toLowerText(row.photo_kind), {"passport", "document"}) ||
           containsAny(toLowerText(row.filename), {"passport", "document"});
}

std::string dataUrlPayload(const ClientPhotoOutboxRow& row) {
    const std::string address = trimText(row.data_url);
    const std::size_t comma = address.find(',');
    // Only the part after the comma is compared, so "data:image/png;base64,QUJD" and
    // "data:image/jpeg;base64,QUJD" both give "QUJD".
    return comma == std::string::npos ? address : address.substr(comma + 1);
}

std::vector<ClientPhotoOutboxRow> listClientPhotos(const ClientPhotoOwner& client,
                                                   const std::vector<ClientPhotoOutboxRow>& rows,
                                                   bool includeDuplicates) {
    std::vector<ClientPhotoOutboxRow> owned;
    for (const ClientPhotoOutboxRow& row : rows) {
        if (photoBelongsToClient(row, client)) owned.push_back(row);
    }
    if (includeDuplicates) return owned;

    // The scans are collected in a pass of their own, so an ordinary photo is hidden even when it
    // comes before its scan.
    std::set<std::string> scanPayloads;
    for (const ClientPhotoOutboxRow& row : owned) {
        if (!isDocumentScanPhoto(row)) continue;
        std::string payload = dataUrlPayload(row);
        // Rows without data are kept out of the set, since they would otherwise all look like
        // copies of each other.
        if (!payload.empty()) scanPayloads.insert(std::move(payload));
    }
    std::vector<ClientPhotoOutboxRow> shown;
    for (ClientPhotoOutboxRow& row : owned) {
        // Scans are not checked against the set, because each would match its own payload and
        // vanish; two equal scans therefore both stay.
        if (!isDocumentScanPhoto(row)) {
            const std::string payload = dataUrlPayload(row);
            if (!payload.empty() && scanPayloads.count(payload) != 0) continue;
        }
        // The row can be moved because the owned list is a local copy that is not read again.
        shown.push_back(std::move(row));
    }
    return shown;
}

std::string clientPhotoIdentityKey(const ClientPhotoOutboxRow& row) {
    const std::string documentId = trimmedOrEmpty(row.server_document_id);
    // The prefixes keep a document id and a local id with the same text from meeting as one key.
    if (!documentId.empty()) return "server:" + documentId;
    return "local:" + trimText(row.local_id);
}

std::string clientKeyText(const ClientPhotoOwner& client) {
    const std::string serverId = trimmedOrEmpty(client.server_id);
    return serverId.empty() ? std::to_string(client.local_id) : serverId;
}

}  // namespace nurv

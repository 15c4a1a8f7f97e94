#pragma once
// The order in which a client's photos are shown and tried as an avatar,
// the keys under which their images are cached, and the client's initials
// shown when there is no photo.

#include "core/photos/client_photo_selection.h"

#include <string>
#include <string_view>
#include <vector>

namespace nurv {

inline constexpr char kClientAvatarVersionLine[] = "server-avatar-v6";

// 0 for face photos, 1 for passports and documents, 2 for anything else
// (the kind trimmed and lower-cased).
int clientPhotoKindRank(std::string_view photoKind);
// By kind rank, then the newest first.
bool compareClientPhotoRows(const ClientPhotoOutboxRow& a, const ClientPhotoOutboxRow& b);
// The client's live rows (all of them, duplicates included) in that order.
std::vector<ClientPhotoOutboxRow> rankedClientPhotoRows(const ClientPhotoOwner& client,
                                                        const std::vector<ClientPhotoOutboxRow>& rows);

// The lower-case hex SHA-256 of "server-avatar-v6" and one line per row
// (document id or local id, kind, status and creation time in UTC, joined
// by "|"), joined by line feeds: any change of the rows gives a new version.
std::string clientAvatarCacheVersion(const std::vector<ClientPhotoOutboxRow>& orderedRows);
// "server:" + the server id, else "local:" + the local id.
std::string clientAvatarCacheScope(const ClientPhotoOwner& client);

// "client-photo", the variant ("original" or "thumbnail"), the document id
// (else the local id), the server owner (or empty) and the UTC creation time
// with milliseconds, joined by ":".
std::string clientPhotoCacheKey(const ClientPhotoOutboxRow& row, std::string_view variant);

// The first letter of the last and the first name, upper-cased; "?" when
// both are blank.
std::string clientInitials(std::string_view lastName, std::string_view firstName);

}  // namespace nurv

/*
 * Orders a client's photos for display and derives the texts that identify their cached images.
 * Ranking first lets the photo selection pick the client's rows and then sorts them by kind and
 * age. The avatar version is a hash over rows in the order given, so callers need to pass them in
 * a consistent order to get a stable version. The keys prefer the server's document id and fall
 * back to the local id, so a photo's keys change once the server has given it an id.
 */
#include "core/photos/client_photo_ranking.h"

#include "core/base/text.h"

#include <QCryptographicHash>
#include <QString>

#include <algorithm>

namespace nurv {

namespace {

std::string trimmedRankText(const std::optional<std::string>& text) { return text ? trimText(*text) : std::string(); }

std::string photoDocumentOrLocalId(const ClientPhotoOutboxRow& row) {
    const std::string documentId = trimmedRankText(row.server_document_id);
    return documentId.empty() ? row.local_id : documentId;
}

// The first user-perceived character of the name, upper-cased.
QString firstLetterUpper(std::string_view name) {
    const QString text = toQString(name);
    if (text.isEmpty()) return {};
    // A character outside the basic plane takes two UTF-16 units; cutting after one would leave
    // half a surrogate pair.
    const int length = text.at(0).isHighSurrogate() && text.size() > 1 ? 2 : 1;
    return text.left(length).toUpper();
}

}  // namespace

int clientPhotoKindRank(std::string_view photoKind) {
    // Normalized first, so " Passport " ranks 1 just as "passport" does.
    const std::string kind = normalizedKey(photoKind);
    if (kind == "face" || kind == "photo" || kind == "profile" || kind == "client_photo" || kind == "client_face") {
        return 0;
    }
    if (kind == "passport" || kind == "passport_front" || kind == "passport_back" || kind == "document") return 1;
    return 2;
}

bool compareClientPhotoRows(const ClientPhotoOutboxRow& a, const ClientPhotoOutboxRow& b) {
    const int rankA = clientPhotoKindRank(a.photo_kind);
    const int rankB = clientPhotoKindRank(b.photo_kind);
    if (rankA != rankB) return rankA < rankB;
    // Rows created at the same moment compare as equal both ways, which the sort requires of its
    // comparison.
    return a.created_at > b.created_at;
}

std::vector<ClientPhotoOutboxRow> rankedClientPhotoRows(const ClientPhotoOwner& client,
                                                        const std::vector<ClientPhotoOutboxRow>& rows) {
    // Asks for duplicates too, so an ordinary photo that repeats a scan stays in the ranking.
    std::vector<ClientPhotoOutboxRow> ranked = listClientPhotos(client, rows, true);
    // Rows of equal rank and time keep their given order; an unstable sort could swap them and so
    // change the avatar version.
    std::stable_sort(ranked.begin(), ranked.end(), compareClientPhotoRows);
    return ranked;
}

std::string clientAvatarCacheVersion(const std::vector<ClientPhotoOutboxRow>& orderedRows) {
    // The leading constant is part of the hash, so editing it gives new versions for unchanged
    // rows, and a client with no rows still gets a version.
    std::vector<std::string> lines{kClientAvatarVersionLine};
    for (const ClientPhotoOutboxRow& row : orderedRows) {
        // Times are written in UTC, so the same moment gives the same line whatever the row's
        // zone.
        lines.push_back(joinTexts(
            {photoDocumentOrLocalId(row), row.photo_kind, row.status, row.created_at.toUtc().toIso8601()}, "|"));
    }
    const std::string text = joinTexts(lines, "\n");
    const QByteArray digest = QCryptographicHash::hash(QByteArrayView(text.data(), static_cast<qsizetype>(text.size())),
                                                       QCryptographicHash::Sha256);
    return digest.toHex().toStdString();
}

std::string clientAvatarCacheScope(const ClientPhotoOwner& client) {
    const std::string serverId = trimmedRankText(client.server_id);
    // The prefix keeps local id 5 apart from server id "5".
    return serverId.empty() ? "local:" + std::to_string(client.local_id) : "server:" + serverId;
}

std::string clientPhotoCacheKey(const ClientPhotoOutboxRow& row, std::string_view variant) {
    // A missing owner leaves its place empty, so the key then has two colons in a row before the
    // time.
    return joinTexts({"client-photo", std::string(variant), photoDocumentOrLocalId(row),
                      row.server_owner_client_id.value_or(std::string()), row.created_at.toUtc().toIso8601()},
                     ":");
}

std::string clientInitials(std::string_view lastName, std::string_view firstName) {
    QString initials;
    for (const std::string_view name : {lastName, firstName}) {
        // A blank name adds nothing: "Иванов" with a blank first name gives "И", with "Пётр" it
        // gives "ИП".
        if (isBlank(name)) continue;
        initials += firstLetterUpper(name);
    }
    return initials.isEmpty() ? std::string("?") : toStdString(initials);
}

}  // namespace nurv

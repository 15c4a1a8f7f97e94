#include "clients/screens/section/client_card_rules.h"

#include "core/base/text.h"
#include "core/text/flexible_date.h"
#include "navigation/workspace/client_card_helpers.h"

#include <QRegularExpression>
#include <QString>

#include <algorithm>
#include <cmath>

namespace nurv {

std::string shortPassportText(const std::optional<std::string>& passport) {
    const std::string text = trimText(passport.value_or(std::string()));
    if (text.empty()) return {};
    static const QRegularExpression series(QStringLiteral("Серия и номер:\\s*(\\d{4})\\s*(\\d{6})"));
    const QRegularExpressionMatch match = series.match(QString::fromStdString(text));
    if (match.hasMatch()) return (match.captured(1) + QLatin1Char(' ') + match.captured(2)).toStdString();
    const QString whole = QString::fromStdString(text);
    if (whole.size() <= 40) return text;
    return (whole.left(39) + QStringLiteral("…")).toStdString();
}

bool isServerClientPhoto(const ClientPhotoOutboxRow& row) {
    return row.local_id.rfind("srv:", 0) == 0 || !trimText(row.server_document_id.value_or(std::string())).empty() ||
           toLowerText(trimText(row.status)) == "server";
}

ClientPhotoCounts clientPhotoCounts(const ClientRecord& client, const std::vector<ClientPhotoOutboxRow>& rows) {
    ClientPhotoCounts counts;
    const int url = trimText(client.photo_url.value_or(std::string())).empty() ? 0 : 1;
    for (const ClientPhotoOutboxRow& row : rows) {
        if (isServerClientPhoto(row)) {
            ++counts.server;
        } else {
            ++counts.local;
        }
        if (toLowerText(row.status) == "pending") ++counts.pending;
    }
    counts.total = static_cast<int>(rows.size()) + url;
    counts.server += url;
    return counts;
}

std::string clientPhotoSummaryText(const ClientPhotoCounts& counts, bool photosLoading) {
    if (photosLoading && counts.total == 0) return "Фото загружается...";
    if (counts.total == 0) return "Фото клиента пока не найдено.";
    return "Фото: " + std::to_string(counts.total) + ". Серверных: " + std::to_string(counts.server) +
           ", локальных: " + std::to_string(counts.local) + ", ожидают отправки: " + std::to_string(counts.pending) +
           ".";
}

ClientCardPlacement clientCardPlacement(int availableWidth) {
    ClientCardPlacement placement;
    if (availableWidth < 720) {
        placement.photoHeight = 280;
        return placement;
    }
    placement.sideBySide = true;
    placement.photoWidth = std::clamp(static_cast<int>(std::lround(availableWidth * 0.36)), 260, 380);
    placement.photoHeight = availableWidth < 960 ? 300 : 360;
    return placement;
}

std::string clientBlacklistBannerNote(const ClientRecord& client) {
    if (client.local_state == "pending_blacklist_change") return "Изменение ожидает синхронизации";
    const std::string updated = trimText(client.blacklist_updated_at.value_or(std::string()));
    if (updated.empty()) return {};
    return "Обновлено: " + formatShortLocalDateTime(std::string_view(updated));
}

bool isPassportLocked(const std::optional<ClientRecord>& client, bool administrator) {
    return client && isClientDocumentLocked(client->passport.value_or(std::string()), administrator);
}

}  // namespace nurv

/*
 * Converts a period bound to its stored text and back.
 */
#include "navigation/workspace/period_preference_date.h"

#include "core/base/text.h"

#include <QDateTime>
#include <QString>

#include <cstdio>

namespace nurv {

std::string formatPeriodPreferenceDate(const std::optional<QDate>& date) {
    // No date and an invalid QDate both give the empty text, which reads back as no bound.
    if (!date || !date->isValid()) return {};
    char text[32];
    std::snprintf(text, sizeof text, "%04d-%02d-%02d", date->year(), date->month(), date->day());
    return text;
}

std::optional<QDate> parseStoredDate(const std::string& text) {
    const QString value = toQString(trimText(text));
    if (value.isEmpty()) return std::nullopt;
    const QDate date = QDate::fromString(value, Qt::ISODate);
    if (date.isValid()) return date;
    const QDateTime moment = QDateTime::fromString(value, Qt::ISODateWithMs);
    // The date is taken as written, without conversion to local time: "2024-03-05T23:30:00Z" gives
    // 5 March in every time zone.
    if (moment.isValid()) return moment.date();
    return std::nullopt;
}

}  // namespace nurv

#include "navigation/next_frame/sign_in_notices.h"

#include "core/base/text.h"

#include <QDateTime>
#include <QString>

namespace nurv {

std::optional<QDate> parseStoredDate(const std::string& text) {
    const QString value = toQString(trimText(text));
    if (value.isEmpty()) return std::nullopt;
    const QDate date = QDate::fromString(value, Qt::ISODate);
    if (date.isValid()) return date;
    const QDateTime moment = QDateTime::fromString(value, Qt::ISODateWithMs);
    if (moment.isValid()) return moment.date();
    return std::nullopt;
}

bool isUnpaidRental(const RentalRecord& rental) {
    if (!(rental.price > 0)) return false;
    const QString status = toQString(trimText(rental.payment_status)).toLower();
    return !status.isEmpty() && status != QStringLiteral("paid") && status != QStringLiteral("оплачено") &&
           status != QStringLiteral("оплачен");
}

}  // namespace nurv

#include "ui/controls/app_icons.h"

#include <QGuiApplication>
#include <QPainter>
#include <QPixmap>

#include <cmath>
#include <cstdlib>

namespace nurv {

QIcon appUpdateIcon() { return QIcon(QStringLiteral(":/nurv/assets/update.svg")); }

QIcon appRefreshIcon() { return QIcon(QStringLiteral(":/nurv/assets/refresh.svg")); }

QIcon appDownloadIcon() { return QIcon(QStringLiteral(":/nurv/assets/download.svg")); }

QIcon appCardIcon() { return QIcon(QStringLiteral(":/nurv/assets/card.svg")); }

QIcon appSaveIcon() { return QIcon(QStringLiteral(":/nurv/assets/save.svg")); }

QIcon appLockIcon() { return QIcon(QStringLiteral(":/nurv/assets/lock.svg")); }

QIcon appBoltIcon() { return QIcon(QStringLiteral(":/nurv/assets/bolt.svg")); }

QIcon appDoneIcon() { return QIcon(QStringLiteral(":/nurv/assets/done.svg")); }

QIcon appPlusIcon() { return QIcon(QStringLiteral(":/nurv/assets/plus.svg")); }

QIcon appTrashIcon() { return QIcon(QStringLiteral(":/nurv/assets/trash.svg")); }

QIcon appSearchIcon() { return QIcon(QStringLiteral(":/nurv/assets/search.svg")); }

QIcon appInfoIcon() { return QIcon(QStringLiteral(":/nurv/assets/info.svg")); }

QIcon appChevronLeftIcon() { return QIcon(QStringLiteral(":/nurv/assets/chevron_left.svg")); }

QIcon appChevronRightIcon() { return QIcon(QStringLiteral(":/nurv/assets/chevron_right.svg")); }

QIcon appClockIcon() { return QIcon(QStringLiteral(":/nurv/assets/clock.svg")); }

QIcon appEyeIcon() { return QIcon(QStringLiteral(":/nurv/assets/eye.svg")); }

QIcon appCrossIcon() { return QIcon(QStringLiteral(":/nurv/assets/cross.svg")); }

QIcon appCalendarIcon() { return QIcon(QStringLiteral(":/nurv/assets/calendar.svg")); }

QIcon appSignInIcon() { return QIcon(QStringLiteral(":/nurv/assets/sign_in.svg")); }

QIcon appWarningIcon() { return QIcon(QStringLiteral(":/nurv/assets/warning.svg")); }

QIcon appBrokenImageIcon() { return QIcon(QStringLiteral(":/nurv/assets/broken_image.svg")); }

QIcon appArrowRightIcon() { return QIcon(QStringLiteral(":/nurv/assets/arrow_right.svg")); }

QIcon appGroupAddIcon() { return QIcon(QStringLiteral(":/nurv/assets/group_add.svg")); }

QIcon appReturnIcon() { return QIcon(QStringLiteral(":/nurv/assets/return.svg")); }

QIcon appDocumentIcon() { return QIcon(QStringLiteral(":/nurv/assets/document.svg")); }

QIcon tintedIcon(const QIcon& icon, const QColor& color, int size) {
    if (icon.isNull() || size <= 0) return {};
    const qreal ratio = qApp != nullptr ? qApp->devicePixelRatio() : 1.0;
    const int pixels = static_cast<int>(std::lround(size * ratio));
    QPixmap shape = icon.pixmap(QSize(pixels, pixels));
    if (shape.isNull()) return {};
    shape.setDevicePixelRatio(1.0);
    QPixmap tinted(shape.size());
    tinted.fill(Qt::transparent);
    QPainter painter(&tinted);
    painter.drawPixmap(0, 0, shape);
    painter.setCompositionMode(QPainter::CompositionMode_SourceIn);
    painter.fillRect(tinted.rect(), color);
    painter.end();
    tinted.setDevicePixelRatio(ratio);
    return QIcon(tinted);
}

}  // namespace nurv

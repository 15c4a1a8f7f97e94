/*
 * Centres a 32-pixel glyph on a transparent pixmap of the full picture area; in a 120 by 70 area
 * it lands at (44, 19).
 */
#include "ui/photos/broken_photo_icon.h"

#include "ui/controls/app_icons.h"
#include "ui/theme/app_colors.h"

#include <QPainter>
#include <QPixmap>

namespace nurv {

QIcon brokenPhotoTileIcon(QSize pictureArea) {
    constexpr int kGlyph = 32;
    QPixmap area(pictureArea);
    area.fill(Qt::transparent);
    const QPixmap glyph = tintedIcon(appBrokenImageIcon(), currentAppColors().textMuted, kGlyph).pixmap(kGlyph, kGlyph);
    QPainter painter(&area);
    painter.drawPixmap(QRect((pictureArea.width() - kGlyph) / 2, (pictureArea.height() - kGlyph) / 2, kGlyph, kGlyph),
                       glyph);
    // Painting has to end before the pixmap is copied into the icon.
    painter.end();
    return QIcon(area);
}

}  // namespace nurv

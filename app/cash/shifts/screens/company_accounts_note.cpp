/*
 * Builds a fixed note: a pictogram painted in code on the left and two lines of text on the right.
 * The colours are read once, in the constructor.
 */
#include "cash/shifts/screens/company_accounts_note.h"

#include "cash/shifts/screens/dialogs/cash_view_parts.h"
#include "ui/theme/app_colors.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QPixmap>
#include <QVBoxLayout>

namespace nurv {

namespace {

constexpr int kNoteIconSize = 28;

// A bank building: the roof, three columns and the base, in one colour.
QPixmap accountBalancePixmap(const QColor& color, qreal ratio) {
    const int side = kNoteIconSize;
    // The pixmap has physical pixels while the painting below uses logical ones: at ratio 2 it is
    // 56 by 56, yet the coordinates still run to 28. The ratio must be set before the painter
    // starts.
    QPixmap pixmap(QSize(side, side) * ratio);
    pixmap.setDevicePixelRatio(ratio);
    // A new pixmap has undefined content, so it is cleared first.
    pixmap.fill(Qt::transparent);
    QPainter painter(&pixmap);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    painter.setBrush(color);
    QPainterPath roof;
    roof.moveTo(side / 2.0, 2);
    roof.lineTo(side - 2, 9);
    roof.lineTo(2, 9);
    roof.closeSubpath();
    painter.drawPath(roof);
    // The columns cover 5 to 9, 12 to 16 and 19 to 23, which leaves 5 on both sides. They run from
    // 11 to 21, 2 below the roof and 2 above the base.
    for (const double x : {5.0, 12.0, 19.0}) painter.drawRect(QRectF(x, 11, 4, 10));
    painter.drawRect(QRectF(2, 23, side - 4, 3));
    return pixmap;
}

}  // namespace

CompanyAccountsNote::CompanyAccountsNote(QWidget* parent) : QFrame(parent) {
    setObjectName(QStringLiteral("company_accounts_note"));
    const AppColors& colors = currentAppColors();
    // The object name limits the rule to this frame. QLabel is a QFrame too, so a plain QFrame
    // rule would also draw the border around the labels.
    setStyleSheet(QStringLiteral("QFrame#company_accounts_note { background: %1; border: 1px solid %2; "
                                 "border-radius: 12px; }")
                      .arg(colors.surfaceMuted.name(), colors.border.name()));
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(14, 12, 14, 12);
    row->setSpacing(12);
    auto* icon = new QLabel(this);
    icon->setObjectName(QStringLiteral("company_accounts_icon"));
    icon->setPixmap(accountBalancePixmap(colors.accent, devicePixelRatioF()));
    icon->setFixedSize(kNoteIconSize, kNoteIconSize);
    icon->setStyleSheet(QStringLiteral("background: transparent; border: none;"));
    row->addWidget(icon, 0, Qt::AlignTop);
    auto* lines = new QVBoxLayout;
    lines->setSpacing(2);
    lines->addWidget(cashTextLabel(QString::fromUtf8(kCompanyAccountsTitle), QStringLiteral("company_accounts_title"),
                                   colors.text, 14, 700));
    lines->addWidget(cashTextLabel(QString::fromUtf8(kCompanyAccountsText), QStringLiteral("company_accounts_text"),
                                   colors.textSecondary, 13));
    row->addLayout(lines, 1);
}

}  // namespace nurv

/*
 * Draws the transfer icons and builds the styled widgets from which the transfer dialogs are put
 * together. Icons are painted from strokes on a 24-unit grid, which transferIcon scales to the
 * wanted size. The text and boxes take their colours from currentAppColors() while they are being
 * built, so a widget that already exists keeps the colours it was made with. The widgets go to the
 * parent passed in, which owns them in the usual Qt way.
 */
#include "inventory/screens/transfer/transfer_dialog_parts.h"

#include "ui/theme/app_colors.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QPixmap>
#include <QVBoxLayout>

namespace nurv {

namespace {

// Coordinates are in the 24-unit grid that transferIcon sets up: three 7-unit corner frames, from
// 3 to 10 and from 14 to 21, and loose cells in the fourth corner.
void drawTransferQr(QPainter& painter, const QColor& color) {
    painter.setPen(QPen(color, 1.6));
    painter.setBrush(Qt::NoBrush);
    for (const QPointF corner : {QPointF(3, 3), QPointF(14, 3), QPointF(3, 14)}) {
        painter.drawRect(QRectF(corner, QSizeF(7, 7)));
        // The offset centres the filled square: (7 - 2.4) / 2 = 2.3. fillRect uses the colour
        // directly, so the pen and the empty brush do not affect it.
        painter.fillRect(QRectF(corner + QPointF(2.3, 2.3), QSizeF(2.4, 2.4)), color);
    }
    for (const QPointF cell : {QPointF(14, 14), QPointF(18, 14), QPointF(16, 17), QPointF(14, 19), QPointF(19, 19)})
        painter.fillRect(QRectF(cell, QSizeF(2.2, 2.2)), color);
}

void drawTransferSwap(QPainter& painter, const QColor& color) {
    painter.setPen(QPen(color, 1.8, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    QPainterPath path;
    path.moveTo(4, 8);
    path.lineTo(19, 8);
    path.moveTo(15, 4);
    path.lineTo(19, 8);
    path.lineTo(15, 12);
    path.moveTo(20, 16);
    path.lineTo(5, 16);
    path.moveTo(9, 12);
    path.lineTo(5, 16);
    path.lineTo(9, 20);
    painter.drawPath(path);
}

void drawTransferCheck(QPainter& painter, const QColor& color) {
    painter.setPen(QPen(color, 2.2, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    QPainterPath path;
    path.moveTo(5, 12.5);
    path.lineTo(10, 17.5);
    path.lineTo(19, 7);
    painter.drawPath(path);
}

// Blends each channel linearly: at a share of 0.08, a channel of 0 over one of 1 gives 0.92. Alpha
// is not read, so the result is opaque.
QColor transferMix(const QColor& over, const QColor& under, double share) {
    return QColor::fromRgbF(static_cast<float>(over.redF() * share + under.redF() * (1 - share)),
                            static_cast<float>(over.greenF() * share + under.greenF() * (1 - share)),
                            static_cast<float>(over.blueF() * share + under.blueF() * (1 - share)));
}

}  // namespace

QIcon transferIcon(TransferIconShape shape, const QColor& color, int size) {
    QPixmap pixmap(size * 2, size * 2);
    pixmap.fill(Qt::transparent);
    QPainter painter(&pixmap);
    painter.setRenderHint(QPainter::Antialiasing);
    // Maps the 24-unit grid onto the doubled pixmap: for size 20 it is 40 pixels wide, the factor
    // is about 1.67, and x = 19 lands near pixel 32.
    painter.scale(size * 2 / 24.0, size * 2 / 24.0);
    switch (shape) {
        case TransferIconShape::qr:
            drawTransferQr(painter, color);
            break;
        case TransferIconShape::swap:
            drawTransferSwap(painter, color);
            break;
        case TransferIconShape::check:
            drawTransferCheck(painter, color);
            break;
    }
    // Painting has to end before the pixmap is copied into the icon.
    painter.end();
    return QIcon(pixmap);
}

QLabel* transferLabel(const QString& text, const QColor& color, int pixels, bool bold, QWidget* parent) {
    auto* label = new QLabel(text, parent);
    label->setWordWrap(true);
    // Names and server text are shown literally; by default QLabel would guess the format and
    // could render markup found in them.
    label->setTextFormat(Qt::PlainText);
    QFont font = label->font();
    font.setPixelSize(pixels);
    font.setWeight(bold ? QFont::Bold : QFont::Normal);
    label->setFont(font);
    label->setStyleSheet(QStringLiteral("color: %1; background: transparent;").arg(color.name()));
    return label;
}

PreviewImpactLine::PreviewImpactLine(const QString& title, const QString& value, const QString& key, QWidget* parent)
    : QWidget(parent) {
    const AppColors& colors = currentAppColors();
    setObjectName(key);
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(2);
    column->addWidget(transferLabel(title, colors.textMuted, 12, false, this));
    value_ = transferLabel(value, colors.text, 14, true, this);
    value_->setObjectName(key + QStringLiteral("Value"));
    column->addWidget(value_);
}

QString PreviewImpactLine::value() const { return value_->text(); }

QWidget* transferBox(TransferBoxTone tone, const QString& key, QWidget* parent, QVBoxLayout** column) {
    const AppColors& colors = currentAppColors();
    auto* box = new QWidget(parent);
    box->setObjectName(key);
    // Lets a plain QWidget paint the background and border given in its style sheet.
    box->setAttribute(Qt::WA_StyledBackground);
    const QColor fill =
        tone == TransferBoxTone::accent ? transferMix(colors.primary, colors.surface, 0.08) : colors.warningTint;
    const QColor frame = tone == TransferBoxTone::accent ? colors.primary : colors.warning;
    // The selector names this one box, so its border and fill are not inherited by the labels
    // inside. The key must therefore be a valid style sheet identifier as well as the object name.
    box->setStyleSheet(QStringLiteral("QWidget#%1 { background: %2; border: 1px solid %3; border-radius: 10px; }")
                           .arg(key, fill.name(), frame.name()));
    auto* layout = new QVBoxLayout(box);
    layout->setContentsMargins(12, 10, 12, 10);
    layout->setSpacing(4);
    *column = layout;
    return box;
}

QWidget* transferDialogHeader(TransferIconShape shape, const QString& title, QWidget* parent) {
    const AppColors& colors = currentAppColors();
    auto* header = new QWidget(parent);
    auto* row = new QHBoxLayout(header);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(10);
    auto* icon = new QLabel(header);
    icon->setPixmap(transferIcon(shape, colors.primary, 24).pixmap(24, 24));
    row->addWidget(icon, 0, Qt::AlignVCenter);
    QLabel* text = transferLabel(title, colors.text, 19, true, header);
    text->setObjectName(QStringLiteral("transferDialogTitle"));
    // The stretch gives the title all the width left by the icon, so a long title wraps in that
    // space.
    row->addWidget(text, 1);
    return header;
}

}  // namespace nurv

/*
 * Builds a row of an optional icon and a wrapping text, both in the ink of the notice's tone, and
 * paints a rounded strip in the matching tint behind them. The tone is fixed at construction and
 * picks both colours.
 */
#include "ui/kit/inline_notice.h"

#include "ui/controls/app_icons.h"
#include "ui/theme/app_colors.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>

namespace nurv {

namespace {

QColor noticeInk(InlineNoticeTone tone) {
    const AppColors& c = currentAppColors();
    return tone == InlineNoticeTone::positive ? c.success : c.textMuted;
}

}  // namespace

InlineNotice::InlineNotice(InlineNoticeTone tone, const QIcon& icon, const QString& text, QWidget* parent)
    : QFrame(parent), tone_(tone) {
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(14, 10, 14, 10);
    row->setSpacing(10);
    const QColor ink = noticeInk(tone);
    // Without an icon no label is made, so the text starts right at the left margin.
    if (!icon.isNull()) {
        auto* glyph = new QLabel(this);
        glyph->setObjectName(QStringLiteral("inline-notice-icon"));
        glyph->setPixmap(tintedIcon(icon, ink, 18).pixmap(18, 18));
        row->addWidget(glyph, 0, Qt::AlignVCenter);
    }
    text_ = new QLabel(text, this);
    text_->setObjectName(QStringLiteral("inline-notice-text"));
    // Markup in the text is shown as typed.
    text_->setTextFormat(Qt::PlainText);
    text_->setWordWrap(true);
    text_->setStyleSheet(QStringLiteral("color: %1;").arg(ink.name()));
    row->addWidget(text_, 1);
}

QString InlineNotice::text() const { return text_->text(); }

// Replaces the frame's own painting; the child labels are drawn afterwards, on top of the strip.
void InlineNotice::paintEvent(QPaintEvent*) {
    const AppColors& c = currentAppColors();
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::NoPen);
    p.setBrush(tone_ == InlineNoticeTone::positive ? c.successTint : c.surfaceMuted);
    p.drawRoundedRect(QRectF(rect()), 10, 10);
}

}  // namespace nurv

/*
 * Lays out a panel from the parts it is given and paints its card behind them. The constructor
 * stacks header, optional extra view, divider and body, skipping parts that are null or empty. The
 * flat flag is kept because painting needs it too: it chooses between a translucent fill and a
 * framed surface.
 */
#include "ui/kit/section_panel.h"

#include "ui/theme/app_colors.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLinearGradient>
#include <QPainter>
#include <QVBoxLayout>

namespace nurv {
namespace {

constexpr int kPanelRadius = 14;

}  // namespace

SectionPanel::SectionPanel(SectionPanelParts parts, QWidget* parent) : QFrame(parent), flat_(parts.flat) {
    const AppColors& c = currentAppColors();
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(16, 14, 16, 14);
    column->setSpacing(10);
    auto* header = new QHBoxLayout;
    header->setSpacing(8);
    title_ = new QLabel(parts.title);
    title_->setObjectName(QStringLiteral("section-panel-title"));
    QFont f = title_->font();
    f.setPixelSize(16);
    f.setBold(true);
    title_->setFont(f);
    title_->setStyleSheet(QStringLiteral("color: %1;").arg((flat_ ? c.text : c.primary).name()));
    title_->setTextFormat(Qt::PlainText);
    title_->setMinimumWidth(0);
    auto* titleRow = new QHBoxLayout;
    titleRow->setSpacing(8);
    titleRow->addWidget(title_, 0);
    if (!parts.subtitle.isEmpty()) {
        auto* subtitle = new QLabel(parts.subtitle);
        subtitle->setObjectName(QStringLiteral("section-panel-subtitle"));
        subtitle->setStyleSheet(QStringLiteral("color: %1;").arg(c.textMuted.name()));
        titleRow->addWidget(subtitle, 0);
    }
    titleRow->addStretch(1);
    header->addLayout(titleRow, 1);
    auto* trailingSlot = new QHBoxLayout;
    trailingSlot->addStretch(1);
    // Adding a widget to the layout makes it a child of this panel, which then owns it; the same
    // holds for the view under the header and the body.
    if (parts.trailing) trailingSlot->addWidget(parts.trailing);
    // The title row and this slot have equal stretch, and the slot's leading stretch pushes the
    // trailing view to the right edge.
    header->addLayout(trailingSlot, 1);
    column->addLayout(header);
    if (parts.belowHeader) column->addWidget(parts.belowHeader);
    if (!flat_) {
        auto* divider = new QFrame;
        divider->setFixedHeight(1);
        divider->setStyleSheet(QStringLiteral("background: %1;").arg(c.border.name()));
        column->addWidget(divider);
    }
    if (parts.content) column->addWidget(parts.content, parts.fill ? 1 : 0);
    // Without fill, this stretch takes the spare height and keeps the body at the top; with fill,
    // the body's own stretch factor takes it.
    if (!parts.fill) column->addStretch(1);
}

void SectionPanel::paintEvent(QPaintEvent*) {
    const AppColors& c = currentAppColors();
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const QRectF box = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
    if (flat_) {
        QColor fill = c.surfaceMuted;
        fill.setAlphaF(0.88);
        p.setPen(Qt::NoPen);
        p.setBrush(fill);
        p.drawRoundedRect(box, 14, 14);
        return;
    }
    // A thin diagonal gradient frame: surface, a pale tone, surface.
    QLinearGradient frame(box.topLeft(), box.bottomRight());
    frame.setColorAt(0, c.surface);
    frame.setColorAt(0.5, pickLightOrDarkColor(QColor(0xD6, 0xE4, 0xEE), QColor(0x2A, 0x3A, 0x48)));
    frame.setColorAt(1, c.surface);
    // The antialiased shape is drawn only in the band along the edges it
    // reaches; the inside, wholly the surface, is filled plainly (the same
    // pixels: an antialiased fill of the whole panel costs many times more).
    const QRect inside = rect().adjusted(kPanelRadius + 1, kPanelRadius + 1, -kPanelRadius - 1, -kPanelRadius - 1);
    // A panel 30 px or less in either direction has no inside, and the whole shape is drawn
    // unclipped.
    if (inside.isValid()) {
        p.fillRect(inside, c.surface);
        // The clip must follow the plain fill, as it shuts the inside out of all later drawing.
        p.setClipRegion(QRegion(rect()).subtracted(inside));
    }
    p.setPen(QPen(QBrush(frame), 1));
    p.setBrush(c.surface);
    p.drawRoundedRect(box, kPanelRadius, kPanelRadius);
}

}  // namespace nurv

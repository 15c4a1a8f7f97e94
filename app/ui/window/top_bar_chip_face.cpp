/*
 * Paints two kinds of top-bar button by hand and blends each between a closed and an open look.
 * Each widget owns one animation whose value runs between 0 (closed) and 1 (open); its changes
 * request repaints, and painting derives colours, corners and the arrow's angle from it. The open
 * flag changes at once while the look follows. A click only runs the tap callback, so the owner
 * has to call `setOpen` for the look to change.
 */
#include "ui/window/top_bar_chip_face.h"

#include "ui/theme/app_colors.h"
#include "ui/theme/app_palette.h"
#include "ui/theme/cubic_curve.h"
#include "ui/theme/rounded_path.h"

#include <QFontMetrics>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>

#include <cmath>

namespace nurv {

namespace {

void startTowards(QVariantAnimation& animation, double target) {
    animation.stop();
    animation.setStartValue(animation.currentValue().isValid() ? animation.currentValue() : QVariant(target));
    animation.setEndValue(target);
    animation.start();
}

// Both ends get the resting value, so the look is already 0 or 1 before the first run.
void setUpAnimation(QVariantAnimation& animation, QWidget* owner, bool open) {
    animation.setDuration(kTopBarFaceAnimationMs);
    animation.setEasingCurve(QEasingCurve::OutCubic);
    animation.setStartValue(open ? 1.0 : 0.0);
    animation.setEndValue(open ? 1.0 : 0.0);
    QObject::connect(&animation, &QVariantAnimation::valueChanged, owner, [owner] { owner->update(); });
}

// The arrow points down at turn 0, sideways at 0.5 and up at 1. Saving and restoring keeps the
// shift and rotation away from whatever the caller paints next.
void paintArrow(QPainter& p, QPointF centre, double turn, const QColor& color) {
    p.save();
    p.translate(centre);
    p.rotate(180.0 * turn);
    QPainterPath arrow;
    arrow.moveTo(-4.5, -2);
    arrow.lineTo(0, 2.5);
    arrow.lineTo(4.5, -2);
    p.setPen(QPen(color, 1.7, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    p.setBrush(Qt::NoBrush);
    p.drawPath(arrow);
    p.restore();
}

// Blends each channel linearly, alpha included: red 0.2 towards 0.6 at t = 0.5 gives 0.4. The
// caller keeps t within 0 to 1, since the easing curve does not overshoot.
QColor topBarChipFaceMix(const QColor& a, const QColor& b, double t) {
    return QColor::fromRgbF(static_cast<float>(a.redF() + (b.redF() - a.redF()) * t),
                            static_cast<float>(a.greenF() + (b.greenF() - a.greenF()) * t),
                            static_cast<float>(a.blueF() + (b.blueF() - a.blueF()) * t),
                            static_cast<float>(a.alphaF() + (b.alphaF() - a.alphaF()) * t));
}

}  // namespace

TopBarChipFace::TopBarChipFace(double width, QString label, QIcon icon, bool open, std::function<void()> onTap,
                               bool attached, QWidget* parent)
    : QWidget(parent),
      label_(std::move(label)),
      icon_(std::move(icon)),
      open_(open),
      onTap_(std::move(onTap)),
      attached_(attached) {
    setFixedSize(static_cast<int>(std::lround(width)), kTopBarFaceHeight);
    setCursor(onTap_ ? Qt::PointingHandCursor : Qt::ArrowCursor);
    setUpAnimation(turn_, this, open);
}

void TopBarChipFace::setOpen(bool open) {
    // A repeated call with the same state must not restart a running animation.
    if (open == open_) return;
    open_ = open;
    startTowards(turn_, open ? 1.0 : 0.0);
    update();
}

void TopBarChipFace::setLabel(const QString& label) {
    label_ = label;
    update();
}

void TopBarChipFace::paintEvent(QPaintEvent*) {
    const AppColors& c = currentAppColors();
    // A face that is not attached keeps its closed shape and colours when open; only its arrow
    // turns.
    const double t = attached_ ? arrowTurn() : 0.0;  // how far the attached look has come
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    // The half-pixel inset puts the 1 px border on pixel centres and keeps it inside the widget.
    const QRectF box = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
    const double radius = 12;
    // The second radius shrinks from 12 to 0 as the face opens, for example to 9 at t = 0.25.
    const QPainterPath path = roundedRectPath(box, radius, radius * (1.0 - t));
    QColor border = c.borderStrong;
    // The border is fully transparent while closed and fades in with the same t.
    border.setAlphaF(static_cast<float>(t));
    p.setPen(QPen(border, 1));
    p.setBrush(topBarChipFaceMix(c.surfaceMuted, c.surface, t));
    p.drawPath(path);
    int x = 12;
    if (!icon_.isNull()) {
        icon_.paint(&p, QRect(x, (height() - 18) / 2, 18, 18));
        x += 18 + 8;
    }
    QFont f = font();
    f.setPixelSize(14);
    f.setWeight(QFont::DemiBold);
    p.setFont(f);
    p.setPen(c.text);
    const int arrowBox = 22;
    // With an icon the text starts at 12 + 18 + 8 = 38, so a 170 px face leaves 104 px for it. On
    // a very narrow face the width goes negative, hence the zero floor when eliding.
    const QRect textBox(x, 0, width() - x - arrowBox - 6, height());
    p.drawText(textBox, Qt::AlignVCenter | Qt::AlignLeft,
               QFontMetrics(f).elidedText(label_, Qt::ElideRight, std::max(0, textBox.width())));
    paintArrow(p, QPointF(width() - arrowBox / 2.0 - 6, height() / 2.0), arrowTurn(), c.textSecondary);
}

void TopBarChipFace::mouseReleaseEvent(QMouseEvent* event) {
    // Releasing outside the face cancels the click, and an empty callback is skipped.
    if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint()) && onTap_) onTap_();
}

AccountButtonFace::AccountButtonFace(double width, QString initials, QString displayName, bool compact, bool open,
                                     std::function<void()> onTap, QWidget* parent)
    : QWidget(parent),
      initials_(std::move(initials)),
      displayName_(std::move(displayName)),
      compact_(compact),
      open_(open),
      onTap_(std::move(onTap)) {
    setFixedSize(static_cast<int>(std::lround(width)), kTopBarFaceHeight);
    setCursor(Qt::PointingHandCursor);
    setUpAnimation(look_, this, open);
}

void AccountButtonFace::setOpen(bool open) {
    if (open == open_) return;
    open_ = open;
    startTowards(look_, open ? 1.0 : 0.0);
    update();
}

void AccountButtonFace::paintEvent(QPaintEvent*) {
    const AppColors& c = currentAppColors();
    const AppPalette& palette = appPaletteOf(this);
    const double t = look_.currentValue().toDouble();
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const QRectF box = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
    // Pill-shaped and faintly lit while closed, square and dark blue while open.
    const double radius = (1.0 - t) * box.height() / 2.0 + t * 6.0;
    QColor lit = c.primaryTint;
    // The alpha is set before blending, so the fill goes from 55% opacity to that of the brand
    // colour.
    lit.setAlphaF(0.55f);
    p.setPen(Qt::NoPen);
    p.setBrush(topBarChipFaceMix(lit, palette.brandBackground, t));
    // The box is 43 px high, so the radius goes from 21.5 when closed through 13.75 halfway to 6
    // when open.
    p.drawRoundedRect(box, radius, radius);
    const QRectF avatar(6, (height() - 32) / 2.0, 32, 32);
    // The avatar's colour is not blended; it switches once the animation passes halfway.
    p.setBrush(t > 0.5 ? palette.brandAccent : c.primary);
    p.drawEllipse(avatar);
    QFont f = font();
    f.setPixelSize(13);
    f.setBold(true);
    p.setFont(f);
    p.setPen(c.onPrimary);
    p.drawText(avatar, Qt::AlignCenter, initials_);
    // A compact button ends here, without a name or an arrow.
    if (compact_) return;
    const QColor text = topBarChipFaceMix(c.text, palette.onBrand, t);
    p.setPen(text);
    f.setWeight(QFont::DemiBold);
    p.setFont(f);
    // The avatar ends at x = 38, so at a width of 170 the name takes x 46 to 142 and stays clear
    // of the arrow centred at 154.
    const QRect nameBox(static_cast<int>(avatar.right()) + 8, 0, width() - static_cast<int>(avatar.right()) - 36,
                        height());
    p.drawText(nameBox, Qt::AlignVCenter | Qt::AlignLeft,
               QFontMetrics(f).elidedText(displayName_, Qt::ElideRight, std::max(0, nameBox.width())));
    // Down while closed, up while open.
    paintArrow(p, QPointF(width() - 16, height() / 2.0), t, text);
}

void AccountButtonFace::mouseReleaseEvent(QMouseEvent* event) {
    if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint()) && onTap_) onTap_();
}

}  // namespace nurv

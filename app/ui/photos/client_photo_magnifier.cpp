#include "ui/photos/client_photo_magnifier.h"

#include "ui/controls/app_buttons.h"
#include "ui/theme/app_colors.h"

#include <QMouseEvent>
#include <QPainter>
#include <QPushButton>
#include <QTransform>

#include <algorithm>

namespace nurv {

QImage photoTurnedBy(const QImage& image, int quarterTurns) {
    const int turns = ((quarterTurns % 4) + 4) % 4;
    if (turns == 0 || image.isNull()) return image;
    return image.transformed(QTransform().rotate(90.0 * turns));
}

QRectF fittedPhotoRect(QSizeF image, QSizeF view, PhotoFit fit) {
    if (image.isEmpty() || view.isEmpty()) return {};
    const double scale = fit == PhotoFit::contain
                             ? std::min(view.width() / image.width(), view.height() / image.height())
                             : std::max(view.width() / image.width(), view.height() / image.height());
    const QSizeF size = image * scale;
    return {QPointF((view.width() - size.width()) / 2, (view.height() - size.height()) / 2), size};
}

std::optional<QPointF> magnifierTranslation(QPointF point, QSizeF view) {
    if (!(view.width() > 0) || !(view.height() > 0) || !std::isfinite(view.width()) || !std::isfinite(view.height())) {
        return std::nullopt;
    }
    const QPointF clamped(std::clamp(point.x(), 0.0, view.width()), std::clamp(point.y(), 0.0, view.height()));
    return QPointF(view.width() / 2 - kPhotoMagnifierZoom * clamped.x(),
                   view.height() / 2 - kPhotoMagnifierZoom * clamped.y());
}

ClientPhotoMagnifier::ClientPhotoMagnifier(QWidget* parent) : QWidget(parent) {
    setObjectName(QStringLiteral("client-photo-magnifier"));
    setCursor(Qt::CrossCursor);
    setMinimumSize(120, 120);
    reset_ = makeAppButton(QStringLiteral("100%"), QStringLiteral("client-photo-magnifier-reset"), AppButtonLook::tonal,
                           this);
    reset_->setToolTip(QStringLiteral("Уменьшить"));
    reset_->hide();
    connect(reset_, &QPushButton::clicked, this, &ClientPhotoMagnifier::clearZoom);
}

void ClientPhotoMagnifier::setImage(const QImage& image) {
    image_ = image;
    turned_ = photoTurnedBy(image_, quarterTurns_);
    update();
}

void ClientPhotoMagnifier::setQuarterTurns(int quarterTurns) {
    quarterTurns_ = ((quarterTurns % 4) + 4) % 4;
    turned_ = photoTurnedBy(image_, quarterTurns_);
    update();
}

void ClientPhotoMagnifier::setFit(PhotoFit fit) {
    fit_ = fit;
    update();
}

void ClientPhotoMagnifier::setEmptyText(const QString& text) {
    emptyText_ = text;
    update();
}

void ClientPhotoMagnifier::clearZoom() {
    zoomPoint_.reset();
    reset_->hide();
    update();
}

void ClientPhotoMagnifier::paintEvent(QPaintEvent*) {
    const AppColors& colors = currentAppColors();
    QPainter painter(this);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    if (turned_.isNull()) {
        painter.setPen(colors.textSecondary);
        painter.drawText(rect().adjusted(12, 12, -12, -12), Qt::AlignCenter | Qt::TextWordWrap, emptyText_);
        return;
    }
    const QSizeF view = size();
    painter.drawImage(fittedPhotoRect(turned_.size(), view, fit_), turned_);
    if (!zoomPoint_) return;
    const std::optional<QPointF> shift = magnifierTranslation(*zoomPoint_, view);
    if (!shift) return;
    // The zoomed layer covers the view: the same picture drawn three times
    // larger with the zoom point moved to the centre.
    painter.fillRect(rect(), colors.surfaceSubtle);
    painter.setClipRect(rect());
    painter.translate(*shift);
    painter.scale(kPhotoMagnifierZoom, kPhotoMagnifierZoom);
    painter.drawImage(fittedPhotoRect(turned_.size(), view, fit_), turned_);
}

void ClientPhotoMagnifier::mousePressEvent(QMouseEvent* event) {
    if (event->button() == Qt::RightButton) {
        clearZoom();
    } else if (event->button() == Qt::LeftButton) {
        zoomPoint_ = event->position();
        reset_->show();
        reset_->raise();
        update();
    }
    event->accept();
}

void ClientPhotoMagnifier::mouseMoveEvent(QMouseEvent* event) {
    if (event->buttons() & Qt::LeftButton) {
        zoomPoint_ = event->position();
        update();
    }
    event->accept();
}

void ClientPhotoMagnifier::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    placeReset();
}

void ClientPhotoMagnifier::placeReset() {
    reset_->adjustSize();
    reset_->move(width() - reset_->width() - 8, 8);
}

}  // namespace nurv

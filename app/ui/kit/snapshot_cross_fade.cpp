/*
 * Lays a grabbed picture of a widget over that widget and fades it out, so the content beneath
 * seems to fade in. The static start call makes the cover and animates its contentOpacity
 * property; each write of that property asks for a repaint at the complementary opacity.
 */
#include "ui/kit/snapshot_cross_fade.h"

#include <QPainter>
#include <QPropertyAnimation>

namespace nurv {

SnapshotCrossFade::SnapshotCrossFade(QWidget* target, QPixmap picture) : QWidget(target), picture_(std::move(picture)) {
    setObjectName(QStringLiteral("cross-fade-cover"));
    setAttribute(Qt::WA_TransparentForMouseEvents);
    setGeometry(target->rect());
}

QPropertyAnimation* SnapshotCrossFade::start(QWidget* target, int durationMs) {
    // A running fade is part of the picture, so the new one starts from what
    // is seen now.
    const QList<SnapshotCrossFade*> running = target->findChildren<SnapshotCrossFade*>(Qt::FindDirectChildrenOnly);
    if (!target->isVisible() || target->size().isEmpty()) {
        qDeleteAll(running);
        return nullptr;
    }
    QPixmap picture = target->grab();
    qDeleteAll(running);
    auto* cover = new SnapshotCrossFade(target, std::move(picture));
    // The animation is a child of the cover, so deleting the cover early, as the next start does,
    // ends and frees it too; a caller must not keep the returned pointer past that.
    auto* animation = new QPropertyAnimation(cover, "contentOpacity", cover);
    animation->setObjectName(QStringLiteral("cross-fade"));
    animation->setDuration(durationMs);
    animation->setStartValue(0.0);
    animation->setEndValue(1.0);
    connect(animation, &QPropertyAnimation::finished, cover, [cover] {
        cover->hide();
        cover->deleteLater();
    });
    cover->show();
    cover->raise();
    animation->start();
    return animation;
}

void SnapshotCrossFade::setContentOpacity(double value) {
    contentOpacity_ = value;
    update();
}

void SnapshotCrossFade::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setOpacity(1.0 - contentOpacity_);
    painter.drawPixmap(rect(), picture_);
}

}  // namespace nurv

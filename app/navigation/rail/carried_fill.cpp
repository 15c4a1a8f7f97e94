#include "navigation/rail/carried_fill.h"

#include <QVariantAnimation>

namespace nurv {

CarriedFill::CarriedFill(QObject* owner, std::shared_ptr<NavigationFillMemory> memory, QString key, const QColor& rest,
                         std::function<void(const QColor&)> apply)
    : QObject(owner),
      memory_(std::move(memory)),
      key_(std::move(key)),
      apply_(std::move(apply)),
      animation_(new QVariantAnimation(this)) {
    animation_->setDuration(kNavigationFillMilliseconds);
    connect(animation_, &QVariantAnimation::valueChanged, this,
            [this](const QVariant& value) { show(value.value<QColor>()); });
    const std::optional<QColor> before = memory_ ? memory_->fill(key_) : std::nullopt;
    show(before.value_or(rest));
    if (before && *before != rest) moveTo(rest);
}

void CarriedFill::moveTo(const QColor& to) {
    animation_->stop();
    if (fill_ == to) return;
    animation_->setStartValue(fill_);
    animation_->setEndValue(to);
    animation_->start();
}

void CarriedFill::show(const QColor& fill) {
    fill_ = fill;
    if (memory_) memory_->remember(key_, fill);
    if (apply_) apply_(fill);
}

}  // namespace nurv

/*
 * Turns a change of index into a signed step and plays it as an eased roll. One animation runs a
 * progress from 0 to 1, and the position is worked out from it between start_ and target_, which
 * roll() sets anew. A roll begun during another starts from the position then shown, unless the
 * travel limit moves it nearer the target.
 */
#include "ui/controls/animated_roll_value.h"

#include "ui/theme/cubic_curve.h"

#include <QVariantAnimation>

#include <cmath>
#include <utility>

namespace nurv {

namespace {

// C++ gives % the sign of the dividend; this brings the rest into 0 to count - 1.
int modulo(int value, int count) {
    const int rest = value % count;
    return rest < 0 ? rest + count : rest;
}

}  // namespace

int shortestWheelStep(int oldIndex, int newIndex, std::optional<int> count) {
    if (!count || *count < 2) return newIndex - oldIndex;
    // From 11 to 1 on a wheel of 12, forward is modulo(-10, 12) = 2 and backward is 10, so the
    // step is 2.
    const int forward = modulo(newIndex - oldIndex, *count);
    const int backward = modulo(oldIndex - newIndex, *count);
    if (forward == 0 && backward == 0) return 0;
    return backward < forward ? -backward : forward;
}

AnimatedRollValue::AnimatedRollValue(std::function<void()> changed, QObject* parent)
    : QObject(parent), changed_(std::move(changed)), animation_(new QVariantAnimation(this)) {
    animation_->setDuration(kWheelRollMs);
    animation_->setStartValue(0.0);
    animation_->setEndValue(1.0);
    // The cubic ease-out with the control points (0.215, 0.61) and (0.355, 1).
    animation_->setEasingCurve(cubicCurve(0.215, 0.61, 0.355, 1.0));
    // It starts at its end: nothing rolls before the first change.
    animation_->setCurrentTime(kWheelRollMs);
    connect(animation_, &QVariantAnimation::valueChanged, this, [this] {
        if (changed_) changed_();
    });
}

bool AnimatedRollValue::rolling() const { return animation_->state() == QAbstractAnimation::Running; }

double AnimatedRollValue::currentPosition() const {
    const double progress = animation_->currentValue().toDouble();
    if (!rolling() && progress >= 1.0) return target_;
    return start_ + progress * (target_ - start_);
}

void AnimatedRollValue::roll(int step) {
    if (step == 0) return;
    const double current = currentPosition();
    const double next = target_ + step;
    direction_ = next >= current ? 1 : -1;
    // A step of 5 from rest at 0 starts at 5 - 1.8 = 3.2.
    start_ = std::abs(next - current) > kWheelRollMaxTravel ? next - direction_ * kWheelRollMaxTravel : current;
    target_ = next;
    animation_->stop();
    // This can call changed_ at once, so start_ and target_ must already be set.
    animation_->setCurrentTime(0);
    animation_->start();
}

}  // namespace nurv

#pragma once
// The roll of a step wheel from one value to the next: the shortest way
// round a wheel that wraps, eased over 180 ms, never more than 1.8 positions
// of travel on the screen at once however fast the value changes.

#include <QObject>

#include <functional>
#include <optional>

class QVariantAnimation;

namespace nurv {

inline constexpr int kWheelRollMs = 180;
inline constexpr double kWheelRollMaxTravel = 1.8;

// The signed step from `oldIndex` to `newIndex`: on a wheel of `count` values
// (two or more) the shorter way round, a tie forward; else the difference.
int shortestWheelStep(int oldIndex, int newIndex, std::optional<int> count);

class AnimatedRollValue : public QObject {
public:
    // `changed` is called on every frame of a roll (the view repaints).
    explicit AnimatedRollValue(std::function<void()> changed, QObject* parent = nullptr);

    // Starts a roll by `step` positions from where the wheel stands now.
    void roll(int step);
    // Where the wheel stands: the target once the roll has ended.
    double currentPosition() const;
    double target() const { return target_; }
    // What the view draws its values shifted by, in positions.
    double offset() const { return target_ - currentPosition(); }
    int direction() const { return direction_; }
    bool rolling() const;

private:
    std::function<void()> changed_;
    QVariantAnimation* animation_;
    double target_ = 0;
    double start_ = 0;
    int direction_ = 1;
};

}  // namespace nurv

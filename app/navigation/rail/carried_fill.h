#pragma once
// A navigation entry's fill: it moves to a new colour over 200 ms and, given
// a memory, starts from the fill the entry of the same key showed before the
// rebuild and moves from there to its resting colour.

#include "navigation/frame/navigation_fill_memory.h"

#include <QColor>
#include <QObject>
#include <QString>

#include <functional>
#include <memory>

class QVariantAnimation;

namespace nurv {

inline constexpr int kNavigationFillMilliseconds = 200;

class CarriedFill : public QObject {
public:
    CarriedFill(QObject* owner, std::shared_ptr<NavigationFillMemory> memory, QString key, const QColor& rest,
                std::function<void(const QColor&)> apply);

    void moveTo(const QColor& to);
    QColor fill() const { return fill_; }

private:
    void show(const QColor& fill);

    std::shared_ptr<NavigationFillMemory> memory_;
    QString key_;
    std::function<void(const QColor&)> apply_;
    QColor fill_;
    QVariantAnimation* animation_;
};

}  // namespace nurv

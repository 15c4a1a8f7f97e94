#pragma once

#include "core/base/clock.h"

#include <QObject>

#include <unordered_map>

class QTimer;

namespace nurv {

// The real clock: wall time from the system, intervals from a monotonic
// timer, delayed calls on QTimer in the thread that created the clock.
class SystemClock final : public Clock {
public:
    SystemClock();
    ~SystemClock() override;

    Instant now() const override;
    Duration monotonic() const override;
    TimerId callAfter(Duration delay, std::function<void()> callback) override;
    void cancel(TimerId id) override;

private:
    QObject context_;
    std::unordered_map<TimerId, QTimer*> timers_;
    TimerId nextId_ = 1;
};

}  // namespace nurv

#pragma once
// Runs a task to its end while moving the fake clock by the rule of
// runOnClock, 100 ms at most a move, for at most 40 s of fake time.

#include <gtest/gtest.h>

#include "support/async_test.h"
#include "support/clock_drive.h"
#include "support/fake_clock.h"

#include <chrono>

namespace nurv::testing {

template <typename T>
T settleOnClock(FakeClock& clock, QCoro::Task<T> task) {
    StartedTask<T> started(std::move(task));
    EXPECT_TRUE(runOnClock(clock, [&] { return started.done(); }));
    return started.result();
}

}  // namespace nurv::testing

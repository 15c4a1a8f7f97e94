#pragma once
// Runs a task to its end while moving the fake clock: each round turns the
// event loop briefly, then advances the clock 100 ms, for at most 400 rounds.

#include <gtest/gtest.h>

#include "support/async_test.h"
#include "support/fake_clock.h"

#include <chrono>

namespace nurv::testing {

template <typename T>
T settleOnClock(FakeClock& clock, QCoro::Task<T> task) {
    StartedTask<T> started(std::move(task));
    for (int round = 0; round < 400 && !started.done(); ++round) {
        spinUntil([&] { return started.done(); }, std::chrono::milliseconds(20));
        if (!started.done()) clock.advance(std::chrono::milliseconds(100));
    }
    EXPECT_TRUE(started.done());
    return started.result();
}

}  // namespace nurv::testing

/*
 * Keeps a repeating shift close going on a one-shot timer held by the shell. Scheduling arms the
 * timer, its firing starts runShiftAutoClose, and that either arms a short retry or runs the close
 * and schedules again. When the shell is unmounted or on another backend the chain ends there,
 * until scheduleShiftAutoCloseNotice is called anew.
 */
#include "shell/session/shift_auto_close_timer.h"

#include "session/shifts/shift_auto_close_delay.h"
#include "shell/state/app_shell_state.h"

namespace nurv {
namespace {

void armShiftAutoClose(AppShellState& shell, Duration delay, ShiftAutoCloseAction close, QTimeZone zone) {
    AppShellState* target = &shell;
    // The callback cannot await, so the task is dropped; a QCoro task runs on without its handle.
    shell.shiftAutoCloseTimer.startOneShot(
        shell.clock(), delay, [target, close, zone]() { static_cast<void>(runShiftAutoClose(*target, close, zone)); });
}

}  // namespace

void scheduleShiftAutoCloseNotice(AppShellState& shell, ShiftAutoCloseAction close, QTimeZone zone) {
    shell.shiftAutoCloseTimer.cancel();
    const std::optional<Duration> delay =
        nextAutoShiftCloseDelay(shell.clock().now(), shell.backend == BackendKind::next, zone);
    // Without a delay the timer stays cancelled.
    if (delay) armShiftAutoClose(shell, *delay, std::move(close), std::move(zone));
}

namespace {

QCoro::Task<void> runShiftAutoCloseAction(ShiftAutoCloseAction close) {
    if (close) co_await close();
}

}  // namespace

QCoro::Task<void> runShiftAutoClose(AppShellState& shell, ShiftAutoCloseAction close, QTimeZone zone) {
    if (!shell.mounted() || shell.backend != BackendKind::legacy) co_return;
    if (shell.busy || shell.syncRunning) {
        armShiftAutoClose(shell, kShiftAutoCloseRetryDelay, std::move(close), std::move(zone));
        co_return;
    }
    // The lambda is no coroutine itself: it hands a copy of `close` to one, whose frame keeps that
    // copy alive across the wait. The original remains usable for the rescheduling below.
    std::function<QCoro::Task<void>()> action = [close] { return runShiftAutoCloseAction(close); };
    co_await shell.runExclusiveBusyAction(std::move(action));
    scheduleShiftAutoCloseNotice(shell, std::move(close), std::move(zone));
}

}  // namespace nurv

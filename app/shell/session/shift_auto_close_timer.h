#pragma once
// The legacy backend's daily close of the cash shifts still open: one
// one-shot timer of the shell aimed at 23:59:05 local time, re-armed after
// every run and, while the shell is busy or syncing, 60 s later instead.

#include <QCoroTask>
#include <QTimeZone>

#include <functional>

namespace nurv {

class AppShellState;

// The close itself (which shifts, the reload, the notice); run as a guarded
// action of the shell.
using ShiftAutoCloseAction = std::function<QCoro::Task<void>()>;

// Cancels the shell's auto-close timer and, with the legacy backend, arms
// the next one.
void scheduleShiftAutoCloseNotice(AppShellState& shell, ShiftAutoCloseAction close,
                                  QTimeZone zone = QTimeZone::systemTimeZone());

// What the timer runs: nothing unless mounted with the legacy backend; a
// retry in 60 s while a guarded action or a sync runs; else the close as a
// guarded action, then the next day's timer.
QCoro::Task<void> runShiftAutoClose(AppShellState& shell, ShiftAutoCloseAction close,
                                    QTimeZone zone = QTimeZone::systemTimeZone());

}  // namespace nurv

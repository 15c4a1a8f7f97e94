#pragma once
// The two dialogs of the settlement of earlier cash commands: the list of
// the point's pending cash operations with "Закрыть" and "Синхронизировать и
// проверить", and the progress dialog "Восстановление кассы" shown while the
// server is asked. The contents are built apart from the dialogs so that
// they can be shown and looked at on their own.

#include "cash/shifts/intents/cash_command_intent.h"

#include <QCoroTask>
#include <QPointer>

#include <functional>
#include <vector>

class QWidget;

namespace nurv {

inline constexpr int kPendingCashOperationsDialogWidth = 520;

// One row per intent (waiting or refused) and the two buttons; `answer`
// gets true only from "Синхронизировать и проверить".
QWidget* buildPendingCashOperationsContent(const std::vector<CashCommandIntent>& intents,
                                           std::function<void(bool)> answer, QWidget* parent = nullptr);
QWidget* buildCashRestoreProgressContent(QWidget* parent = nullptr);

// The pending operations dialog over the shell's window; false when it is
// closed any other way or there is no window.
QCoro::Task<bool> askToSettlePendingCashOperations(QPointer<QWidget> shell, std::vector<CashCommandIntent> intents);

}  // namespace nurv

#pragma once
// The two dialogs of the settlement of earlier cash commands: the list of
// the point's pending cash operations with "Закрыть" and "Синхронизировать и
// проверить", and the progress dialog "Восстановление кассы" shown while the
// server is asked. The contents are built apart from the dialogs so that
// they can be shown and looked at on their own.

#include "cash/shifts/intents/cash_command_intent.h"

#include <QCoroTask>
#include <QDialog>
#include <QPointer>

#include <functional>
#include <optional>
#include <string>
#include <vector>

class QWidget;

namespace nurv {

inline constexpr int kPendingCashOperationsDialogWidth = 520;
// The list of rows takes at most this share of the window's height.
inline constexpr double kPendingCashOperationsHeightShare = 0.6;

// One row of the pending commands dialog, built from a stored intent.
struct PendingCashCommandSummary {
    std::string operationId;
    std::string summary;  // "Предыдущая операция кассы" when the intent names none
    std::optional<Instant> occurredAt;
    std::optional<Instant> createdAt;
    bool rejected = false;
};

PendingCashCommandSummary pendingCashCommandSummary(const CashCommandIntent& intent);
// The occurred time, else the created time, as local
// "yyyy-MM-dd HH:mm:ss.zzz" with three more digits for the microseconds when
// they are not zero; empty with neither.
std::string pendingCashCommandTimeText(const PendingCashCommandSummary& command);

// One row per intent (waiting or refused) and the two buttons; `answer`
// gets true only from "Синхронизировать и проверить".
// `windowHeight` bounds the list (its share); 0: the screen's height.
QWidget* buildPendingCashOperationsContent(const std::vector<PendingCashCommandSummary>& commands,
                                           std::function<void(bool)> answer, QWidget* parent = nullptr,
                                           int windowHeight = 0);
QWidget* buildCashRestoreProgressContent(QWidget* parent = nullptr);

// The pending commands dialog over the shell's window; false when it is
// closed any other way or there is no window.
QCoro::Task<bool> askToSettlePendingCashOperations(QPointer<QWidget> shell, std::vector<CashCommandIntent> intents);

// "Восстановление кассы" while the settlement asks the server: no actions,
// Esc and the window's close button do nothing; only the flow closes it.
class CashRecoveryProgressDialog final : public QDialog {
public:
    explicit CashRecoveryProgressDialog(QWidget* parent);
    void reject() override {}
    void finish() { QDialog::done(QDialog::Accepted); }
};

}  // namespace nurv

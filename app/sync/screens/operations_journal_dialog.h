#pragma once
// The operations journal dialog of the home badge and the top bar's
// journal button: a "Закрыть журнал" button above the shell's journal panel
// of the server activity records.

#include <QCoroTask>
#include <QPointer>
#include <QWidget>

#include <functional>

namespace nurv {

inline constexpr const char* kCloseJournalLabel = "Закрыть журнал";

// Builds the shell's journal panel (the dialog owns it).
using JournalPanelBuilder = std::function<QWidget*()>;

// Opens the dialog over the shell's window and completes once it has
// closed; does nothing when the shell view is gone (also while it is being
// disposed).
QCoro::Task<void> openOperationsJournalDialog(QPointer<QWidget> shell, JournalPanelBuilder panel);

}  // namespace nurv

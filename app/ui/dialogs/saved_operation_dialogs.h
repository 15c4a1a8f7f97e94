#pragma once
// The two dialogs of an operation that was stored offline first but whose
// result the operator has not yet seen: the recovery dialog (620 wide,
// "Открыть историю" or "Подтвердить просмотр") and the history dialog (680
// wide, "Закрыть"). Each feature gives its keys, texts and entries.

#include <QCoroTask>
#include <QPointer>
#include <QWidget>

#include <string>
#include <vector>

namespace nurv {

// One saved operation: its summary as the title and its lines beneath.
struct SavedOperationEntry {
    std::string title;
    std::vector<std::string> lines;
};

enum class SavedOperationAnswer { dismissed, history, acknowledge };

struct SavedOperationRecoveryTexts {
    std::string key;       // the body's object name; buttons are key + "-history" / "-acknowledge"
    std::string entryKey;  // each entry's object name
    std::string title;
    std::string text;
    std::string entryIcon;
};

struct SavedOperationHistoryTexts {
    std::string key;  // the close button is key + "-close"
    std::string entryKey;
    std::string title;
};

// Both complete when their dialog has closed.
QCoro::Task<SavedOperationAnswer> showSavedOperationRecoveryDialog(QPointer<QWidget> parent,
                                                                   SavedOperationRecoveryTexts texts,
                                                                   std::vector<SavedOperationEntry> entries);
QCoro::Task<void> showSavedOperationHistoryDialog(QPointer<QWidget> parent, SavedOperationHistoryTexts texts,
                                                  std::vector<SavedOperationEntry> entries);

}  // namespace nurv

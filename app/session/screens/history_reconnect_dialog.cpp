#include "session/screens/history_reconnect_dialog.h"

#include <QApplication>
#include <QIcon>
#include <QPushButton>

#include <utility>

namespace nurv {

namespace {

BrandedDialogParts reconnectParts(QPushButton* cancel) {
    BrandedDialogParts parts;
    parts.title = QStringLiteral("Восстанавливаем историю");
    parts.subtitle =
        QStringLiteral("Проверяем доступ после восстановления связи. Сохранённые сведения остаются в очереди.");
    parts.icon = QIcon::fromTheme(QStringLiteral("view-refresh"));
    parts.actions = {cancel};
    return parts;
}

}  // namespace

HistoryReconnectDialog::HistoryReconnectDialog(std::shared_ptr<HistoryRestoreToken> token,
                                               std::function<bool()> restoreFinished, QWidget* parent)
    : BrandedDialog(reconnectParts(new QPushButton(QStringLiteral("Отмена"))), parent),
      token_(std::move(token)),
      restoreFinished_(std::move(restoreFinished)) {
    setObjectName(QString::fromLatin1(kHistoryReconnectKey));
    auto* cancel = findChild<QPushButton*>();
    cancel->setObjectName(QString::fromLatin1(kHistoryReconnectCancelKey));
    cancel->setFlat(true);
    cancel->setDefault(true);
    connect(cancel, &QPushButton::clicked, this, [this] {
        if (token_) token_->cancel();
        if (isCurrentRoute()) reject();
    });
    // However the dialog ends, an unfinished restore ends with it.
    connect(this, &QDialog::finished, this, [this] { cancelUnlessFinished(); });
}

HistoryReconnectDialog::~HistoryReconnectDialog() { cancelUnlessFinished(); }

void HistoryReconnectDialog::cancelUnlessFinished() {
    if (token_ && !(restoreFinished_ && restoreFinished_())) token_->cancel();
}

bool HistoryReconnectDialog::isCurrentRoute() const {
    if (!isVisible()) return false;
    const QWidget* top = QApplication::activeModalWidget();
    return top == nullptr || top == this;
}

bool isHistoryRestoreStillWaiting(const HistoryRestore& restore, const HistoryRestoreShell& shell,
                                  const HistoryReconnectDialog* dialog) {
    return isProtectedReadCurrent(restore, shell) && dialog != nullptr && dialog->isCurrentRoute();
}

}  // namespace nurv

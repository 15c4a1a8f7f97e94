#include "session/screens/history_reconnect_dialog.h"

#include "ui/controls/app_buttons.h"
#include "ui/controls/app_icons.h"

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
    parts.icon = appRefreshIcon();
    parts.actions = {cancel};
    return parts;
}

}  // namespace

HistoryReconnectDialog::HistoryReconnectDialog(std::shared_ptr<HistoryRestoreToken> token,
                                               std::function<bool()> restoreFinished, QWidget* parent)
    : BrandedDialog(reconnectParts(makeAppButton(QStringLiteral("Отмена"),
                                                 QString::fromLatin1(kHistoryReconnectCancelKey), AppButtonLook::text)),
                    parent),
      token_(std::move(token)),
      restoreFinished_(std::move(restoreFinished)) {
    setObjectName(QString::fromLatin1(kHistoryReconnectKey));
    auto* cancel = findChild<QPushButton*>(QString::fromLatin1(kHistoryReconnectCancelKey));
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

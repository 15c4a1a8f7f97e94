#include "shell/screens/outside_press_dismissal.h"

#include <QApplication>
#include <QCoroSignal>
#include <QEvent>
#include <QPointer>

namespace nurv {
namespace {

class OutsidePressFilter : public QObject {
public:
    explicit OutsidePressFilter(QDialog* dialog) : QObject(dialog), dialog_(dialog) { qApp->installEventFilter(this); }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() != QEvent::MouseButtonPress && event->type() != QEvent::MouseButtonDblClick) return false;
        auto* target = qobject_cast<QWidget*>(watched);
        if (target == nullptr || dialog_.isNull() || !dialog_->isVisible()) return false;
        QWidget* behind = dialog_->parentWidget();
        // Presses on the dialog and on its own popups are windows of their own.
        if (behind == nullptr || target->window() != behind->window()) return false;
        dialog_->reject();
        return true;
    }

private:
    QPointer<QDialog> dialog_;
};

}  // namespace

void closeOnPressOutside(QDialog* dialog) {
    dialog->setModal(false);
    dialog->setWindowModality(Qt::NonModal);
    new OutsidePressFilter(dialog);
}

QCoro::Task<int> showDismissibleDialog(QDialog* dialog) {
    QPointer<QDialog> shown(dialog);
    shown->setAttribute(Qt::WA_DeleteOnClose, false);
    closeOnPressOutside(shown);
    shown->show();
    shown->raise();
    shown->activateWindow();
    const int result = co_await qCoro(shown.data(), &QDialog::finished);
    if (shown) shown->deleteLater();
    co_return result;
}

}  // namespace nurv

#pragma once
// A yes-or-no question of the client and loyalty screens: the title, the
// text, a quiet answer that keeps things as they are and a filled one that
// goes on (in the danger colour when it cannot be undone).

#include <QCoroTask>
#include <QDialog>
#include <QPointer>
#include <QString>

#include <memory>

namespace nurv {

struct ClientQuestion {
    QString title;
    QString text;
    QString keepLabel;
    QString confirmLabel;
    bool danger = false;
};

// "clientQuestionKeep" rejects, "clientQuestionConfirm" accepts.
std::unique_ptr<QDialog> buildClientQuestionDialog(const ClientQuestion& question, QWidget* parent);
// True only for the confirming answer; false without a context.
QCoro::Task<bool> askClientQuestion(QPointer<QWidget> context, ClientQuestion question);

}  // namespace nurv

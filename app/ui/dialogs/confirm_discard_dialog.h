#pragma once
// The question before unsaved input is dropped: the title, the text and the
// buttons "Вернуться" and "Закрыть без сохранения". A click outside does not
// close it; Escape answers "Вернуться".

#include <QCoroTask>
#include <QPointer>
#include <QString>

#include <memory>

class QDialog;
class QWidget;

namespace nurv {

// The dialog; it accepts on "Закрыть без сохранения" (objectName
// "confirmDiscardClose") and rejects on "Вернуться" ("confirmDiscardBack").
std::unique_ptr<QDialog> buildConfirmDiscardDialog(const QString& text, const QString& title,
                                                   QWidget* parent = nullptr);

// True when "Закрыть без сохранения" was chosen; false otherwise and without
// a context.
QCoro::Task<bool> confirmDiscardDialog(QPointer<QWidget> context, QString text, QString title);

}  // namespace nurv

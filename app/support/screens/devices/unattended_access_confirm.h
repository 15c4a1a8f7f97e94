#pragma once
// The question before whole-computer access of a point computer is allowed
// or taken back: "Разрешить" / "Отключить" against "Отмена".

#include <QCoroTask>
#include <QPointer>

#include <memory>

class QDialog;
class QWidget;

namespace nurv {

// Accepts on the confirm button (objectName "unattended-access-confirm-yes"),
// rejects on "Отмена" ("unattended-access-confirm-cancel").
std::unique_ptr<QDialog> buildUnattendedAccessConfirm(bool enable, QWidget* parent = nullptr);
// True only for the confirm button; any other close answers false.
QCoro::Task<bool> confirmUnattendedAccess(QPointer<QWidget> context, bool enable);

}  // namespace nurv

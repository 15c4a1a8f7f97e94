#pragma once
// The explanation shown when a cash row cannot be cancelled where it was
// asked: where it is cancelled instead.

#include <QCoroTask>
#include <QDialog>
#include <QPointer>

#include <memory>
#include <string>

class QWidget;

namespace nurv {

struct CorrectionNotice {
    std::string title;
    std::string text;
    // The follow-up the notice offers; none: only "Понятно".
    std::string action;
};

std::unique_ptr<QDialog> buildCorrectionNoticeDialog(const CorrectionNotice& notice, QWidget* parent = nullptr);
QCoro::Task<void> showCorrectionNotice(QPointer<QWidget> context, CorrectionNotice notice);
// With an action: "Отмена" and the action; true only when the action was
// pressed.
QCoro::Task<bool> askCorrectionNotice(QPointer<QWidget> context, CorrectionNotice notice);

}  // namespace nurv

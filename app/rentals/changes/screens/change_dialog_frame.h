#pragma once
// The frame the close and partial return dialogs share: the branded frame
// over a scrolling column with «Отмена» and the confirm button, the width
// and height they take of the window and the screen, the line under the
// buttons saying what keeps the confirm button disabled, and the awaited
// run that gives the dialog's outcome.

#include "ui/dialogs/branded_dialog.h"
#include "ui/dialogs/dialog_run.h"

#include <QCoroTask>
#include <QIcon>
#include <QPointer>
#include <QString>

#include <optional>
#include <string>

class QLabel;
class QPlainTextEdit;
class QPushButton;
class QVBoxLayout;

namespace nurv {

struct ChangeDialogFrame {
    BrandedDialogParts frame;
    QVBoxLayout* column = nullptr;
    QPushButton* cancel = nullptr;
    QPushButton* submit = nullptr;
    QWidget* scroll = nullptr;
};

// The object names: `<prefix>-scroll`, `<prefix>-cancel`, `<prefix>-submit`.
ChangeDialogFrame buildChangeDialogFrame(const QString& prefix, const QString& title, const QIcon& icon,
                                         const QString& submitText);

// The dialog both are: the frame at most `maxWidth` wide and 24 px from
// the parent window's edges, as tall as its content up to 90 % of the
// screen, «Отмена» rejecting, the confirm button calling `submit`, and under
// the buttons the line that says what keeps the confirm button disabled.
class ChangeDialog : public BrandedDialog {
protected:
    ChangeDialog(const ChangeDialogFrame& parts, const QString& objectName, const QString& missingName, int maxWidth,
                 QWidget* parent);
    virtual void submit() = 0;
    // Shows `text` under the buttons (nothing enables the confirm button)
    // and lets the dialog grow to its content after sections were shown or
    // hidden.
    void showMissing(const std::string& text);

    QPushButton* submit_ = nullptr;
    // True while a refresh sets the controls, whose signals are then no edit.
    bool refreshing_ = false;

private:
    QLabel* missing_ = nullptr;
    QWidget* scroll_ = nullptr;
};

// Cuts the field back to `limit` characters; true when it did (the field
// then changes again and its next change carries the cut text).
bool cutPlainTextToLimit(QPlainTextEdit* field, int limit);

// Runs the dialog until it finishes and reads its outcome; none when the
// dialog went meanwhile.
template <typename Result, typename Dialog>
QCoro::Task<std::optional<Result>> changeDialogOutcome(QPointer<Dialog> dialog,
                                                       const std::optional<Result>& (Dialog::*outcome)() const) {
    co_await runDialogUntilFinished(QPointer<QDialog>(dialog.data()));
    if (!dialog) co_return std::nullopt;
    co_return std::optional<Result>(((*dialog).*outcome)());
}

}  // namespace nurv

#pragma once
// The reason prompt of repair and rental operations: a title, a message, a
// "Причина" field of 2 to 4 lines and at most 500 characters (Enter is
// "Продолжить", Shift+Enter a new line), "Отмена" and "Продолжить". A
// click outside does not close it; "Продолжить" answers only a trimmed text
// of more than 2 characters, otherwise the field shows "Кратко укажите
// причину".

#include "ui/dialogs/branded_dialog.h"

#include <QCoroTask>
#include <QPointer>
#include <QString>

#include <memory>
#include <optional>

class QLabel;
class QPushButton;

namespace nurv {

class LinesTextField;

inline constexpr int kTextEntryDialogWidth = 430;
inline constexpr int kTextEntryMaxLength = 500;

// The dialog; it accepts on "Продолжить" (objectName "textEntryContinue")
// with a valid text, rejects on "Отмена" ("textEntryCancel"). The field is
// "textEntryField", its error "textEntryError", the message "textEntryMessage".
class TextEntryDialog : public BrandedDialog {
    Q_OBJECT
public:
    TextEntryDialog(const QString& title, const QString& message, QWidget* parent = nullptr);
    // The trimmed text once accepted; empty before.
    QString enteredText() const { return entered_; }

    struct Parts;

private:
    TextEntryDialog(Parts parts, QWidget* parent);
    void tryContinue();

    LinesTextField* field_ = nullptr;
    QLabel* error_ = nullptr;
    QString entered_;
};

// The trimmed text of more than 2 characters, as "Продолжить" takes it; none
// for a shorter one.
std::optional<QString> acceptedReasonText(const QString& typed);

// Opens the dialog over the context's window; the entered text, or none when
// it was dismissed or there is no context.
QCoro::Task<std::optional<QString>> promptTextInput(QPointer<QWidget> context, QString message, QString title);

}  // namespace nurv

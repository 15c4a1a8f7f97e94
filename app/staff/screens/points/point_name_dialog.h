#pragma once
// The small dialog that asks for a rental point's name, for a new point and
// for a rename: an optional note, the field «Название точки» (one line, at
// most 160 characters, keyed `rental_point_name_field`), "Отмена" and the
// confirming button. It answers the name trimmed with single blanks, and
// refuses one shorter than 2 characters in the field's error text; every
// other rule on names is the point operations'.

#include "ui/dialogs/branded_dialog.h"

#include <QCoroTask>
#include <QPointer>
#include <QString>

#include <optional>
#include <string>

class QLabel;
class QLineEdit;

namespace nurv {

inline constexpr const char* kPointNameDialogTooShort = "Введите не менее 2 символов";

// The field's text trimmed, every run of white space one blank; none when
// shorter than 2 characters.
std::optional<std::string> cleanPointDialogName(const QString& typed);

// The field's controller and the last refusal.
struct PointNameDialogState {
    QLineEdit* nameField = nullptr;
    QString errorText;
};

// The name field's controller, started with the dialog's initial name.
QLineEdit* initPointNameField(PointNameDialogState& state, const QString& initialName, QWidget* parent);

class PointNameDialog : public BrandedDialog {
    Q_OBJECT
public:
    PointNameDialog(const QString& title, const QString& confirmLabel, const QString& initialName, const QString& note,
                    QWidget* parent = nullptr);
    const PointNameDialogState& state() const { return state_; }
    // The cleaned name once confirmed.
    const std::optional<std::string>& result() const { return result_; }
    // The button and Enter.
    void confirm();
    struct Parts;

private:
    PointNameDialog(Parts parts, QWidget* parent);

    PointNameDialogState state_;
    QLabel* error_ = nullptr;
    std::optional<std::string> result_;
};

// Opens the dialog over the context's window; the entered name, or none
// when it was cancelled or closed (or there is no context).
QCoro::Task<std::optional<std::string>> openPointNameDialog(QPointer<QWidget> context, std::string title,
                                                            std::string confirmLabel, std::string initialName = {},
                                                            std::string note = {});

}  // namespace nurv

/*
 * Asks for a rental point's name in a modal dialog and hands back the cleaned text. The coroutine
 * at the end opens the dialog and suspends until it finishes. While it is open, the confirm button
 * and Enter both lead to confirm(), which either stores the name and accepts or shows the refusal
 * and leaves the dialog open. The widgets the frame needs are built by a free function before the
 * dialog object exists, and the constructor then adds the field and the error label beneath them.
 */
#include "staff/screens/points/point_name_dialog.h"

#include "core/base/text.h"
#include "staff/points/rental_points_repository.h"
#include "ui/controls/app_buttons.h"
#include "ui/controls/app_icons.h"
#include "ui/dialogs/dialog_run.h"
#include "ui/theme/app_colors.h"

#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QStyle>
#include <QVBoxLayout>

namespace nurv {

std::optional<std::string> cleanPointDialogName(const QString& typed) {
    std::string name = normalisePointName(toStdString(typed));
    // The length is taken after normalising, so blanks around a single letter do not help it pass.
    // It counts UTF-16 units: one letter gives 1 and is refused, while one emoji stored as a
    // surrogate pair gives 2 and passes.
    if (utf16Length(name) < 2) return std::nullopt;
    return name;
}

QLineEdit* initPointNameField(PointNameDialogState& state, const QString& initialName, QWidget* parent) {
    state.nameField = new QLineEdit(initialName, parent);
    return state.nameField;
}

// Carries the prebuilt widgets into the private constructor. The base class needs the frame at
// construction, and the constructor body still needs the same content and buttons afterwards to
// fill and connect them.
struct PointNameDialog::Parts {
    BrandedDialogParts frame;
    QWidget* content = nullptr;
    QPushButton* cancel = nullptr;
    QPushButton* confirm = nullptr;
};

namespace {

PointNameDialog::Parts pointNameDialogParts(const QString& title, const QString& confirmLabel, const QString& note) {
    PointNameDialog::Parts parts;
    parts.content = new QWidget;
    // The frame's room, not a width of its own: the note is measured at the
    // width the frame gives it.
    auto* column = new QVBoxLayout(parts.content);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(8);
    if (!note.isEmpty()) {
        auto* hint = new QLabel(note);
        hint->setObjectName(QStringLiteral("rental_point_name_note"));
        hint->setWordWrap(true);
        hint->setStyleSheet(QStringLiteral("color: %1;").arg(currentAppColors().textSecondary.name()));
        column->addWidget(hint);
        column->addSpacing(6);
    }
    parts.cancel =
        makeAppButton(QStringLiteral("Отмена"), QStringLiteral("rental_point_name_cancel"), AppButtonLook::text);
    parts.confirm = makeAppButton(confirmLabel, QStringLiteral("rental_point_name_confirm"), AppButtonLook::filled);
    parts.frame = BrandedDialogParts{
        title, QString(), appDocumentIcon(), parts.content, {parts.cancel, parts.confirm}, std::nullopt};
    return parts;
}

}  // namespace

PointNameDialog::PointNameDialog(const QString& title, const QString& confirmLabel, const QString& initialName,
                                 const QString& note, QWidget* parent)
    : PointNameDialog(pointNameDialogParts(title, confirmLabel, note), parent) {
    // Runs after the delegated constructor has created the field and set its maximum length, so a
    // longer initial name is cut to that limit.
    state_.nameField->setText(initialName);
}

PointNameDialog::PointNameDialog(Parts parts, QWidget* parent) : BrandedDialog(parts.frame, parent) {
    setObjectName(QStringLiteral("rental_point_name_dialog"));
    setWindowTitle(parts.frame.title);
    setModal(true);
    // The cast relies on pointNameDialogParts having given the content a QVBoxLayout; changing the
    // layout type there means changing it here.
    auto* column = static_cast<QVBoxLayout*>(parts.content->layout());
    auto* label = new QLabel(QStringLiteral("Название точки"));
    column->addWidget(label);
    QLineEdit* field = initPointNameField(state_, QString(), parts.content);
    field->setObjectName(QStringLiteral("rental_point_name_field"));
    field->setPlaceholderText(QStringLiteral("Например: Центральная"));
    field->setMaxLength(static_cast<int>(kPointNameMaxLength));
    column->addWidget(field);
    error_ = new QLabel;
    error_->setObjectName(QStringLiteral("rental_point_name_error"));
    error_->setStyleSheet(QStringLiteral("color: %1;").arg(currentAppColors().danger.name()));
    error_->hide();
    column->addWidget(error_);
    connect(parts.cancel, &QPushButton::clicked, this, &QDialog::reject);
    connect(parts.confirm, &QPushButton::clicked, this, [this] { confirm(); });
    connect(field, &QLineEdit::returnPressed, this, [this] { confirm(); });
    field->setFocus();
}

void PointNameDialog::confirm() {
    if (std::optional<std::string> name = cleanPointDialogName(state_.nameField->text())) {
        // The name is stored before accept(), because the waiting coroutine reads result() once
        // the dialog has finished.
        result_ = std::move(name);
        accept();
        return;
    }
    state_.errorText = QString::fromUtf8(kPointNameDialogTooShort);
    error_->setText(state_.errorText);
    error_->show();
}

QCoro::Task<std::optional<std::string>> openPointNameDialog(QPointer<QWidget> context, std::string title,
                                                            std::string confirmLabel, std::string initialName,
                                                            std::string note) {
    if (context.isNull()) co_return std::nullopt;
    QPointer<PointNameDialog> dialog = new PointNameDialog(toQString(title), toQString(confirmLabel),
                                                           toQString(initialName), toQString(note), context->window());
    const QPointer<QDialog> shown = dialog.data();
    QCoro::Task<int> run = runDialogUntilFinished(shown);
    const int code = co_await std::move(run);
    // The dialog can be destroyed during the wait, for example together with its parent window, so
    // the pointer is tested before result() is read.
    if (dialog.isNull() || code != QDialog::Accepted) co_return std::nullopt;
    co_return dialog->result();
}

}  // namespace nurv

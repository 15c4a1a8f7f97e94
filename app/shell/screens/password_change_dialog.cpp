#include "shell/screens/password_change_dialog.h"

#include <QCoroTask>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QVBoxLayout>

namespace nurv {

namespace {

QLineEdit* passwordField(const char* key, const char* label, QVBoxLayout* layout, QWidget* parent) {
    auto* caption = new QLabel(QString::fromUtf8(label), parent);
    auto* field = new QLineEdit(parent);
    field->setObjectName(QString::fromLatin1(key));
    field->setEchoMode(QLineEdit::Password);
    caption->setBuddy(field);
    layout->addWidget(caption);
    layout->addWidget(field);
    return field;
}

// Runs the model's save and shows its outcome while the dialog is open.
QCoro::Task<void> runSave(QPointer<PasswordChangeDialog> view, QCoro::Task<void> saving, std::function<void()> done) {
    co_await std::move(saving);
    if (view) done();
}

}  // namespace

PasswordChangeDialog::PasswordChangeDialog(PasswordChangeDialogModel::SubmitOperation submit, QWidget* parent)
    : QDialog(parent), model_(std::move(submit)) {
    setObjectName(QStringLiteral("nurv-password-dialog"));
    setWindowTitle(QString::fromUtf8(password_dialog::kTitle));
    setFixedWidth(password_dialog::kWidth);
    auto* layout = new QVBoxLayout(this);
    current_ = passwordField(password_dialog::kCurrentKey, password_dialog::kCurrentLabel, layout, this);
    next_ = passwordField(password_dialog::kNewKey, password_dialog::kNewLabel, layout, this);
    repeat_ = passwordField(password_dialog::kRepeatKey, password_dialog::kRepeatLabel, layout, this);
    auto* notice = new QLabel(QString::fromUtf8(password_dialog::kNotice), this);
    notice->setWordWrap(true);
    layout->addWidget(notice);
    problem_ = new QLabel(this);
    problem_->setObjectName(QString::fromLatin1(password_dialog::kProblemKey));
    problem_->setWordWrap(true);
    problem_->setStyleSheet(QStringLiteral("color: #D92D20;"));
    layout->addWidget(problem_);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    cancel_ = new QPushButton(QString::fromUtf8(password_dialog::kCancelText), this);
    cancel_->setObjectName(QString::fromLatin1(password_dialog::kCancelKey));
    cancel_->setAutoDefault(false);
    save_ = new QPushButton(this);
    save_->setObjectName(QString::fromLatin1(password_dialog::kSaveKey));
    save_->setDefault(true);
    buttons->addWidget(cancel_);
    buttons->addWidget(save_);
    layout->addLayout(buttons);

    connect(current_, &QLineEdit::textEdited, this,
            [this](const QString& t) { model_.setCurrentPassword(t.toStdString()); });
    connect(next_, &QLineEdit::textEdited, this, [this](const QString& t) { model_.setNewPassword(t.toStdString()); });
    connect(repeat_, &QLineEdit::textEdited, this,
            [this](const QString& t) { model_.setRepeatedPassword(t.toStdString()); });
    for (QLineEdit* field : {current_, next_, repeat_})
        connect(field, &QLineEdit::returnPressed, this, [this] { save(); });
    connect(save_, &QPushButton::clicked, this, [this] { save(); });
    connect(cancel_, &QPushButton::clicked, this, [this] {
        model_.cancel();
        if (!model_.isOpen()) reject();
    });
    refresh();
}

void PasswordChangeDialog::save() {
    if (!model_.canSave()) return;
    QCoro::Task<void> saving = model_.savePasswordChange();
    refresh();
    static_cast<void>(runSave(QPointer<PasswordChangeDialog>(this), std::move(saving), [this] {
        refresh();
        if (model_.result() == true) accept();
    }));
}

void PasswordChangeDialog::refresh() {
    for (QLineEdit* field : {current_, next_, repeat_}) field->setEnabled(model_.fieldsEnabled());
    problem_->setText(QString::fromStdString(model_.problem().value_or(std::string())));
    problem_->setVisible(model_.problem().has_value());
    cancel_->setEnabled(model_.canCancel());
    save_->setEnabled(model_.canSave());
    save_->setText(QString::fromStdString(model_.saveLabel()));
}

}  // namespace nurv

#include "session/screens/login_window.h"

#include "ui/controls/app_buttons.h"
#include "ui/controls/app_icons.h"
#include "ui/controls/product_logo.h"
#include "ui/theme/app_palette.h"
#include "ui/window/window_control_buttons.h"
#include "ui/window/window_drag_area.h"

#include <QCheckBox>
#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QStyle>
#include <QVBoxLayout>

namespace nurv {
namespace {

QLineEdit* field(const QString& name, const QString& placeholder, QWidget* parent) {
    auto* edit = new QLineEdit(parent);
    edit->setObjectName(name);
    edit->setPlaceholderText(placeholder);
    edit->setAccessibleName(placeholder);
    edit->setMinimumHeight(40);
    return edit;
}

QLabel* fieldLabel(const QString& text, QWidget* buddy, QWidget* parent) {
    auto* label = new QLabel(text, parent);
    label->setBuddy(buddy);
    return label;
}

}  // namespace

LoginWindow::LoginWindow(AppWindowChannel* channel, WindowManager& windowManager, QWidget* parent) : QWidget(parent) {
    setObjectName(QStringLiteral("login-window"));
    auto* root = new QVBoxLayout(this);
    root->setContentsMargins(0, 0, 0, 0);
    root->setSpacing(0);

    // The top strip: drag area and window buttons.
    auto* strip = new QWidget(this);
    strip->setFixedHeight(kLoginDragStripHeight);
    auto* stripRow = new QHBoxLayout(strip);
    stripRow->setContentsMargins(0, 0, 0, 0);
    stripRow->setSpacing(0);
    auto* drag = new WindowDragArea(new QWidget, channel, windowManager, strip);
    drag->setObjectName(QStringLiteral("login-window-drag-area"));
    auto* controls = new WindowControlButtons(windowManager, true, strip);
    controls->setObjectName(QStringLiteral("login-window-controls"));
    controls->setFixedSize(kLoginWindowControlsWidth, kLoginDragStripHeight);
    stripRow->addWidget(drag, 1);
    stripRow->addWidget(controls, 0);
    root->addWidget(strip);

    // The card with the form.
    auto* form = new QWidget;
    auto* column = new QVBoxLayout(form);
    column->setContentsMargins(28, 28, 28, 24);
    column->setSpacing(10);
    column->addWidget(new ProductLogo(54, 220, std::nullopt, form), 0, Qt::AlignLeft);
    column->addSpacing(14);

    login_ = field(QStringLiteral("login-window-login"), QStringLiteral("Логин"), form);
    password_ = field(QStringLiteral("login-window-password"), QStringLiteral("Пароль"), form);
    password_->setEchoMode(QLineEdit::Password);
    password_->setStyleSheet(QStringLiteral("lineedit-password-character: 8226;"));
    column->addWidget(fieldLabel(QStringLiteral("Логин"), login_, form));
    column->addWidget(login_);
    column->addWidget(fieldLabel(QStringLiteral("Пароль"), password_, form));
    column->addWidget(password_);

    remember_ = new QCheckBox(QStringLiteral("Запомнить логин"), form);
    remember_->setObjectName(QStringLiteral("login-window-remember"));
    column->addWidget(remember_);

    submit_ = new QPushButton(QStringLiteral("Войти"), form);
    submit_->setObjectName(QStringLiteral("login-window-submit"));
    setAppButtonIcon(submit_, appSignInIcon(), AppButtonLook::filled);
    submit_->setMinimumHeight(42);
    submit_->setDefault(true);
    column->addWidget(submit_);

    status_ = new QLabel(form);
    status_->setObjectName(QStringLiteral("login-window-status"));
    status_->setWordWrap(true);
    column->addWidget(status_);

    auto* card = new GradientCard(form);
    card->setObjectName(QStringLiteral("login-window-card"));
    card->setMaximumWidth(kLoginCardMaxWidth);

    auto* page = new QWidget;
    auto* centred = new QHBoxLayout(page);
    centred->setContentsMargins(24, 24, 24, 24);
    centred->addStretch(1);
    centred->addWidget(card, 100, Qt::AlignVCenter);
    centred->addStretch(1);
    auto* scroll = new QScrollArea(this);
    scroll->setObjectName(QStringLiteral("login-window-scroll"));
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setWidgetResizable(true);
    scroll->setWidget(page);
    scroll->viewport()->setAutoFillBackground(false);
    page->setAutoFillBackground(false);
    root->addWidget(scroll, 1);

    setTabOrder(login_, password_);
    setTabOrder(password_, remember_);
    setTabOrder(remember_, submit_);

    connect(login_, &QLineEdit::textEdited, this, [this](const QString& text) {
        if (onLoginEdited) onLoginEdited(text);
    });
    connect(password_, &QLineEdit::textEdited, this, [this](const QString& text) {
        if (onPasswordEdited) onPasswordEdited(text);
    });
    connect(login_, &QLineEdit::textChanged, this, [this] { updateSubmit(); });
    connect(password_, &QLineEdit::textChanged, this, [this] { updateSubmit(); });
    // Enter in the login field moves on; in the password field it submits.
    connect(login_, &QLineEdit::returnPressed, password_, [this] { password_->setFocus(Qt::TabFocusReason); });
    connect(password_, &QLineEdit::returnPressed, this, [this] { submit(); });
    connect(submit_, &QPushButton::clicked, this, [this] { submit(); });
    connect(remember_, &QCheckBox::clicked, this, [this](bool checked) {
        if (busy_) return;
        if (onRememberLoginChanged) onRememberLoginChanged(checked);
    });
    updateSubmit();
}

void LoginWindow::setLogin(const QString& login) {
    if (login_->text() != login) login_->setText(login);
}

void LoginWindow::setPassword(const QString& password) {
    if (password_->text() != password) password_->setText(password);
}

void LoginWindow::setRememberLogin(bool remember) { remember_->setChecked(remember); }

void LoginWindow::setBusy(bool busy) {
    busy_ = busy;
    remember_->setEnabled(!busy);
    updateSubmit();
}

void LoginWindow::setStatusMessage(const QString& message) { status_->setText(message); }

void LoginWindow::applyTextColors() {
    // "Запомнить логин" takes the theme's check box colours; the status is
    // muted in the palette of the theme the window sits in, and the button's
    // icon in its look's colours.
    // The label's own sheet wins over the host's, which would otherwise paint
    // it in the plain text colour when the theme is applied again.
    const QColor muted = appPaletteOf(this).textMuted;
    status_->setStyleSheet(QStringLiteral("QLabel { color: %1; }").arg(muted.name()));
    QPalette palette = status_->palette();
    palette.setColor(QPalette::WindowText, muted);
    status_->setPalette(palette);
    // The sign-in mark takes the button's ink of the theme now shown.
    setAppButtonIcon(submit_, appSignInIcon(), AppButtonLook::filled);
}

void LoginWindow::showEvent(QShowEvent* event) {
    // The palette is known once the window sits below the themed host.
    applyTextColors();
    QWidget::showEvent(event);
}

void LoginWindow::changeEvent(QEvent* event) {
    // A theme switch while the window is shown recolours its texts.
    const bool themed = event->type() == QEvent::PaletteChange || event->type() == QEvent::StyleChange;
    if (themed && isVisible()) applyTextColors();
    QWidget::changeEvent(event);
}

QString LoginWindow::login() const { return login_->text(); }
QString LoginWindow::password() const { return password_->text(); }

bool LoginWindow::canSubmit() const {
    return !busy_ && !login_->text().trimmed().isEmpty() && !password_->text().trimmed().isEmpty();
}

void LoginWindow::updateSubmit() { submit_->setEnabled(canSubmit()); }

void LoginWindow::submit() {
    if (!canSubmit()) return;
    if (onSignIn) onSignIn();
}

}  // namespace nurv

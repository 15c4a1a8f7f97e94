#pragma once
// The window shown while nobody is signed in: the product logo, the login
// and password fields, "Запомнить логин", the "Войти" button and the shell's
// status message, in a card of at most 480 px, centred and scrollable. The
// top strip moves the window except for its right-most 138 px, which hold
// the window buttons (the window has no system title bar).

#include "core/startup/window_manager.h"

#include <QWidget>

#include <functional>

class QCheckBox;
class QLabel;
class QLineEdit;
class QPushButton;

namespace nurv {

class AppWindowChannel;

inline constexpr int kLoginCardMaxWidth = 480;
inline constexpr int kLoginDragStripHeight = 40;
inline constexpr int kLoginWindowControlsWidth = 138;

class LoginWindow : public QWidget {
    Q_OBJECT
public:
    // `channel` may be null (no host window).
    LoginWindow(AppWindowChannel* channel, WindowManager& windowManager, QWidget* parent = nullptr);

    // --- the shell's state, shown ---
    void setLogin(const QString& login);
    void setPassword(const QString& password);
    void setRememberLogin(bool remember);
    void setBusy(bool busy);
    void setStatusMessage(const QString& message);
    QString login() const;
    QString password() const;
    // Enabled only when not busy and both fields hold more than blanks.
    bool canSubmit() const;

    // --- the shell's handlers ---
    std::function<void(const QString&)> onLoginEdited;
    std::function<void(const QString&)> onPasswordEdited;
    std::function<void(bool)> onRememberLoginChanged;
    std::function<void()> onSignIn;

protected:
    void showEvent(QShowEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    void applyTextColors();
    void updateSubmit();
    void submit();

    QLineEdit* login_;
    QLineEdit* password_;
    QCheckBox* remember_;
    QPushButton* submit_;
    QLabel* status_;
    bool busy_ = false;
};

}  // namespace nurv

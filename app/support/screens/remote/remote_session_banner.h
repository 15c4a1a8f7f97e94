#pragma once
// The red banner of a running window-sharing session on the point
// computer: a white dot, who is connected and the session's status (each
// one line, cut with an ellipsis), and «Завершить», which runs the stop
// action. It shows the banner state it is given, updated in place.

#include "support/host_requests/remote_session_banner_state.h"

#include <QFrame>

class QPushButton;

namespace nurv {

class ElidedLabel;

inline constexpr int kRemoteBannerTextWidth = 420;
inline constexpr int kRemoteBannerCornerRadius = 12;

// "Удалённая поддержка: " + the controller ("Суперадминистратор" without one).
QString remoteBannerTitle(const RemoteSessionBannerState& state);
// The status text, "Подключение…" while it is empty.
QString remoteBannerStatus(const RemoteSessionBannerState& state);

class RemoteSessionBanner final : public QFrame {
    Q_OBJECT
public:
    explicit RemoteSessionBanner(const RemoteSessionBannerState& state, QWidget* parent = nullptr);
    void showState(const RemoteSessionBannerState& state);
    QString title() const;
    QString status() const;

private:
    void applyColours();
    void fitTexts();

    RemoteSessionBannerState state_;
    QWidget* texts_ = nullptr;
    ElidedLabel* title_ = nullptr;
    ElidedLabel* status_ = nullptr;
    QPushButton* end_ = nullptr;
};

}  // namespace nurv

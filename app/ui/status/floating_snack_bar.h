#pragma once
// The floating snack bar: a short message near the bottom of a host view,
// addressed by its key (the object name), gone after its duration on the
// injected clock, with an optional action that only closes it and an
// optional close icon. A new message replaces the shown one.

#include "core/base/clock.h"

#include <QFrame>

#include <functional>
#include <optional>
#include <string>

class QLabel;
class QPushButton;
class QToolButton;

namespace nurv {

struct SnackBarMessage {
    std::string key;
    std::string text;
    Duration duration = std::chrono::seconds(4);
    std::optional<std::string> actionLabel;
    bool closeIcon = false;
    // Runs when the action is pressed, after the bar was dismissed.
    std::function<void()> onAction;
};

class FloatingSnackBar : public QFrame {
    Q_OBJECT
public:
    // Floats over `host`, centred at its bottom edge.
    FloatingSnackBar(Clock& clock, QWidget* host);

    void showMessage(const SnackBarMessage& message);
    void dismiss();
    QString text() const;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void place();

    Clock& clock_;
    QLabel* label_;
    QPushButton* action_;
    QToolButton* close_;
    ScheduledCall hide_;
    std::function<void()> onAction_;
};

// Shows `text` for `duration` on the bar of `key` floating over `host`,
// which is made at the first message; nothing without a host.
void showHostMessage(QWidget* host, Clock& clock, const std::string& key, const std::string& text,
                     Duration duration = std::chrono::seconds(4));

}  // namespace nurv

#pragma once
// The chips of the top bar's status area: the connection chip (dot and
// phrase on the soft colour), the attention chip for stopped deliveries,
// and the flash that shows a failure report for 4 s.

#include "ui/status/connection_status.h"
#include "ui/status/status_error_flash.h"

#include <QLabel>
#include <QWidget>

#include <functional>
#include <memory>

namespace nurv {

class ConnectionStatusChip : public QWidget {
    Q_OBJECT
public:
    ConnectionStatusChip(Nurv3ShellConnection connection, std::optional<ShellQueueCounts> counts,
                         QWidget* parent = nullptr);
    QString text() const { return text_; }
    // The text the chip draws (elided to its box; none in the compact form),
    // where and in which font.
    QString shownText() const;
    QRect shownTextBox() const;
    QFont shownTextFont() const;
    QSize sizeHint() const override;
    // A chip with an action runs it when clicked (the pointing hand shows it).
    void setAction(std::function<void()> action);

protected:
    void paintEvent(QPaintEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    std::function<void()> action_;
    Nurv3ShellConnection connection_;
    std::optional<ShellQueueCounts> counts_;
    QString text_;
};

// Shown only while dead letters are above 0 (the owner leaves it out
// otherwise); `barWidth` picks the long or the short text.
class AttentionChip : public QWidget {
    Q_OBJECT
public:
    AttentionChip(long long deadLetters, double barWidth, QWidget* parent = nullptr);
    QLabel* textLabel() const { return text_; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QLabel* text_;
};

// The flash over the workspace; hidden while no failure is shown.
class StatusErrorFlashView : public QLabel {
    Q_OBJECT
public:
    explicit StatusErrorFlashView(Clock& clock = Clock::system(), QWidget* parent = nullptr);
    void setStatus(const std::string& statusText, long long changeCounter);
    const StatusErrorFlashState& state() const { return *state_; }

private:
    void refresh();
    std::unique_ptr<StatusErrorFlashState> state_;
};

}  // namespace nurv

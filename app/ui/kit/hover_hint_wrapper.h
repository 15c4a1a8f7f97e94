#pragma once
// Gives a view a hover hint: shown above the view (18 from it) once the
// pointer has rested on it for 300 ms, kept for at most 12 s; an empty
// (trimmed) message leaves the view unchanged.

#include "core/base/clock.h"

#include <QObject>
#include <QPointer>
#include <QString>

class QWidget;

namespace nurv {

inline constexpr int kHoverHintDelayMs = 300;
inline constexpr int kHoverHintDurationMs = 12000;
inline constexpr int kHoverHintGap = 18;

// Watches the view it belongs to: the pointer entering starts the wait,
// leaving (or a press, or the view hiding) cancels it and hides the hint.
// The toolkit's own tooltip of the view is held back, so the hint shows
// only on this wrapper's timing.
class HoverHintWrapper : public QObject {
    Q_OBJECT
public:
    HoverHintWrapper(Clock& clock, QString message, QWidget* view);

    const QString& message() const { return message_; }
    bool hintShown() const { return shown_; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void showHint();
    void hideHint();

    Clock& clock_;
    QString message_;
    QPointer<QWidget> view_;
    ScheduledCall pending_;
    bool shown_ = false;
};

// Returns `child`, with the hint when the trimmed message is not empty.
QWidget* wrapWithHoverHint(const QString& message, QWidget* child, Clock& clock = Clock::system());

}  // namespace nurv

#pragma once
// The status notice of the next workspace frame: the shell's status message
// on a card over the top of the content. A new counter value shows the
// message again; it stays 4 s on the clock, and the card fades in and out
// over 180 ms.

#include "core/base/clock.h"

#include <QLabel>
#include <QPointer>

#include <optional>
#include <string>

class QGraphicsOpacityEffect;
class QPropertyAnimation;

namespace nurv {

inline constexpr int kStatusNoticeFadeMs = 180;
inline constexpr int kStatusNoticeMaxWidth = 640;

class TopBarStatusMessage : public QLabel {
    Q_OBJECT
public:
    explicit TopBarStatusMessage(Clock& clock, QWidget* parent = nullptr);
    // The shell's message and counter on every rebuild.
    void setStatus(const std::string& message, long long counter);
    // Takes the colours of the palette over it again (after a theme switch).
    void applyPalette();
    // The message while the card is up.
    bool showing() const { return showing_; }

private:
    void fadeTo(double opacity);

    Clock& clock_;
    std::optional<long long> counter_;
    bool showing_ = false;
    ScheduledCall hide_;
    QGraphicsOpacityEffect* opacity_;
    QPropertyAnimation* fade_;
};

}  // namespace nurv

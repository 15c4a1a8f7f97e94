/*
 * Shows a status message as a card that fades in, waits on the clock and fades out. setStatus
 * tells a new message from a repeated one by the counter, so it can be called with the same values
 * again. showing_ turns false when the fade-out begins, and the end of that fade hides the label.
 */
#include "navigation/next_frame/shell_status_notice.h"

#include "core/base/text.h"
#include "ui/status/status_error_flash.h"
#include "ui/theme/app_palette.h"

#include <QGraphicsOpacityEffect>
#include <QPropertyAnimation>

namespace nurv {

TopBarStatusMessage::TopBarStatusMessage(Clock& clock, QWidget* parent)
    : QLabel(parent),
      clock_(clock),
      opacity_(new QGraphicsOpacityEffect(this)),
      fade_(new QPropertyAnimation(opacity_, "opacity", this)) {
    setObjectName(QStringLiteral("nurv3-status-notice"));
    setAccessibleName(QStringLiteral("nurv3-status"));
    setWordWrap(true);
    setMaximumWidth(kStatusNoticeMaxWidth);
    setMargin(12);
    opacity_->setOpacity(0.0);
    setGraphicsEffect(opacity_);
    fade_->setDuration(kStatusNoticeFadeMs);
    connect(fade_, &QPropertyAnimation::finished, this, [this] {
        // The fade-in ends here too, but showing_ is still true then.
        if (!showing_) hide();
    });
    hide();
}

void TopBarStatusMessage::setStatus(const std::string& message, long long counter) {
    // The first call only records the counter: calls with 5, 5 and 6 show a message on the third.
    const bool fresh = counter_.has_value() && *counter_ != counter;
    counter_ = counter;
    if (!fresh || trimText(message).empty()) {
        // A rebuild moves the notice into the new frame, which hides it: one
        // still on its time shows on.
        if (showing_) show();
        return;
    }
    applyPalette();
    setText(toQString(message));
    showing_ = true;
    show();
    raise();
    fadeTo(1.0);
    hide_ = ScheduledCall(clock_, kStatusFlashDuration, [this] {
        showing_ = false;
        fadeTo(0.0);
    });
}

void TopBarStatusMessage::applyPalette() {
    const AppPalette& palette = appPaletteOf(parentWidget());
    setStyleSheet(QStringLiteral("QLabel#nurv3-status-notice { background: %1; color: %2; border: 1px solid %3; "
                                 "border-radius: 12px; font-weight: 600; }")
                      .arg(palette.surface.name(), palette.text.name(), palette.border.name()));
}

void TopBarStatusMessage::fadeTo(double opacity) {
    fade_->stop();
    // Starts from the current opacity, so a message that arrives when a fade-out is at 0.4 rises
    // from 0.4 without a jump.
    fade_->setStartValue(opacity_->opacity());
    fade_->setEndValue(opacity);
    fade_->start();
}

}  // namespace nurv

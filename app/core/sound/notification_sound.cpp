#include "core/sound/notification_sound.h"

#include "core/startup/app_window_calls.h"

namespace nurv {

QCoro::Task<void> requestNotificationSound(AppWindowChannel* channel) {
    if (channel == nullptr) co_return;
    try {
        co_await callAppWindowMethod(channel, kPlayNotificationSoundMethod, Json());
    } catch (...) {
        // The sound is a courtesy: no host, no handler or a refusal changes nothing.
    }
}

}  // namespace nurv

#include "core/sound/notification_sound.h"

#include "app_window_channel.h"
#include "core/async/async_completion.h"

namespace nurv {

QCoro::Task<void> requestNotificationSound(AppWindowChannel* channel) {
    if (channel == nullptr) co_return;
    Completion<void> answered;
    try {
        channel->invokeMethod(kPlayNotificationSoundMethod, "null",
                              [answered](AppWindowCallResult) mutable { answered.setValue(); });
    } catch (...) {
        co_return;
    }
    co_await answered;
}

}  // namespace nurv

#pragma once
// The notification sound (new requests from the web site) is played by the
// host program; the application only asks for it over the window channel.

#include <QCoroTask>

namespace nurv {

class AppWindowChannel;

inline constexpr const char* kPlayNotificationSoundMethod = "playNotificationSound";

// Calls "playNotificationSound" without arguments and waits for the answer;
// every failure (no channel, no handler in the host, a channel error) is
// ignored. Coroutine: the channel must outlive the call.
QCoro::Task<void> requestNotificationSound(AppWindowChannel* channel);

}  // namespace nurv

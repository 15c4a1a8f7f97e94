#pragma once
// The program's end with a live session: when the cashier closes the
// window, the session is ended as the banner's stop ends it (the other
// side told, the server's session ended, the audit sent) before the event
// loop is gone, waiting at most a few seconds for it.

#include <chrono>
#include <memory>

namespace nurv {

class RemoteSupportHost;

inline constexpr std::chrono::milliseconds kQuitSessionEndBound{5000};

// Ends `host`'s live session, if any, turning the event loop until the end
// is done or `bound` has passed; true when nothing is left running.
bool endLiveSessionBeforeQuit(const std::shared_ptr<RemoteSupportHost>& host,
                              std::chrono::milliseconds bound = kQuitSessionEndBound);

// Runs `endLiveSessionBeforeQuit` when the application is about to quit,
// for as long as `host` lives.
void endLiveSessionOnQuit(std::weak_ptr<RemoteSupportHost> host);

}  // namespace nurv

#pragma once
// The WebRTC stack reports on its own threads; the sessions expect every
// report on the application's event loop.

#include <functional>

namespace nurv::host {

// Runs `work` later on the thread of the Qt application object; dropped when
// there is none.
void postToEventLoop(std::function<void()> work);

}  // namespace nurv::host

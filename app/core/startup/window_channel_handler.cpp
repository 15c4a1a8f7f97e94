#include "core/startup/window_channel_handler.h"

namespace nurv {

QCoro::Task<void> WindowChannelHandler::handleHostCall(std::string method) {
    if (method == kRemoteDesktopStopRequested && stop_) {
        StopCallback stop = stop_;
        co_await stop();
    }
}

}  // namespace nurv

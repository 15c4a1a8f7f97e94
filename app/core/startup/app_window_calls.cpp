#include "core/startup/app_window_calls.h"

#include "app_window_channel.h"
#include "core/async/async_completion.h"
#include "core/base/text.h"
#include "core/startup/window_channel_handler.h"

namespace nurv {

namespace {

// Answers one host call: an empty success, or the failure of its handler.
QCoro::Task<void> serveHostCall(WindowChannelHandler* handler, std::string method,
                                AppWindowChannel::ResultCallback reply) {
    AppWindowCallResult result;
    try {
        co_await handler->handleHostCall(method);
        result.ok = true;
    } catch (const std::exception& error) {
        result.errorCode = "failed";
        // what-for-code: the host program's reply, logged by the host
        result.errorMessage = error.what();
    }
    if (reply) reply(std::move(result));
}

}  // namespace

QCoro::Task<Json> callAppWindowMethod(AppWindowChannel* channel, std::string method, Json argument) {
    if (channel == nullptr) throw StateError("The app-window channel is not available.");
    Completion<AppWindowCallResult> answered;
    channel->invokeMethod(method, argument.dump(),
                          [answered](AppWindowCallResult result) mutable { answered.setValue(std::move(result)); });
    AppWindowCallResult result = co_await answered;
    if (!result.ok) throw AppWindowChannelError(result.errorCode, result.errorMessage);
    Json value = Json::parse(result.resultJson, nullptr, false);
    if (value.is_discarded()) throw FormatError("The app-window channel returned a value that is not JSON.");
    co_return value;
}

QCoro::Task<void> showRemoteDesktopIndicator(AppWindowChannel* channel, std::string controllerName) {
    Json argument = Json::object();
    argument["controllerName"] = trimText(controllerName);
    co_await callAppWindowMethod(channel, kShowRemoteDesktopIndicatorMethod, std::move(argument));
}

QCoro::Task<void> hideRemoteDesktopIndicator(AppWindowChannel* channel) {
    co_await callAppWindowMethod(channel, kHideRemoteDesktopIndicatorMethod, Json());
}

void attachAppWindowChannel(AppWindowChannel* channel, WindowChannelHandler* handler, const void* owner) {
    if (channel == nullptr || handler == nullptr) return;
    handler->setAttachedOwner(owner);
    channel->setMethodCallHandler(
        [handler](const std::string& method, const std::string&, AppWindowChannel::ResultCallback reply) {
            serveHostCall(handler, method, std::move(reply));
        });
}

QCoro::Task<void> detachAppWindowChannel(AppWindowChannel* channel, WindowChannelHandler* handler, const void* owner) {
    if (channel == nullptr) co_return;
    // A later shell may have attached already; its handlers stay.
    if (handler != nullptr && handler->attachedOwner() == owner) {
        handler->setStopCallback({});
        handler->setAttachedOwner(nullptr);
        channel->setMethodCallHandler({});
    }
    try {
        co_await hideRemoteDesktopIndicator(channel);
    } catch (const AppWindowChannelError&) {
        // The host refused or has no indicator: nothing is left to hide.
    }
}

}  // namespace nurv

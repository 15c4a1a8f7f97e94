#include "support/capture/window_identity_calls.h"

namespace nurv {

namespace {

constexpr const char* kInvalidWindowIdentity = "invalid_window_identity";

bool isIntegerAtLeast(const Json& value, std::int64_t least) {
    if (value.is_number_unsigned())
        return value.get<std::uint64_t>() <= static_cast<std::uint64_t>(INT64_MAX) &&
               static_cast<std::int64_t>(value.get<std::uint64_t>()) >= least;
    return value.is_number_integer() && value.get<std::int64_t>() >= least;
}

}  // namespace

std::string temporaryCaptureTitle(std::string_view nonce) { return kCaptureTitlePrefix + std::string(nonce); }

WindowIdentity parseWindowIdentity(const Json& value) {
    if (!value.is_object())
        throw AppWindowChannelError(kInvalidWindowIdentity, "The app-window channel returned a non-map identity.");
    const auto field = [&value](const char* key) -> Json {
        const auto found = value.find(key);
        return found == value.end() ? Json() : *found;
    };
    const Json hwnd = field("hwnd");
    const Json pid = field("pid");
    const Json title = field("title");
    const Json width = field("clientWidth");
    const Json height = field("clientHeight");
    if (!isIntegerAtLeast(hwnd, 1) || !isIntegerAtLeast(pid, 1) || !title.is_string() || !isIntegerAtLeast(width, 0) ||
        !isIntegerAtLeast(height, 0))
        throw AppWindowChannelError(kInvalidWindowIdentity, "The app-window channel returned an invalid identity.");
    WindowIdentity identity;
    identity.hwnd = hwnd.get<std::int64_t>();
    identity.pid = pid.get<std::int64_t>();
    identity.title = title.get<std::string>();
    identity.clientWidth = width.get<std::int64_t>();
    identity.clientHeight = height.get<std::int64_t>();
    return identity;
}

QCoro::Task<WindowIdentity> fetchWindowIdentity(AppWindowChannel* channel) {
    const Json reply = co_await callAppWindowMethod(channel, "getWindowIdentity", Json());
    co_return parseWindowIdentity(reply);
}

QCoro::Task<WindowIdentity> setCaptureTitle(AppWindowChannel* channel, std::string nonce) {
    if (!isCaptureNonce(nonce)) throw WindowCallArgumentError("nonce", "Must match [A-Za-z0-9_-]{1,64}.");
    Json argument = Json::object();
    argument["nonce"] = nonce;
    const Json reply = co_await callAppWindowMethod(channel, "setTemporaryCaptureTitle", std::move(argument));
    WindowIdentity identity = parseWindowIdentity(reply);
    const std::string expected = temporaryCaptureTitle(nonce);
    if (identity.title != expected)
        throw AppWindowChannelError("window_identity_mismatch", "Expected temporary capture title " + expected + ".");
    co_return identity;
}

QCoro::Task<WindowIdentity> restoreCaptureTitle(AppWindowChannel* channel) {
    const Json reply = co_await callAppWindowMethod(channel, "restoreTitle", Json());
    co_return parseWindowIdentity(reply);
}

QCoro::Task<void> restoreCaptureTitleQuietly(AppWindowChannel* channel) {
    try {
        co_await restoreCaptureTitle(channel);
    } catch (...) {
        // Never reported: the capture's own failure is what the caller sees.
    }
}

QCoro::Task<void> showDesktopIndicator(AppWindowChannel* channel, std::string controllerName) {
    co_await showRemoteDesktopIndicator(channel, std::move(controllerName));
}

}  // namespace nurv

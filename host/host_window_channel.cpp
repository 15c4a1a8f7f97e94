#include "host_window_channel.h"

#include "channel_value.h"
#include "host_edition.h"

#include <QTimer>

namespace nurv::host {

namespace {

constexpr const char* kWindowUnavailable = "window_unavailable";
constexpr const char* kInvalidArguments = "invalid_arguments";
constexpr const char* kStartupFailed = "startup_configuration_failed";
constexpr const char* kIdentityMismatch = "window_identity_mismatch";
constexpr const char* kTitleUnreadable = "Unable to read the window title.";
constexpr const char* kCapturePrefix = "karisto_vantle::";

AppWindowCallResult success(std::string resultJson = "null") {
    AppWindowCallResult result;
    result.ok = true;
    result.resultJson = std::move(resultJson);
    return result;
}

AppWindowCallResult failure(std::string code, std::string message) {
    AppWindowCallResult result;
    result.ok = false;
    result.resultJson = "null";
    result.errorCode = std::move(code);
    result.errorMessage = std::move(message);
    return result;
}

// A method without arguments takes an absent or null value only.
bool takesNoArguments(const std::string& argumentJson) {
    const std::optional<Json> value = readChannelValue(argumentJson);
    return value && value->is_null();
}

// A map of exactly one entry; its key and value.
std::optional<std::pair<std::string, Json>> singleEntry(const std::optional<Json>& value) {
    if (!value || !value->is_object() || value->size() != 1) return std::nullopt;
    return std::make_pair(value->begin().key(), value->begin().value());
}

}  // namespace

std::string BuildWindowIdentity(const OwnWindow& own, const QString& title, QSize clientSize) {
    Json identity = Json::object();
    identity["hwnd"] = own.handle;
    identity["pid"] = own.processId;
    identity["title"] = WideToUtf8(title);
    identity["clientWidth"] = static_cast<std::int64_t>(clientSize.width());
    identity["clientHeight"] = static_cast<std::int64_t>(clientSize.height());
    return identity.dump();
}

bool IsValidCaptureNonce(const std::string& nonce) { return isCaptureNonce(nonce); }

HostWindowChannel::HostWindowChannel(QMainWindow* window, HostChannelServices services)
    : window_(window), content_(new QWidget(window)), services_(std::move(services)) {
    content_->setObjectName(QString::fromLatin1(kViewWindowClassName));
    window_->setCentralWidget(content_);
    if (services_.window == nullptr) {
        ownedSystem_ = desktopWindowSystem(window_);
        services_.window = ownedSystem_.get();
    }
}

HostWindowChannel::~HostWindowChannel() {
    if (!content_.isNull()) delete content_.data();
    while (!pending_.empty()) deliver(pending_.begin()->first);
}

void HostWindowChannel::invokeMethod(const std::string& method, const std::string& argumentJson,
                                     ResultCallback onResult) {
    AppWindowCallResult result = HandleWindowChannelCall(method, argumentJson);
    // Results are always delivered later on the event loop, as the channel promises.
    const std::uint64_t id = nextCall_++;
    pending_.emplace(id, std::make_pair(std::move(onResult), std::move(result)));
    QTimer::singleShot(0, window_, [this, id] { deliver(id); });
}

void HostWindowChannel::deliver(std::uint64_t id) {
    auto found = pending_.find(id);
    if (found == pending_.end()) return;
    ResultCallback onResult = std::move(found->second.first);
    AppWindowCallResult result = std::move(found->second.second);
    pending_.erase(found);
    if (onResult) onResult(std::move(result));
}

AppWindowCallResult HostWindowChannel::HandleWindowChannelCall(const std::string& method,
                                                               const std::string& argumentJson) {
    HostWindowSystem& system = *services_.window;
    const std::optional<OwnWindow> own = system.ownWindow();
    if (!own) return failure(kWindowUnavailable, "The application's own main window is unavailable.");

    if (method == "playNotificationSound") {
        if (!takesNoArguments(argumentJson))
            return failure(kInvalidArguments, "playNotificationSound does not accept arguments.");
        system.beep();
        return success();
    }
    if (method == "beginWindowDrag") {
        if (!takesNoArguments(argumentJson))
            return failure(kInvalidArguments, "beginWindowDrag does not accept arguments.");
        return beginWindowDrag();
    }
    if (method == "configureLaunchAtStartup") {
        if (!takesNoArguments(argumentJson))
            return failure(kInvalidArguments, "configureLaunchAtStartup accepts no arguments.");
        if (!services_.configureLaunchAtStartup || !services_.configureLaunchAtStartup())
            return failure(kStartupFailed, "Unable to configure launch at Windows startup.");
        return success();
    }
    if (method == "getLaunchAtStartup") {
        if (!takesNoArguments(argumentJson))
            return failure(kInvalidArguments, "getLaunchAtStartup accepts no arguments.");
        const LaunchAtStartupRead read =
            services_.readLaunchAtStartup ? services_.readLaunchAtStartup() : LaunchAtStartupRead{};
        if (!read.ok) return failure(kStartupFailed, "Unable to read launch-at-startup preference.");
        return success(read.on ? "true" : "false");
    }
    if (method == "setLaunchAtStartup") {
        const std::optional<Json> value = readChannelValue(argumentJson);
        if (!value || !value->is_boolean()) return failure(kInvalidArguments, "setLaunchAtStartup requires a boolean.");
        if (!services_.writeLaunchAtStartup || !services_.writeLaunchAtStartup(value->get<bool>()))
            return failure(kStartupFailed, "Unable to update launch-at-startup preference.");
        return success();
    }
    if (method == "showRemoteDesktopIndicator") return showRemoteDesktopIndicator(argumentJson);
    if (method == "hideRemoteDesktopIndicator") {
        if (!takesNoArguments(argumentJson))
            return failure(kInvalidArguments, "hideRemoteDesktopIndicator accepts no arguments.");
        if (services_.hideIndicator) services_.hideIndicator();
        return success();
    }
    if (method == "getWindowIdentity") {
        if (!takesNoArguments(argumentJson))
            return failure(kInvalidArguments, "getWindowIdentity does not accept arguments.");
        return getWindowIdentity(*own);
    }
    if (method == "setTemporaryCaptureTitle") return setTemporaryCaptureTitle(*own, argumentJson);
    if (method == "restoreTitle") {
        if (!takesNoArguments(argumentJson)) return failure(kInvalidArguments, "restoreTitle accepts no arguments.");
        return restoreTitle(*own);
    }
    return failure("notImplemented", "Method is not served by the host: " + method);
}

AppWindowCallResult HostWindowChannel::beginWindowDrag() {
    HostWindowSystem& system = *services_.window;
    if (!system.leftButtonDown()) return success("false");
    const std::optional<QPoint> cursor = system.cursorPosition();
    if (!cursor) return failure("cursor_unavailable", "Unable to read the current Windows cursor position.");
    system.startMove(*cursor);
    return success("true");
}

AppWindowCallResult HostWindowChannel::getWindowIdentity(const OwnWindow& own) {
    HostWindowSystem& system = *services_.window;
    const std::optional<QString> title = system.ReadWindowTitle();
    if (!title) return failure(kWindowUnavailable, kTitleUnreadable);
    return success(BuildWindowIdentity(own, *title, system.clientSize()));
}

AppWindowCallResult HostWindowChannel::setTemporaryCaptureTitle(const OwnWindow& own, const std::string& argumentJson) {
    HostWindowSystem& system = *services_.window;
    const std::optional<std::pair<std::string, Json>> entry = singleEntry(readChannelValue(argumentJson));
    if (!entry) return failure(kInvalidArguments, "setTemporaryCaptureTitle requires only nonce.");
    if (entry->first != "nonce") return failure(kInvalidArguments, "nonce is required.");
    if (!entry->second.is_string() || !IsValidCaptureNonce(entry->second.get<std::string>()))
        return failure("invalid_nonce", "nonce must match [A-Za-z0-9_-]{1,64}.");
    const QString temporary =
        QString::fromLatin1(kCapturePrefix) + QString::fromLatin1(entry->second.get<std::string>());

    const std::optional<QString> current = system.ReadWindowTitle();
    if (!current) return failure(kWindowUnavailable, kTitleUnreadable);
    if (titleActive_) {
        if (temporaryTitle_ != temporary || *current != temporaryTitle_)
            return failure("temporary_title_active", "A different temporary capture title is already active.");
        return success(BuildWindowIdentity(own, *current, system.clientSize()));
    }
    if (!system.writeTitle(temporary)) return failure("set_title_failed", "Unable to set the temporary capture title.");
    const std::optional<QString> shown = system.ReadWindowTitle();
    if (!shown || *shown != temporary) {
        static_cast<void>(system.writeTitle(*current));
        return failure(kIdentityMismatch, "The temporary capture title could not be verified.");
    }
    savedTitle_ = *current;
    temporaryTitle_ = temporary;
    titleActive_ = true;
    return success(BuildWindowIdentity(own, *shown, system.clientSize()));
}

AppWindowCallResult HostWindowChannel::restoreTitle(const OwnWindow& own) {
    HostWindowSystem& system = *services_.window;
    if (titleActive_) {
        if (!system.writeTitle(savedTitle_))
            return failure("restore_title_failed", "Unable to restore the application window title.");
        const std::optional<QString> shown = system.ReadWindowTitle();
        if (!shown || *shown != savedTitle_)
            return failure(kIdentityMismatch, "The restored window title could not be verified.");
        titleActive_ = false;
        temporaryTitle_.clear();
        savedTitle_.clear();
    }
    return getWindowIdentity(own);
}

AppWindowCallResult HostWindowChannel::showRemoteDesktopIndicator(const std::string& argumentJson) {
    const std::optional<std::pair<std::string, Json>> entry = singleEntry(readChannelValue(argumentJson));
    if (!entry) return failure(kInvalidArguments, "showRemoteDesktopIndicator requires controllerName.");
    if (entry->first != "controllerName") return failure(kInvalidArguments, "controllerName is required.");
    if (!entry->second.is_string() || entry->second.get_ref<const std::string&>().size() > 256)
        return failure(kInvalidArguments, "controllerName is invalid.");
    // The name is only checked: the label always reads "Трансляция".
    QString name;
    if (!Utf8ToWide(entry->second.get<std::string>(), name))
        return failure(kInvalidArguments, "controllerName must be valid UTF-8.");
    if (!services_.showIndicator || !services_.showIndicator())
        return failure("indicator_unavailable", "Unable to show the remote desktop indicator.");
    return success();
}

QWidget* HostWindowChannel::contentHost() { return content_.data(); }

void HostWindowChannel::setMethodCallHandler(MethodCallHandler handler) { applicationHandler_ = std::move(handler); }

void HostWindowChannel::callApplication(const std::string& method, const std::string& argumentJson,
                                        ResultCallback onResult) {
    if (applicationHandler_) {
        applicationHandler_(method, argumentJson, std::move(onResult));
        return;
    }
    AppWindowCallResult result;
    result.errorCode = "notImplemented";
    result.errorMessage = "The application serves no host calls.";
    QTimer::singleShot(0, window_, [onResult = std::move(onResult), result = std::move(result)]() mutable {
        if (onResult) onResult(std::move(result));
    });
}

}  // namespace nurv::host

#include "host_window_channel.h"

#include <QTimer>
#include <QWindow>

namespace nurv::host {

HostWindowChannel::HostWindowChannel(QMainWindow* window) : window_(window), content_(new QWidget(window)) {
    content_->setObjectName(QStringLiteral("appContentHost"));
    window_->setCentralWidget(content_);
}

void HostWindowChannel::invokeMethod(const std::string& method, const std::string& argumentJson,
                                     ResultCallback onResult) {
    (void)argumentJson;
    AppWindowCallResult result;
    if (method == "beginWindowDrag") {
        // Moves the frameless window with the mouse; false when the platform cannot.
        QWindow* handle = window_->windowHandle();
        const bool started = handle != nullptr && handle->startSystemMove();
        result.ok = true;
        result.resultJson = started ? "true" : "false";
    } else {
        result.ok = false;
        result.errorCode = "notImplemented";
        result.errorMessage = "Method is not served by the host: " + method;
    }
    // Results are always delivered later on the event loop, as the channel promises.
    QTimer::singleShot(0, window_, [onResult = std::move(onResult), result = std::move(result)]() mutable {
        if (onResult) onResult(std::move(result));
    });
}

QWidget* HostWindowChannel::contentHost() { return content_; }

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

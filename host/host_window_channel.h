#pragma once

#include "app_window_channel.h"

#include <QMainWindow>

namespace nurv::host {

// The host side of the "karisto/app_window" channel. Method calls are answered
// asynchronously on the event loop; methods the host does not serve answer
// with the "notImplemented" error code.
class HostWindowChannel final : public AppWindowChannel {
public:
    explicit HostWindowChannel(QMainWindow* window);

    void invokeMethod(const std::string& method, const std::string& argumentJson, ResultCallback onResult) override;
    QWidget* contentHost() override;
    void setMethodCallHandler(MethodCallHandler handler) override;

    // Calls the application's handler; without one the call answers
    // "notImplemented" on the event loop.
    void callApplication(const std::string& method, const std::string& argumentJson, ResultCallback onResult);

private:
    QMainWindow* window_;
    QWidget* content_;
    MethodCallHandler applicationHandler_;
};

}  // namespace nurv::host

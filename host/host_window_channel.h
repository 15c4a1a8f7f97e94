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

    void invokeMethod(const std::string& method, const std::string& argumentJson,
                      ResultCallback onResult) override;
    QWidget* contentHost() override;

private:
    QMainWindow* window_;
    QWidget* content_;
};

}  // namespace nurv::host

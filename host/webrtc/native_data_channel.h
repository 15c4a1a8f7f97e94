#pragma once
// A data channel of the native library as the sessions see it: its state
// changes and messages arrive on the application's event loop.

#include "support/remote_webrtc_interfaces.h"
#include "webrtc/native_stack_core.h"

#include <api/data_channel_interface.h>

#include <memory>

namespace nurv::host {

class NativeDataChannel final : public RemoteDataChannel {
public:
    NativeDataChannel(std::shared_ptr<NativeStackCore> core, rtc::scoped_refptr<webrtc::DataChannelInterface> channel);
    ~NativeDataChannel() override;

    std::string label() const override;
    RemoteDataChannelState state() const override;
    bool isOpen() const override { return state() == RemoteDataChannelState::open; }
    void sendText(const std::string& text) override;
    void setEventHandlers(RemoteDataChannelEvents events) override { *events_ = std::move(events); }
    void detachHandlers() override { *events_ = RemoteDataChannelEvents{}; }
    void close() override { channel_->Close(); }

private:
    class Observer;
    std::shared_ptr<NativeStackCore> core_;
    rtc::scoped_refptr<webrtc::DataChannelInterface> channel_;
    std::shared_ptr<RemoteDataChannelEvents> events_ = std::make_shared<RemoteDataChannelEvents>();
    std::unique_ptr<Observer> observer_;
};

}  // namespace nurv::host

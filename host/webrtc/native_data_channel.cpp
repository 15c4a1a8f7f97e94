#include "webrtc/native_data_channel.h"

#include "webrtc/event_loop_post.h"

#include <stdexcept>

namespace nurv::host {

namespace {

RemoteDataChannelState stateOf(webrtc::DataChannelInterface::DataState state) {
    switch (state) {
        case webrtc::DataChannelInterface::kConnecting:
            return RemoteDataChannelState::connecting;
        case webrtc::DataChannelInterface::kOpen:
            return RemoteDataChannelState::open;
        case webrtc::DataChannelInterface::kClosing:
            return RemoteDataChannelState::closing;
        case webrtc::DataChannelInterface::kClosed:
            break;
    }
    return RemoteDataChannelState::closed;
}

}  // namespace

// Runs on the library's signalling thread and hands each report to the
// event loop, where the handlers set at that moment receive it.
class NativeDataChannel::Observer final : public webrtc::DataChannelObserver {
public:
    Observer(webrtc::DataChannelInterface* channel, std::weak_ptr<RemoteDataChannelEvents> events)
        : channel_(channel), events_(std::move(events)) {}

    void OnStateChange() override {
        const RemoteDataChannelState state = stateOf(channel_->state());
        postToEventLoop([events = events_, state] {
            const auto current = events.lock();
            if (!current || !current->onState) return;
            const auto handler = current->onState;
            handler(state);
        });
    }

    void OnMessage(const webrtc::DataBuffer& buffer) override {
        RemoteDataChannelMessage message{buffer.binary, std::string(buffer.data.data<char>(), buffer.data.size())};
        postToEventLoop([events = events_, message = std::move(message)] {
            const auto current = events.lock();
            if (!current || !current->onMessage) return;
            const auto handler = current->onMessage;
            handler(message);
        });
    }

private:
    webrtc::DataChannelInterface* channel_;
    std::weak_ptr<RemoteDataChannelEvents> events_;
};

NativeDataChannel::NativeDataChannel(std::shared_ptr<NativeStackCore> core,
                                     rtc::scoped_refptr<webrtc::DataChannelInterface> channel)
    : core_(std::move(core)), channel_(std::move(channel)) {
    observer_ = std::make_unique<Observer>(channel_.get(), events_);
    channel_->RegisterObserver(observer_.get());
}

NativeDataChannel::~NativeDataChannel() { channel_->UnregisterObserver(); }

std::string NativeDataChannel::label() const { return channel_->label(); }

RemoteDataChannelState NativeDataChannel::state() const { return stateOf(channel_->state()); }

void NativeDataChannel::sendText(const std::string& text) {
    if (!channel_->Send(webrtc::DataBuffer(text))) throw std::runtime_error("WebRTC data channel refused the message");
}

}  // namespace nurv::host

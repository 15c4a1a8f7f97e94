#include "webrtc/native_stack_core.h"

#include "webrtc/native_media_budget.h"
#include "webrtc/native_silent_audio_device.h"

#include <api/audio_codecs/builtin_audio_decoder_factory.h>
#include <api/audio_codecs/builtin_audio_encoder_factory.h>
#include <api/call/call_factory_interface.h>
#include <api/rtc_event_log/rtc_event_log_factory.h>
#include <api/transport/field_trial_based_config.h>
#include <api/video_codecs/builtin_video_decoder_factory.h>
#include <media/engine/webrtc_media_engine.h>
#include <modules/audio_processing/include/audio_processing.h>
#include <p2p/base/basic_packet_socket_factory.h>
#include <p2p/client/basic_port_allocator.h>
#include <rtc_base/checks.h>
#include <rtc_base/fake_network.h>
#include <rtc_base/logging.h>
#include <rtc_base/ssl_adapter.h>

#include <mutex>
#include <stdexcept>

// The library's header classes must be laid out as in the library, which
// is built with its debug checks on (see host/webrtc/CMakeLists.txt).
static_assert(RTC_DCHECK_IS_ON, "WebRTC headers must be compiled with the library's debug checks on");

namespace nurv::host {

namespace {

std::unique_ptr<rtc::Thread> startedThread(std::unique_ptr<rtc::Thread> thread, const char* name) {
    thread->SetName(name, nullptr);
    if (!thread->Start()) throw std::runtime_error("WebRTC thread did not start");
    return thread;
}

// The library's factory as its own default one builds it, but with task
// queues at normal priority, video encoders bound to fewer cores and the
// silent audio device.
rtc::scoped_refptr<webrtc::PeerConnectionFactoryInterface> createFactory(
    rtc::Thread* network, rtc::Thread* worker, rtc::Thread* signaling,
    rtc::scoped_refptr<webrtc::AudioDeviceModule> audio) {
    webrtc::PeerConnectionFactoryDependencies dependencies;
    dependencies.network_thread = network;
    dependencies.worker_thread = worker;
    dependencies.signaling_thread = signaling;
    dependencies.socket_factory = network->socketserver();
    dependencies.trials = std::make_unique<webrtc::FieldTrialBasedConfig>();
    dependencies.task_queue_factory = makeNormalPriorityTaskQueueFactory(dependencies.trials.get());
    dependencies.call_factory = webrtc::CreateCallFactory();
    dependencies.event_log_factory =
        std::make_unique<webrtc::RtcEventLogFactory>(dependencies.task_queue_factory.get());
    cricket::MediaEngineDependencies media;
    media.task_queue_factory = dependencies.task_queue_factory.get();
    media.adm = std::move(audio);
    media.audio_encoder_factory = webrtc::CreateBuiltinAudioEncoderFactory();
    media.audio_decoder_factory = webrtc::CreateBuiltinAudioDecoderFactory();
    media.audio_processing = webrtc::AudioProcessingBuilder().Create();
    media.video_encoder_factory = makeCoreBoundVideoEncoderFactory();
    media.video_decoder_factory = webrtc::CreateBuiltinVideoDecoderFactory();
    media.trials = dependencies.trials.get();
    dependencies.media_engine = cricket::CreateMediaEngine(std::move(media));
    return webrtc::CreateModularPeerConnectionFactory(std::move(dependencies));
}

}  // namespace

NativeStackCore::NativeStackCore(NativeWebRtcOptions options) : options_(options) {
    static std::once_flag ssl;
    std::call_once(ssl, [] {
        // The library's own log tells ICE passwords among much else: only
        // its errors reach the console.
        rtc::LogMessage::LogToDebug(rtc::LS_ERROR);
        rtc::InitializeSSL();
    });
    network_ = startedThread(rtc::Thread::CreateWithSocketServer(), "webrtc-network");
    worker_ = startedThread(rtc::Thread::Create(), "webrtc-worker");
    signaling_ = startedThread(rtc::Thread::Create(), "webrtc-signaling");
    worker_->BlockingCall([this] { audio_ = rtc::make_ref_counted<NativeSilentAudioDevice>(); });
    factory_ = createFactory(network_.get(), worker_.get(), signaling_.get(), audio_);
    if (!factory_) throw std::runtime_error("WebRTC peer connection factory was not created");
    if (options_.loopbackOnly || options_.includeLoopback) {
        // The factory's options override the allocator's mask: loopback is
        // ignored by default.
        webrtc::PeerConnectionFactoryInterface::Options factoryOptions;
        factoryOptions.network_ignore_mask = 0;
        factory_->SetOptions(factoryOptions);
    }
    if (options_.loopbackOnly) {
        // Loopback is the only network here.
        network_->BlockingCall([this] {
            auto network = std::make_unique<rtc::FakeNetworkManager>();
            network->AddInterface(rtc::SocketAddress("127.0.0.1", 0), "lo", rtc::ADAPTER_TYPE_LOOPBACK);
            loopbackNetwork_ = std::move(network);
            loopbackSockets_ = std::make_unique<rtc::BasicPacketSocketFactory>(network_->socketserver());
        });
    }
}

NativeStackCore::~NativeStackCore() {
    factory_ = nullptr;
    if (worker_) worker_->BlockingCall([this] { audio_ = nullptr; });
    if (network_) {
        network_->BlockingCall([this] {
            loopbackSockets_.reset();
            loopbackNetwork_.reset();
        });
    }
    signaling_.reset();
    worker_.reset();
    network_.reset();
}

std::unique_ptr<cricket::PortAllocator> NativeStackCore::makePortAllocator() {
    if (!options_.loopbackOnly) return nullptr;
    auto allocator = std::make_unique<cricket::BasicPortAllocator>(loopbackNetwork_.get(), loopbackSockets_.get());
    allocator->set_flags(allocator->flags() | cricket::PORTALLOCATOR_DISABLE_TCP);
    return allocator;
}

}  // namespace nurv::host

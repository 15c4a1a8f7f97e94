#include "webrtc/native_media_budget.h"

#include <api/task_queue/default_task_queue_factory.h>
#include <api/video_codecs/builtin_video_encoder_factory.h>
#include <api/video_codecs/video_encoder.h>
#include <modules/video_coding/include/video_error_codes.h>

#include <pthread.h>
#include <sched.h>
#include <sys/resource.h>
#include <unistd.h>

#include <algorithm>
#include <optional>

namespace nurv::host {

namespace {

using Priority = webrtc::TaskQueueFactory::Priority;

// The niceness of a low priority queue's thread: it runs when the rest of
// the machine leaves it time.
constexpr int kLowQueueNiceness = 10;

void takeNormalScheduling(Priority priority) {
    sched_param normal{};
    normal.sched_priority = 0;
    pthread_setschedparam(pthread_self(), SCHED_OTHER, &normal);
    // Linux keeps a niceness per thread.
    const int niceness = priority == Priority::LOW ? kLowQueueNiceness : 0;
    setpriority(PRIO_PROCESS, static_cast<id_t>(gettid()), niceness);
}

class NormalPriorityTaskQueueFactory final : public webrtc::TaskQueueFactory {
public:
    explicit NormalPriorityTaskQueueFactory(std::unique_ptr<webrtc::TaskQueueFactory> queues)
        : queues_(std::move(queues)) {}

    std::unique_ptr<webrtc::TaskQueueBase, webrtc::TaskQueueDeleter> CreateTaskQueue(absl::string_view name,
                                                                                     Priority priority) const override {
        auto queue = queues_->CreateTaskQueue(name, priority);
        // The queue's thread sets the library's priority before it runs any
        // task, so this first task undoes it before any work.
        queue->PostTask([priority] { takeNormalScheduling(priority); });
        return queue;
    }

private:
    std::unique_ptr<webrtc::TaskQueueFactory> queues_;
};

// Forwards everything to the library's encoder, telling it fewer cores;
// while it encodes, it reads the usable cores again now and then and starts
// the encoder anew when their count changed (the process was moved to other
// cores mid-session: threads sized for the old count would fight over the
// new ones).
class CoreBoundVideoEncoder final : public webrtc::VideoEncoder {
public:
    CoreBoundVideoEncoder(std::unique_ptr<webrtc::VideoEncoder> encoder, std::function<int()> usable,
                          std::function<std::chrono::steady_clock::time_point()> now)
        : encoder_(std::move(encoder)), usable_(std::move(usable)), now_(std::move(now)) {}

    void SetFecControllerOverride(webrtc::FecControllerOverride* fecControllerOverride) override {
        encoder_->SetFecControllerOverride(fecControllerOverride);
    }
    int InitEncode(const webrtc::VideoCodec* codecSettings, const Settings& settings) override {
        codec_.reset();
        settings_.emplace(settings);
        cores_ = std::min(settings.number_of_cores, encoderCores(usable_()));
        lastCheck_ = now_();
        const int result = encoder_->InitEncode(codecSettings, withCores(cores_));
        if (result == WEBRTC_VIDEO_CODEC_OK && codecSettings != nullptr) codec_.emplace(*codecSettings);
        return result;
    }
    int32_t RegisterEncodeCompleteCallback(webrtc::EncodedImageCallback* callback) override {
        callback_ = callback;
        return encoder_->RegisterEncodeCompleteCallback(callback);
    }
    int32_t Release() override {
        codec_.reset();
        return encoder_->Release();
    }
    int32_t Encode(const webrtc::VideoFrame& frame, const std::vector<webrtc::VideoFrameType>* frameTypes) override {
        followUsableCores();
        return encoder_->Encode(frame, frameTypes);
    }
    void SetRates(const RateControlParameters& parameters) override {
        rates_.emplace(parameters);
        encoder_->SetRates(parameters);
    }
    void OnPacketLossRateUpdate(float packetLossRate) override { encoder_->OnPacketLossRateUpdate(packetLossRate); }
    void OnRttUpdate(int64_t rttMs) override { encoder_->OnRttUpdate(rttMs); }
    void OnLossNotification(const LossNotification& lossNotification) override {
        encoder_->OnLossNotification(lossNotification);
    }
    EncoderInfo GetEncoderInfo() const override { return encoder_->GetEncoderInfo(); }

private:
    Settings withCores(int cores) const {
        return Settings(settings_->capabilities, cores, settings_->max_payload_size);
    }
    void followUsableCores() {
        if (!codec_ || !settings_) return;
        const std::chrono::steady_clock::time_point now = now_();
        if (now - lastCheck_ < kCoresCheckInterval) return;
        lastCheck_ = now;
        const int wanted = std::min(settings_->number_of_cores, encoderCores(usable_()));
        if (wanted == cores_) return;
        encoder_->Release();
        if (encoder_->InitEncode(&*codec_, withCores(wanted)) != WEBRTC_VIDEO_CODEC_OK) {
            // Back on the count it had; the next check tries again.
            encoder_->Release();
            if (encoder_->InitEncode(&*codec_, withCores(cores_)) != WEBRTC_VIDEO_CODEC_OK) codec_.reset();
        } else {
            cores_ = wanted;
        }
        if (callback_ != nullptr) encoder_->RegisterEncodeCompleteCallback(callback_);
        if (rates_) encoder_->SetRates(*rates_);
    }

    static constexpr std::chrono::seconds kCoresCheckInterval{1};

    std::unique_ptr<webrtc::VideoEncoder> encoder_;
    std::function<int()> usable_;
    std::function<std::chrono::steady_clock::time_point()> now_;
    std::optional<webrtc::VideoCodec> codec_;
    std::optional<Settings> settings_;
    std::optional<RateControlParameters> rates_;
    webrtc::EncodedImageCallback* callback_ = nullptr;
    int cores_ = 1;
    std::chrono::steady_clock::time_point lastCheck_{};
};

class CoreBoundVideoEncoderFactory final : public webrtc::VideoEncoderFactory {
public:
    CoreBoundVideoEncoderFactory() : encoders_(webrtc::CreateBuiltinVideoEncoderFactory()) {}

    std::vector<webrtc::SdpVideoFormat> GetSupportedFormats() const override {
        return encoders_->GetSupportedFormats();
    }
    std::vector<webrtc::SdpVideoFormat> GetImplementations() const override { return encoders_->GetImplementations(); }
    CodecSupport QueryCodecSupport(const webrtc::SdpVideoFormat& format,
                                   absl::optional<std::string> scalabilityMode) const override {
        return encoders_->QueryCodecSupport(format, std::move(scalabilityMode));
    }
    std::unique_ptr<webrtc::VideoEncoder> CreateVideoEncoder(const webrtc::SdpVideoFormat& format) override {
        std::unique_ptr<webrtc::VideoEncoder> encoder = encoders_->CreateVideoEncoder(format);
        if (!encoder) return nullptr;
        return makeCoreBoundVideoEncoder(std::move(encoder), usableCores,
                                         [] { return std::chrono::steady_clock::now(); });
    }
    std::unique_ptr<EncoderSelectorInterface> GetEncoderSelector() const override {
        return encoders_->GetEncoderSelector();
    }

private:
    std::unique_ptr<webrtc::VideoEncoderFactory> encoders_;
};

}  // namespace

int usableCores() {
    cpu_set_t cores;
    CPU_ZERO(&cores);
    if (sched_getaffinity(0, sizeof cores, &cores) != 0) return 1;
    return std::max(1, CPU_COUNT(&cores));
}

int encoderCores(int usable) { return std::max(1, usable - 1); }

std::unique_ptr<webrtc::TaskQueueFactory> makeNormalPriorityTaskQueueFactory(const webrtc::FieldTrialsView* trials) {
    return std::make_unique<NormalPriorityTaskQueueFactory>(webrtc::CreateDefaultTaskQueueFactory(trials));
}

std::unique_ptr<webrtc::VideoEncoder> makeCoreBoundVideoEncoder(
    std::unique_ptr<webrtc::VideoEncoder> encoder, std::function<int()> usable,
    std::function<std::chrono::steady_clock::time_point()> now) {
    return std::make_unique<CoreBoundVideoEncoder>(std::move(encoder), std::move(usable), std::move(now));
}

std::unique_ptr<webrtc::VideoEncoderFactory> makeCoreBoundVideoEncoderFactory() {
    return std::make_unique<CoreBoundVideoEncoderFactory>();
}

}  // namespace nurv::host

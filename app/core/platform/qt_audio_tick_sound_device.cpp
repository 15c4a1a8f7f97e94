/*
 * Plays ticks through a Qt audio sink that pulls from a TickBufferQueue, with QSoundEffect as the
 * file fallback. open builds queue and sink together; queueBuffer then feeds the queue, and
 * releaseBuffer asks it whether the sink has read a buffer to its end. Before a successful open,
 * queueBuffer returns nothing and releaseBuffer returns true.
 */
#include "core/platform/qt_audio_tick_sound_device.h"

#include "core/base/text.h"

#include <QAudioDevice>
#include <QAudioFormat>
#include <QAudioSink>
#include <QMediaDevices>
#include <QSoundEffect>
#include <QUrl>

namespace nurv {

namespace {

std::optional<QAudioFormat::SampleFormat> sampleFormatOf(std::uint32_t bitsPerSample) {
    switch (bitsPerSample) {
        case 8:
            return QAudioFormat::UInt8;
        case 16:
            return QAudioFormat::Int16;
        case 32:
            return QAudioFormat::Int32;
        default:
            return std::nullopt;
    }
}

}  // namespace

QtAudioTickSoundDevice::QtAudioTickSoundDevice() = default;

QtAudioTickSoundDevice::~QtAudioTickSoundDevice() {
    // The sink reads through a plain pointer to the queue, so it is stopped while the queue still
    // exists.
    if (sink_) sink_->stop();
}

bool QtAudioTickSoundDevice::open(const PcmWave& wave) {
    const auto sampleFormat = sampleFormatOf(wave.bitsPerSample);
    // Depths without a Qt format here, such as 24 bits, are turned down before a device is looked
    // up.
    if (!sampleFormat || wave.sampleRate == 0 || wave.channels == 0) return false;
    QAudioFormat format;
    format.setSampleRate(static_cast<int>(wave.sampleRate));
    format.setChannelCount(static_cast<int>(wave.channels));
    format.setSampleFormat(*sampleFormat);

    const QAudioDevice output = QMediaDevices::defaultAudioOutput();
    if (output.isNull() || !output.isFormatSupported(format)) return false;

    queue_ = std::make_unique<TickBufferQueue>();
    queue_->open(QIODevice::ReadOnly | QIODevice::Unbuffered);  // read = handed to the sink
    sink_ = std::make_unique<QAudioSink>(output, format);
    sink_->start(queue_.get());
    if (sink_->error() != QAudio::NoError) {
        // The sink goes before the queue it reads from. With both gone, queueBuffer refuses later
        // buffers.
        sink_.reset();
        queue_.reset();
        return false;
    }
    return true;
}

std::optional<TickBufferId> QtAudioTickSoundDevice::queueBuffer(const std::string& samples) {
    if (!sink_ || sink_->error() != QAudio::NoError) return std::nullopt;
    return queue_->enqueue(samples);
}

bool QtAudioTickSoundDevice::releaseBuffer(TickBufferId id) { return !queue_ || queue_->release(id); }

bool QtAudioTickSoundDevice::playFile(const std::filesystem::path& file) {
    if (!effect_) effect_ = std::make_unique<QSoundEffect>();
    effect_->setSource(QUrl::fromLocalFile(toQString(file.string())));
    // Only an error already known at this point gives false.
    if (effect_->status() == QSoundEffect::Error) return false;
    effect_->play();
    return true;
}

std::shared_ptr<TickSoundDevice> systemTickSoundDevice() {
    // Made at the first call and shared by all later callers.
    static const std::shared_ptr<TickSoundDevice> device = std::make_shared<QtAudioTickSoundDevice>();
    return device;
}

}  // namespace nurv

/*
 * Walks the chunks of a RIFF file held in memory and copies out its samples and format fields.
 * parsePcmWave gathers both in optionals, which tell a missing chunk from an empty one, and fills
 * the PcmWave only after the walk. readLittle checks no bounds, so its callers must.
 */
#include "core/files/pcm_wave.h"

#include "core/base/errors.h"

#include <optional>

namespace nurv {

namespace {

std::uint32_t readLittle(std::string_view bytes, std::size_t at, int width) {
    std::uint32_t value = 0;
    // Starts at the highest byte: 44 AC gives 0xAC, then 0xAC44 = 44100.
    for (int i = width - 1; i >= 0; --i) value = (value << 8) | static_cast<unsigned char>(bytes[at + i]);
    return value;
}

struct Format {
    std::uint32_t channels, sampleRate, byteRate, blockAlign, bitsPerSample;
};

}  // namespace

std::uint64_t PcmWave::durationMicros() const {
    if (byteRate < 1) return 0;
    // Widened to 64 bits before multiplying; 88,200 bytes at 176,400 per second give 500,000.
    return static_cast<std::uint64_t>(samples.size()) * 1000000u / byteRate;
}

PcmWave parsePcmWave(std::string_view bytes) {
    if (bytes.size() < 44 || bytes.substr(0, 4) != "RIFF" || bytes.substr(8, 4) != "WAVE") {
        throw FormatError("Unsupported tick wave file");
    }
    std::optional<Format> format;
    std::optional<std::string> samples;
    std::size_t at = 12;
    // `at` never passes the end, so this unsigned subtraction cannot wrap.
    while (bytes.size() - at >= 8) {
        const std::string_view id = bytes.substr(at, 4);
        const std::uint64_t size = readLittle(bytes, at + 4, 4);
        const std::size_t dataStart = at + 8;
        // A chunk claiming more bytes than remain ends the walk, and chunks already read still
        // count.
        if (dataStart + size > bytes.size()) break;
        const std::string_view data = bytes.substr(dataStart, static_cast<std::size_t>(size));
        if (id == "fmt ") {
            if (data.size() < 2) throw FormatError("Incomplete tick wave file");
            if (readLittle(data, 0, 2) != 1) throw FormatError("Only PCM tick waves are supported");
            if (data.size() < 16) throw FormatError("Incomplete tick wave file");
            format = Format{readLittle(data, 2, 2), readLittle(data, 4, 4), readLittle(data, 8, 4),
                            readLittle(data, 12, 2), readLittle(data, 14, 2)};
        } else if (id == "data") {
            samples = std::string(data);
        }
        // A chunk of 5 bytes at 12 has data from 20 to 25, so the next starts at 26.
        at = dataStart + static_cast<std::size_t>(size) + (size % 2);
        if (at > bytes.size()) break;
    }
    if (!format || !samples) throw FormatError("Incomplete tick wave file");
    PcmWave wave;
    wave.samples = std::move(*samples);
    wave.channels = format->channels;
    wave.sampleRate = format->sampleRate;
    wave.byteRate = format->byteRate;
    wave.blockAlign = format->blockAlign;
    wave.bitsPerSample = format->bitsPerSample;
    return wave;
}

}  // namespace nurv

#pragma once
// The PCM samples and format of a RIFF/WAVE file, as the tick player needs
// them for the sound device.

#include <cstdint>
#include <string>
#include <string_view>

namespace nurv {

struct PcmWave {
    std::string samples;
    std::uint32_t sampleRate = 0;
    std::uint32_t channels = 0;
    std::uint32_t bitsPerSample = 0;
    std::uint32_t blockAlign = 0;
    std::uint32_t byteRate = 0;

    // samples × 1,000,000 / byte rate in microseconds; 0 without a byte rate.
    std::uint64_t durationMicros() const;
};

// Reads the "fmt " and "data" chunks (later ones replace earlier ones, odd
// sizes are padded). Raises FormatError "Unsupported tick wave file" for no
// RIFF/WAVE file, "Only PCM tick waves are supported" for another format
// tag and "Incomplete tick wave file" when the samples or a format value
// are missing.
PcmWave parsePcmWave(std::string_view bytes);

}  // namespace nurv

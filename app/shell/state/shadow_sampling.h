#pragma once
// Whether a protected action is sampled for the shadow evaluation of the
// signed rules: a stable hash of its context against the sample percentage,
// so that the same context is always sampled or always not.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace nurv {

// The signed shadow settings as the shell holds them until signed common
// settings replace them.
struct ShadowSampleSettings {
    bool present = false;
    bool enabled = true;
    int samplePercent = 100;
};

// What a protected action is evaluated for.
struct ShadowActionContext {
    std::string action;
    std::string role;
    std::string status;
    std::optional<std::string> pointId;
};

// h = 17, then h = (h * 31 + c) mod 2^31 for every UTF-16 code unit c.
std::int64_t shadowContextHash(std::string_view text);

// Not sampled when the settings are absent, off or at 0 % or less; always at
// 100 % or more; otherwise by the hash of "action|role|status|point" mod 100.
bool isShadowActionSampled(const ShadowSampleSettings& settings, const ShadowActionContext& context);

}  // namespace nurv

#include "shell/state/shadow_sampling.h"

#include "core/base/text.h"

#include <QChar>
#include <QString>

namespace nurv {

std::int64_t shadowContextHash(std::string_view text) {
    std::int64_t h = 17;
    for (const QChar unit : toQString(text)) h = (h * 31 + unit.unicode()) & 0x7FFFFFFF;
    return h;
}

bool isShadowActionSampled(const ShadowSampleSettings& settings, const ShadowActionContext& context) {
    if (!settings.present || !settings.enabled || settings.samplePercent <= 0) return false;
    if (settings.samplePercent >= 100) return true;
    const std::string key =
        context.action + "|" + context.role + "|" + context.status + "|" + context.pointId.value_or(std::string());
    return shadowContextHash(key) % 100 < settings.samplePercent;
}

}  // namespace nurv

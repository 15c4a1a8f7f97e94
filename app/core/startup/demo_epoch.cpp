#include "core/startup/demo_epoch.h"

#include "core/base/text.h"

namespace nurv {

bool isDemoEpoch(std::string_view text) {
    if (text.size() != 17 || text[8] != '-') return false;
    for (std::size_t i = 0; i < 8; ++i) {
        if (text[i] < '0' || text[i] > '9') return false;
    }
    for (std::size_t i = 9; i < 17; ++i) {
        const char c = text[i];
        if (!((c >= '0' && c <= '9') || (c >= 'a' && c <= 'f'))) return false;
    }
    return true;
}

DemoEpochState& DemoEpochState::process() {
    static DemoEpochState state;
    return state;
}

void watchDemoEpochHeader(const ResponseHeaders& headers, DemoEpochState& state) {
    std::optional<std::string> value;
    for (const auto& [name, text] : headers) {
        if (toLowerText(name) == kDemoEpochHeader) {
            value = trimText(text);
            break;
        }
    }
    if (!value || !isDemoEpoch(*value)) return;
    if (!state.currentDemoEpoch()) {
        state.setCurrentDemoEpoch(*value);
        return;
    }
    if (*value != *state.currentDemoEpoch()) state.raiseDemoEpochChanged();
}

}  // namespace nurv

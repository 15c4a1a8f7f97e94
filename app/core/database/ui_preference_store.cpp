#include "core/database/ui_preference_store.h"

#include "core/base/text.h"

#include <cmath>
#include <limits>

namespace nurv {

void UiPreferenceStore::loadUiPreferenceKeys(const std::vector<std::string>& keys) {
    for (const std::string& key : keys) {
        if (values_.count(key) != 0) continue;
        if (auto stored = readAppMetaValue(database_, rowKey(key))) values_.emplace(key, *stored);
    }
}

std::optional<std::string> UiPreferenceStore::value(const std::string& key) const {
    auto it = values_.find(key);
    if (it == values_.end()) return std::nullopt;
    return it->second;
}

void UiPreferenceStore::setUiPreferenceValue(const std::string& key, const std::string& value) {
    if (auto it = values_.find(key); it != values_.end() && it->second == value) return;
    values_[key] = value;
    writeAppMetaValue(database_, rowKey(key), values_[key]);
}

double parseUiScaleLabel(const std::optional<std::string>& label) {
    if (!label) return 1.0;
    std::string text;
    for (char c : *label) {
        if (c != '%') text += c;
    }
    text = trimText(text);
    if (text.empty()) return 1.0;
    bool ok = false;
    const double number = toQString(text).toDouble(&ok);
    if (!ok || !(number > 0)) return 1.0;
    return number / 100;
}

std::string nearestUiScaleLabel(double factor) {
    std::string best = "100%";
    double distance = std::numeric_limits<double>::infinity();
    for (const char* label : kUiScaleLabels) {
        const double candidate = std::abs(parseUiScaleLabel(std::string(label)) - factor);
        if (candidate < distance) {
            best = label;
            distance = candidate;
        }
    }
    return best;
}

}  // namespace nurv

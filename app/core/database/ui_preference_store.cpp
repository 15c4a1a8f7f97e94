/*
 * Serves interface preferences from a map in memory and writes changes through to app_meta.
 * General and per-user preferences share values_, where the user's id is part of the key, while
 * list filters sit in a separate map under bare names and so need filtersUser_ to say whose they
 * are. A user must be bound before the per-user methods do anything, and keys must be loaded
 * before their stored values can be read.
 */
#include "core/database/ui_preference_store.h"

#include "core/base/errors.h"
#include "core/base/text.h"

#include <cmath>
#include <limits>

namespace nurv {

void UiPreferenceStore::loadUiPreferenceKeys(const std::vector<std::string>& keys) {
    for (const std::string& key : keys) {
        if (values_.count(key) != 0) continue;
        // A key without a row is not remembered as absent, so the next load asks for it again.
        if (auto stored = readAppMetaValue(database_, rowKey(key))) values_.emplace(key, *stored);
    }
}

std::optional<std::string> UiPreferenceStore::value(const std::string& key) const {
    auto it = values_.find(key);
    if (it == values_.end()) return std::nullopt;
    return it->second;
}

void UiPreferenceStore::setUiPreferenceValue(const std::string& key, const std::string& value) {
    // Compares with memory only: a key that was never loaded is written even if its row already
    // holds this text.
    if (auto it = values_.find(key); it != values_.end() && it->second == value) return;
    values_[key] = value;
    writeAppMetaValue(database_, rowKey(key), values_[key]);
}

void UiPreferenceStore::bindPreferenceUser(const std::optional<std::string>& userId) {
    std::optional<std::string> next;
    if (userId) {
        std::string trimmed = trimText(*userId);
        // Text of spaces alone leaves next empty, the same as signing out.
        if (!trimmed.empty()) next = std::move(trimmed);
    }
    // Signing out binds nobody and keeps them: the same user signing in
    // again in this run finds them; another user never does.
    if (next && next != filtersUser_) {
        // Only the filters need clearing; entries in values_ cannot be mistaken for another
        // user's, as their keys differ.
        listFilters_.clear();
        filtersUser_ = next;
    }
    boundUser_ = std::move(next);
}

std::optional<std::string> UiPreferenceStore::userViewPreferenceKey(const std::string& name) const {
    // For user u1 and name columns the key is user.u1.columns, stored in row ui.user.u1.columns.
    if (!boundUser_) return std::nullopt;
    return "user." + *boundUser_ + "." + name;
}

std::optional<std::string> UiPreferenceStore::readUserViewPreference(const std::string& name) const {
    const auto key = userViewPreferenceKey(name);
    if (!key) return std::nullopt;
    return value(*key);
}

void UiPreferenceStore::loadUserViewPreferences(const std::vector<std::string>& names) {
    std::vector<std::string> keys;
    for (const std::string& name : names) {
        if (auto key = userViewPreferenceKey(name)) keys.push_back(std::move(*key));
    }
    loadUiPreferenceKeys(keys);
}

bool UiPreferenceStore::saveUserViewPreferences(const std::map<std::string, std::string>& values) {
    if (!boundUser_) throw StateError("No active preference account");
    // The copy fixes the account for all keys and for the comparison at the end, even if the
    // binding changes meanwhile.
    const std::string account = *boundUser_;
    std::vector<std::pair<std::string, std::string>> rows;
    for (const auto& [name, text] : values) rows.emplace_back("user." + account + "." + name, text);
    auto db = database_.open();
    db->transaction([&] {
        for (const auto& [key, text] : rows) {
            db->execute("INSERT OR REPLACE INTO app_meta (key, value) VALUES (?, ?)", {rowKey(key), text});
        }
    });
    // Runs only after the transaction returned, so an exception leaves memory as it was. The texts
    // can be moved because the rows are no longer needed.
    for (auto& [key, text] : rows) values_[key] = std::move(text);
    return boundUser_ && *boundUser_ == account;
}

std::optional<std::string> UiPreferenceStore::readListFilterValue(const std::string& name) const {
    if (!boundUser_ || boundUser_ != filtersUser_) return std::nullopt;
    auto it = listFilters_.find(name);
    if (it == listFilters_.end()) return std::nullopt;
    return it->second;
}

void UiPreferenceStore::persistListFilterValue(const std::string& name, const std::string& value) {
    if (!boundUser_) return;
    // No owner check is needed: binding a user has already made filtersUser_ the same user.
    listFilters_[name] = value;
}

// " 110 % " becomes 110 and gives 1.1, while "0%", "-5" and "abc" give 1.0.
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
    // Written as a negation so that NaN, which fails every comparison, is rejected too.
    if (!ok || !(number > 0)) return 1.0;
    return number / 100;
}

std::string nearestUiScaleLabel(double factor) {
    std::string best = "100%";
    double distance = std::numeric_limits<double>::infinity();
    for (const char* label : kUiScaleLabels) {
        const double candidate = std::abs(parseUiScaleLabel(std::string(label)) - factor);
        // For 1.07 the distance to 100% is 0.07 and to 110% is 0.03, so "110%" wins. An infinite
        // factor never beats the infinite start and leaves "100%".
        if (candidate < distance) {
            best = label;
            distance = candidate;
        }
    }
    return best;
}

}  // namespace nurv

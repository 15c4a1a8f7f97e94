#pragma once
// Interface preferences kept in memory and persisted as rows "ui.<key>" of
// the settings table. Reads are lookups in memory; a component first loads
// the keys it needs. A write updates memory at once and then the row, so the
// last value written is the one stored. Per-user preferences are the keys
// "user.<bound user>.<name>"; list filters of the bound user live in memory
// only and are forgotten when another user is bound (a sign-out between two
// sign-ins of the same user keeps them).

#include "core/database/main_database.h"

#include <array>
#include <map>
#include <optional>
#include <string>
#include <vector>

namespace nurv {

inline constexpr std::array<const char*, 5> kUiScaleLabels = {"85%", "90%", "100%", "110%", "125%"};

class UiPreferenceStore {
public:
    explicit UiPreferenceStore(MainDatabase& database) : database_(database) {}

    // Reads every key that is not in memory yet; keys already in memory
    // (loaded or written in this run) are not read again. A database error
    // ends the load; values read before it stay.
    void loadUiPreferenceKeys(const std::vector<std::string>& keys);

    // The value in memory, or nothing. Never reads the database.
    std::optional<std::string> value(const std::string& key) const;

    // Stores the value in memory and persists it. Writing the value that is
    // already in memory does nothing. A failed write throws; the value stays
    // in memory and the next write of the key persists the then-current one.
    void setUiPreferenceValue(const std::string& key, const std::string& value);

    static std::string rowKey(const std::string& key) { return "ui." + key; }

    // --- per-user side ---

    // Binds the preference user: the text trimmed, empty meaning nobody.
    // Binding a different user forgets the in-memory per-user values.
    void bindPreferenceUser(const std::optional<std::string>& userId);
    // The same binding under the name the sign-in uses.
    void setUiPreferenceUser(const std::optional<std::string>& userId) { bindPreferenceUser(userId); }
    const std::optional<std::string>& boundUser() const { return boundUser_; }

    // "user." + bound user + "." + name, or none while nobody is bound.
    std::optional<std::string> userViewPreferenceKey(const std::string& name) const;
    // The value in memory under the per-user key, or none. No side effect.
    std::optional<std::string> readUserViewPreference(const std::string& name) const;
    // Loads the per-user keys of the names (nothing while nobody is bound).
    void loadUserViewPreferences(const std::vector<std::string>& names);
    // Writes every pair under its per-user key in one transaction, then keeps
    // them in memory. Throws the state error "No active preference account"
    // while nobody is bound; a failed write changes nothing in memory.
    // True when the same user is still bound after the write.
    bool saveUserViewPreferences(const std::map<std::string, std::string>& values);

    // In-memory values of the bound user (list filters, date ranges); never
    // written to the settings table. None / ignored while nobody is bound.
    std::optional<std::string> readListFilterValue(const std::string& name) const;
    void persistListFilterValue(const std::string& name, const std::string& value);

private:
    MainDatabase& database_;
    std::map<std::string, std::string> values_;
    std::optional<std::string> boundUser_;
    std::map<std::string, std::string> listFilters_;
    std::optional<std::string> filtersUser_;  // the user the list filters are of
};

// The factor of a scale label: "%" removed, trimmed, read as a number and a
// positive number divided by 100; anything else gives 1.0.
double parseUiScaleLabel(const std::optional<std::string>& label);
// The label whose factor is nearest to `factor` (ties go to the first label;
// a factor that is not a number gives "100%").
std::string nearestUiScaleLabel(double factor);

}  // namespace nurv

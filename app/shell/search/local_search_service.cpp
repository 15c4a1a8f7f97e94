/*
 * Finds local hits for a typed text and keeps a per-user tally of searched texts. Searching,
 * recording and listing share one form of the text, made by cleanSearchQuery, so spacing never
 * splits a tally. The tally lives as one JSON object in a user view preference: recording reads it
 * whole, changes one entry and writes it back, while listing sorts a copy and writes nothing. Both
 * load the preference before reading it.
 */
#include "shell/search/local_search_service.h"

#include "core/base/text.h"
#include "core/json/lenient_values.h"
#include "shell/search/local_search_queries.h"
#include "ui/user_view_preference.h"

#include <algorithm>
#include <charconv>

namespace nurv {
namespace {

// Reads a member through its text form, so a number and a string holding one are treated alike.
// The whole trimmed text must be used up: " 7 " gives 7, while "12.5" stops at the point and gives
// 0. A missing member or a value beyond 64 bits also gives 0.
std::int64_t wholeNumberOf(const Json& object, const char* key) {
    const Json* value = findMember(object, key);
    if (value == nullptr) return 0;
    const std::string textForm = trimText(jsonTextForm(*value));
    std::int64_t number = 0;
    const char* end = textForm.data() + textForm.size();
    const auto [stop, error] = std::from_chars(textForm.data(), end, number);
    return error == std::errc() && stop == end ? number : 0;
}

}  // namespace

std::string cleanSearchQuery(const std::string& query) { return joinTexts(splitAtWhiteSpace(query), " "); }

std::vector<std::pair<std::string, SearchFrequencyEntry>> readSearchFrequencies(const std::string& text) {
    std::vector<std::pair<std::string, SearchFrequencyEntry>> entries;
    const std::optional<Json> decoded = tryParseJson(text);
    if (!decoded || !decoded->is_object()) return entries;
    for (const auto& [key, value] : decoded->items()) {
        if (!value.is_object()) continue;
        entries.emplace_back(key,
                             SearchFrequencyEntry{wholeNumberOf(value, "count"), wholeNumberOf(value, "last_used")});
    }
    return entries;
}

// A strict ordering, as std::stable_sort needs: count 3 used at 100 comes before count 2 used at
// 900, and between equal counts the later time wins. Entries equal in both keep their stored
// order.
bool compareSearchFrequencies(const std::pair<std::string, SearchFrequencyEntry>& a,
                              const std::pair<std::string, SearchFrequencyEntry>& b) {
    if (a.second.count != b.second.count) return a.second.count > b.second.count;
    return a.second.lastUsed > b.second.lastUsed;
}

LocalSearchService::LocalSearchService(std::unique_ptr<MainDatabase> database, UiPreferenceStore& preferences,
                                       Clock& clock)
    : database_(std::move(database)), preferences_(preferences), clock_(clock) {}

QCoro::Task<std::vector<LocalSearchHit>> LocalSearchService::searchLocalCaches(std::string query) {
    const std::string cleaned = cleanSearchQuery(query);
    // Checked before the database is opened, so a short query costs no connection. The length is
    // in code points, so two Cyrillic letters are enough although they take four bytes.
    if (codePointCount(cleaned) < 2) co_return std::vector<LocalSearchHit>();
    const std::shared_ptr<SqliteDatabase> db = database_->open();
    std::vector<LocalSearchHit> hits;
    // The order of this list is the order of the hits. Each search gets the same rows_, which lets
    // prepared rows outlast a single call.
    for (const LocalSearch search : {&searchClientsLocally, &searchInventoryLocally, &searchPartsLocally,
                                     &searchServicesLocally, &searchRepairsLocally}) {
        std::vector<LocalSearchHit> found = search(db, rows_, cleaned);
        hits.insert(hits.end(), std::make_move_iterator(found.begin()), std::make_move_iterator(found.end()));
    }
    co_return hits;
}

QCoro::Task<void> LocalSearchService::recordSearchFrequency(std::string query) {
    const std::string cleaned = cleanSearchQuery(query);
    if (codePointCount(cleaned) < 2) co_return;
    preferences_.loadUserViewPreferences({kSearchFrequencyPreference});
    auto entries = readSearchFrequencies(preferences_.readUserViewPreference(kSearchFrequencyPreference).value_or(""));
    const std::int64_t now = clock_.now().millisSinceEpoch();
    // The match is exact on the cleaned text, so two spellings that differ in case are counted
    // apart.
    const auto found =
        std::find_if(entries.begin(), entries.end(), [&](const auto& entry) { return entry.first == cleaned; });
    if (found != entries.end()) {
        found->second = {found->second.count + 1, now};
    } else {
        entries.emplace_back(cleaned, SearchFrequencyEntry{1, now});
    }
    // Sorting happens only on overflow. With 31 entries the last in rank goes: the lowest count
    // and, among equals, the one used longest ago.
    if (entries.size() > kSearchFrequencyLimit) {
        std::stable_sort(entries.begin(), entries.end(), compareSearchFrequencies);
        entries.resize(kSearchFrequencyLimit);
    }
    Json stored = Json::object();
    for (const auto& [text, entry] : entries) stored[text] = {{"count", entry.count}, {"last_used", entry.lastUsed}};
    saveUserViewPreference(preferences_, kSearchFrequencyPreference, stored.dump());
}

QCoro::Task<std::vector<std::string>> LocalSearchService::frequentSearchTerms() {
    preferences_.loadUserViewPreferences({kSearchFrequencyPreference});
    auto entries = readSearchFrequencies(preferences_.readUserViewPreference(kSearchFrequencyPreference).value_or(""));
    std::stable_sort(entries.begin(), entries.end(), compareSearchFrequencies);
    std::vector<std::string> queries;
    for (const auto& [text, entry] : entries) {
        if (queries.size() == kFrequentQueryCount) break;
        queries.push_back(text);
    }
    co_return queries;
}

}  // namespace nurv

/*
 * Builds the list of answers on offer and turns a choice into text. Loading tries the catalog
 * reader first and falls back to the local list, which passes through one normalisation, so it is
 * never empty and has the custom entry. Catalog titles are passed on as the reader gave them; only
 * the fromCatalog flag is set here, and the editing check depends on it.
 */
#include "clients/referral/referral_sources.h"

#include "core/base/json.h"
#include "core/base/text.h"

#include <algorithm>
#include <exception>

namespace nurv {

std::vector<std::string> defaultReferralSources() {
    return {"2ГИС", "Яндекс", "Интернет", "ВК", "Сарафан", "Проходили мимо", kReferralCustomEntry};
}

std::vector<std::string> normalizeReferralSourceOptions(const std::vector<std::string>& options) {
    std::vector<std::string> titles;
    for (const std::string& option : options) {
        std::string text = trimText(option);
        // Repeats are found after trimming and by exact case: " ВК", "ВК" and "вк" leave "ВК" and
        // "вк". The first occurrence keeps its place.
        if (text.empty() || std::find(titles.begin(), titles.end(), text) != titles.end()) continue;
        titles.push_back(std::move(text));
    }
    if (titles.empty()) titles = defaultReferralSources();
    if (std::find(titles.begin(), titles.end(), kReferralCustomEntry) == titles.end())
        titles.emplace_back(kReferralCustomEntry);
    return titles;
}

ReferralSourceOptions localReferralSourceOptions(const std::optional<std::string>& preferenceJson) {
    std::vector<std::string> items;
    if (preferenceJson && !trimText(*preferenceJson).empty()) {
        try {
            const Json list = Json::parse(*preferenceJson);
            // An item that is not a string is kept as its JSON text, so 5 becomes "5". Valid JSON
            // that is not an array adds nothing and leads to the built-in list.
            if (list.is_array())
                for (const Json& item : list) items.push_back(item.is_string() ? item.get<std::string>() : item.dump());
        } catch (const std::exception&) {
            items.clear();
        }
    }
    return ReferralSourceOptions{normalizeReferralSourceOptions(items), std::string(kReferralCustomEntry), false};
}

// Both parameters are taken by value because the coroutine may be suspended at the reader while
// the caller's objects go away.
QCoro::Task<ReferralSourceOptions> loadReferralSourceOptions(ReferralSourceCatalogHooks hooks,
                                                             std::optional<std::string> preferenceJson) {
    if (hooks.readCatalog) {
        std::optional<ReferralSourceOptions> catalog;
        try {
            catalog = co_await hooks.readCatalog();
        } catch (const std::exception&) {
            catalog.reset();
        }
        // A failed read, no answer and a catalog without titles all end in the local list.
        if (catalog && !catalog->titles.empty()) {
            catalog->fromCatalog = true;
            co_return std::move(*catalog);
        }
    }
    co_return localReferralSourceOptions(preferenceJson);
}

bool referralSourceListEditable(const ReferralSourceOptions& options, const ReferralSourceCatalogHooks& hooks) {
    return options.fromCatalog && hooks.editCatalog && hooks.isAdministrator && hooks.isAdministrator();
}

std::string chosenReferralSource(const ReferralSourceOptions& options, const std::optional<std::string>& selected,
                                 const std::string& customText) {
    if (!selected) return {};
    // The chosen title is compared exactly as it stands in the options; a blank custom text gives
    // an empty answer.
    if (options.customTitle && *selected == *options.customTitle) return trimText(customText);
    return trimText(*selected);
}

std::optional<std::string> referralChoiceAfterEdit(const ReferralSourceOptions& options,
                                                   const std::optional<std::string>& selected) {
    if (!selected) return std::nullopt;
    if (std::find(options.titles.begin(), options.titles.end(), *selected) == options.titles.end()) return std::nullopt;
    return selected;
}

}  // namespace nurv

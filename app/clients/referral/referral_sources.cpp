#include "clients/referral/referral_sources.h"

#include "core/base/json.h"
#include "core/base/text.h"

#include <algorithm>
#include <exception>

namespace nurv {

std::vector<std::string> defaultReferralSources() {
    return {"2ГИС", "Яндекс", "Интернет", "ВК", "Сарафан", "Проходили мимо", kReferralCustomEntry};
}

ReferralSourceOptions localReferralSourceOptions(const std::optional<std::string>& preferenceJson) {
    std::vector<std::string> titles;
    if (preferenceJson && !trimText(*preferenceJson).empty()) {
        try {
            const Json list = Json::parse(*preferenceJson);
            if (list.is_array()) {
                for (const Json& item : list) {
                    const std::string text = trimText(item.is_string() ? item.get<std::string>() : item.dump());
                    if (text.empty() || std::find(titles.begin(), titles.end(), text) != titles.end()) continue;
                    titles.push_back(text);
                }
            }
        } catch (const std::exception&) {
            titles.clear();
        }
    }
    if (titles.empty()) titles = defaultReferralSources();
    if (std::find(titles.begin(), titles.end(), kReferralCustomEntry) == titles.end())
        titles.emplace_back(kReferralCustomEntry);
    return ReferralSourceOptions{std::move(titles), std::string(kReferralCustomEntry), false};
}

QCoro::Task<ReferralSourceOptions> loadReferralSourceOptions(ReferralSourceCatalogHooks hooks,
                                                             std::optional<std::string> preferenceJson) {
    if (hooks.readCatalog) {
        std::optional<ReferralSourceOptions> catalog;
        try {
            catalog = co_await hooks.readCatalog();
        } catch (const std::exception&) {
            catalog.reset();
        }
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

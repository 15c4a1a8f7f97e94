#include "shell/lists/list_filter_preferences.h"

#include "core/base/text.h"

namespace nurv::list_filters {

const std::vector<std::string>& clientsNames() {
    static const std::vector<std::string> names = {kClientsSearch, kClientsSortKey, kClientsSortAsc};
    return names;
}
const std::vector<std::string>& partsNames() {
    static const std::vector<std::string> names = {kPartsSearch, kPartsCategory, kPartsHideZero, kPartsSortKey,
                                                   kPartsSortAsc};
    return names;
}
const std::vector<std::string>& shopNames() {
    static const std::vector<std::string> names = {kShopSearch, kShopSection, kShopCategory};
    return names;
}
const std::vector<std::string>& servicesNames() {
    static const std::vector<std::string> names = {kServicesSearch, kServicesCategory, kServicesSortKey,
                                                   kServicesSortAsc};
    return names;
}
const std::vector<std::string>& inventoryNames() {
    static const std::vector<std::string> names = {kInventorySearch, kInventoryStatus, kInventoryCategory};
    return names;
}
const std::vector<std::string>& employeesNames() {
    static const std::vector<std::string> names = {kEmployeesSearch, kEmployeesPoint};
    return names;
}
const std::vector<std::string>& usersNames() {
    static const std::vector<std::string> names = {kUsersSearch, kUsersRole};
    return names;
}
const std::vector<std::string>& repairNames() {
    static const std::vector<std::string> names = {kRepairSearch, kRepairStatus, kRepairEmployee, kRepairSortKey,
                                                   kRepairSortAsc};
    return names;
}

const std::vector<ShopSection>& shopSections() {
    static const std::vector<ShopSection> sections = {ShopSection::all, ShopSection::newBikes, ShopSection::oldBikes,
                                                      ShopSection::parts, ShopSection::accessories};
    return sections;
}

std::string shopSectionName(ShopSection section) {
    switch (section) {
        case ShopSection::all:
            return "all";
        case ShopSection::newBikes:
            return "newBikes";
        case ShopSection::oldBikes:
            return "oldBikes";
        case ShopSection::parts:
            return "parts";
        case ShopSection::accessories:
            return "accessories";
    }
    return "all";
}

ShopSection restoredShopSection(const std::optional<std::string>& stored) {
    if (!stored) return ShopSection::all;
    for (ShopSection section : shopSections()) {
        if (shopSectionName(section) == *stored) return section;
    }
    return ShopSection::all;
}

std::string shopDisplaySection(bool isNewBike, bool isAccessory) {
    if (isNewBike) return "Новые велосипеды";
    if (isAccessory) return "Аксессуары";
    return "Запчасти";
}

std::optional<std::string> StoredListFilters::stored(const std::string& name) const {
    const auto found = values_.find(name);
    if (found == values_.end()) return std::nullopt;
    return found->second;
}

std::string StoredListFilters::text(const std::string& name, const std::string& fallback) const {
    return stored(name).value_or(fallback);
}

bool StoredListFilters::ascending(const std::string& name) const { return stored(name) != "false"; }

bool StoredListFilters::flagSet(const std::string& name) const { return stored(name) == "true"; }

std::string StoredListFilters::repairSortKey() const {
    const std::string key = normalizedKey(text(kRepairSortKey));
    if (key == "due") return "accepted";
    if (key == "payment_status") return "payment";
    return key;
}

std::string StoredListFilters::statusFilter(const std::string& name, const std::string& screenStatus) const {
    if (!screenStatus.empty()) return screenStatus;
    return text(name, screenStatus);
}

QCoro::Task<bool> restoreListFilters(UiPreferenceStore& store, std::vector<std::string> names,
                                     std::function<bool()> stillShown,
                                     std::function<void(const StoredListFilters&)> apply) {
    std::map<std::string, std::string> values;
    try {
        store.loadUserViewPreferences(names);
        for (const std::string& name : names) {
            if (std::optional<std::string> value = store.readUserViewPreference(name)) values.emplace(name, *value);
        }
    } catch (const std::exception&) {
        co_return false;
    }
    if (!stillShown()) co_return false;
    apply(StoredListFilters(std::move(values)));
    co_return true;
}

}  // namespace nurv::list_filters

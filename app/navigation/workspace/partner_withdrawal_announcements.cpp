/*
 * Keeps the alerts of the last fetch in memory and reads and writes the announced ids as JSON text
 * through the settings functions it was given.
 */
#include "navigation/workspace/partner_withdrawal_announcements.h"

namespace nurv {

std::string partnerWithdrawalAnnouncedKey(const std::string& serverBaseUrl, const std::string& serverUserId) {
    return "partner.withdrawal.announced." + serverBaseUrl + "." + serverUserId;
}

PartnerWithdrawalAnnouncementStore::PartnerWithdrawalAnnouncementStore(Fetch fetch, ReadSetting read,
                                                                       WriteSetting write)
    : fetch_(std::move(fetch)), read_(std::move(read)), write_(std::move(write)) {}

QCoro::Task<void> PartnerWithdrawalAnnouncementStore::refresh(std::function<void(const std::vector<Json>&)> store) {
    std::vector<Json> alerts = co_await fetch_();
    // The kept alerts are replaced only once the fetch has succeeded; if it throws, the earlier
    // ones stay and the callback does not run.
    lastAlerts_ = std::move(alerts);
    if (store) store(lastAlerts_);
}

std::set<std::string> PartnerWithdrawalAnnouncementStore::announcedIds(const std::string& key) const {
    std::set<std::string> ids;
    const std::optional<std::string> text = read_ ? read_(key) : std::nullopt;
    if (!text) return ids;
    // With exceptions off, broken JSON yields a discarded value, which fails the array test below.
    const Json value = Json::parse(*text, nullptr, false);
    if (!value.is_array()) return ids;
    for (const Json& item : value) {
        // One item of another type voids the whole list: ["a", 1] reads as no ids, not as "a".
        if (!item.is_string()) return {};
        ids.insert(item.get<std::string>());
    }
    return ids;
}

void PartnerWithdrawalAnnouncementStore::storeAnnouncedIds(const std::string& key,
                                                           const std::set<std::string>& ids) const {
    Json list = Json::array();
    for (const std::string& id : ids) list.push_back(id);  // a set is already ascending
    if (write_) write_(key, list.dump());
}

}  // namespace nurv

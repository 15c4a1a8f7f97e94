#pragma once
// Which pending partner withdrawal requests this user was already told
// about: the ids sit under one settings key per server and user, and the
// alerts of the last fetch are kept for the shell.

#include "core/base/json.h"

#include <QCoroTask>

#include <functional>
#include <optional>
#include <set>
#include <string>
#include <vector>

namespace nurv {

// "partner.withdrawal.announced." + server base address + "." + the user's
// server id ("" without one).
std::string partnerWithdrawalAnnouncedKey(const std::string& serverBaseUrl, const std::string& serverUserId);

class PartnerWithdrawalAnnouncementStore {
public:
    using Fetch = std::function<QCoro::Task<std::vector<Json>>()>;
    using ReadSetting = std::function<std::optional<std::string>(const std::string& key)>;
    using WriteSetting = std::function<void(const std::string& key, const std::string& value)>;

    PartnerWithdrawalAnnouncementStore(Fetch fetch, ReadSetting read, WriteSetting write);

    // Fetches the pending alerts and keeps them; `store` runs with them
    // (the shell stores them in its state inside one rebuild).
    QCoro::Task<void> refresh(std::function<void(const std::vector<Json>&)> store);
    const std::vector<Json>& lastAlerts() const { return lastAlerts_; }

    // The announced ids under the key; a value that is not a list of texts
    // reads as none announced.
    std::set<std::string> announcedIds(const std::string& key) const;
    // Written as a JSON list sorted ascending.
    void storeAnnouncedIds(const std::string& key, const std::set<std::string>& ids) const;

private:
    Fetch fetch_;
    ReadSetting read_;
    WriteSetting write_;
    std::vector<Json> lastAlerts_;
};

}  // namespace nurv

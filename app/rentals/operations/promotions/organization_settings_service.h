#pragma once
// The organisation's promotion settings as one service of the shell: the
// switch and the settings revision, read from the stored copy at start (also
// offline) and refreshed from the server. Screens that offer promo codes read
// it, and listeners are told of every change until the service is disposed.

#include "core/base/json.h"

#include <QCoroTask>

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace nurv {

class MainDatabase;

class OrganizationSettingsService {
public:
    // The settings request: method and path under the promotions prefix
    // ("/settings"), answering the server's JSON map.
    using SettingsRequest = std::function<QCoro::Task<Json>(std::string method, std::string path)>;

    OrganizationSettingsService(MainDatabase& database, SettingsRequest request);
    OrganizationSettingsService(const OrganizationSettingsService&) = delete;
    OrganizationSettingsService& operator=(const OrganizationSettingsService&) = delete;

    bool promotionsEnabled() const { return enabled_; }
    std::int64_t settingsRevision() const { return revision_; }

    // GET /settings, then applyOrganizationSettingsDocument; a failed request
    // reaches the caller and changes nothing.
    QCoro::Task<void> loadServerOrganizationSettings();
    // The stored row at start: switch and revision, then listeners are told.
    // A row that does not read switches promotions off without telling.
    void loadStoredOrganizationSettings();
    // Another contract: "Сервер не поддерживает текущие промокоды.", nothing
    // changed. Else the answer is stored as received and the switch taken;
    // a revision that is not a number fails after that (FormatError).
    void applyOrganizationSettingsDocument(const Json& answer);

    void addListener(std::function<void()> listener) { listeners_.push_back(std::move(listener)); }
    void dispose() { disposed_ = true; }
    bool disposed() const { return disposed_; }

private:
    void notifySettingsListeners();

    MainDatabase& database_;
    SettingsRequest request_;
    bool enabled_ = false;
    std::int64_t revision_ = 0;
    bool disposed_ = false;
    std::vector<std::function<void()>> listeners_;
};

}  // namespace nurv

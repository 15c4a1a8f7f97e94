#include "shell/state/shell_catalog_engine.h"

#include "core/base/text.h"
#include "core/crypto/settings_signing_keyring.h"
#include "navigation/catalog/catalog_engine_requests.h"
#include "navigation/catalog/fetch_with_cached_fallback.h"
#include "shell/state/app_shell_services.h"
#include "shell/state/app_shell_state.h"

#include <memory>

namespace nurv {
namespace {

QCoro::Task<Json> sendKindRequest(CatalogEngineTransport transport, std::string kind, std::string action,
                                  std::string method, std::optional<Json> body) {
    co_return co_await requestCatalogEngine(transport, std::move(method), std::move(kind), std::move(action),
                                            std::move(body));
}

}  // namespace

ShellCatalogEngine::ShellCatalogEngine(AppShellState& shell, AppShellServices& services)
    : shell_(shell), services_(services) {
    loadKeyring = [] { return loadSettingsSigningKeyring(); };
}

CatalogEngineClientPtr ShellCatalogEngine::catalogEngineClientForCurrentServer() {
    const std::string userId = shell_.currentUserIdOrEmpty();
    if (shell_.backend != BackendKind::next || userId.empty()) return nullptr;
    if (!services_.mainApi.isSet() || !services_.authSessions.isSet() || !services_.syncTransport.isSet())
        return nullptr;
    if (client_ && client_->userId == userId) return client_;
    std::optional<PinnedRuleKeyring> keyring = loadKeyring ? loadKeyring() : std::nullopt;
    if (!keyring) return nullptr;
    auto client = std::make_shared<CatalogEngineClient>();
    const CatalogEngineTransport transport{&services_.mainApi.get(), &services_.authSessions.get()};
    client->kindRequest = [transport](std::string kind, std::string action, std::string method,
                                      std::optional<Json> body) {
        return sendKindRequest(transport, std::move(kind), std::move(action), std::move(method), std::move(body));
    };
    client->keyring = std::move(*keyring);
    MainDatabase* database = &services_.syncTransport.get().database();
    client->readSetting = [database](const std::string& key) { return readAppMetaValue(*database, key); };
    client->writeSetting = [database](const std::string& key, const std::string& value) {
        writeAppMetaValue(*database, key, value);
    };
    client->userId = userId;
    client->clock = &shell_.clock();
    client_ = std::move(client);
    return client_;
}

QCoro::Task<std::optional<std::map<std::string, std::int64_t>>> ShellCatalogEngine::headRevisions() {
    // The client stands for the checks (next server, a user, a pinned keyring).
    if (!catalogEngineClientForCurrentServer()) co_return std::nullopt;
    const CatalogEngineTransport transport{&services_.mainApi.get(), &services_.authSessions.get()};
    co_return co_await currentCatalogRevisions(transport);
}

QCoro::Task<CatalogDelivery> ShellCatalogEngine::fetchWithCachedFallback(std::string kind) {
    CatalogEngineClientPtr client = catalogEngineClientForCurrentServer();
    std::optional<CatalogDelivery> delivery = co_await nurv::fetchWithCachedFallback(client, std::move(kind));
    if (!delivery) co_return CatalogDelivery{};
    co_return std::move(*delivery);
}

}  // namespace nurv

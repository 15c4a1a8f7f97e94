#pragma once
// The shell's catalogue engine: one client per signed-in user on the next
// backend (a new user makes a new client, whose cache keys carry that
// user's id), over the main API, the stored login session and the
// settings-signing keyring. It is the catalogue delivery source of the
// 45 s refresh.

#include "core/crypto/pinned_rule_keyring.h"
#include "navigation/catalog/catalog_engine_client.h"
#include "shell/state/catalog_delivery_refresh.h"

#include <functional>
#include <optional>
#include <string>

namespace nurv {

class AppShellServices;
class AppShellState;

class ShellCatalogEngine : public CatalogDeliverySource {
public:
    ShellCatalogEngine(AppShellState& shell, AppShellServices& services);

    // The pinned keyring (loadSettingsSigningKeyring); tests replace it.
    std::function<std::optional<PinnedRuleKeyring>()> loadKeyring;

    // None on another backend, without a signed-in user or without a
    // keyring (then nothing is remembered).
    CatalogEngineClientPtr catalogEngineClientForCurrentServer();

    QCoro::Task<std::optional<std::map<std::string, std::int64_t>>> headRevisions() override;
    // Nothing usable: a delivery with an empty document.
    QCoro::Task<CatalogDelivery> fetchWithCachedFallback(std::string kind) override;

private:
    AppShellState& shell_;
    AppShellServices& services_;
    CatalogEngineClientPtr client_;
};

}  // namespace nurv

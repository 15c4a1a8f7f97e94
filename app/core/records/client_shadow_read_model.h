#pragma once
// The read-only comparison of one client's club card, consent and blacklist
// state: the working view of the legacy client records beside the server's
// shadow projection of the newer event model, and the drift codes where the
// two differ. Only shown, never written anywhere.

#include <optional>
#include <string>
#include <vector>

namespace nurv {

struct ClientShadowView {
    std::optional<std::string> cardState;
    std::optional<std::string> consentState;
    std::optional<std::string> consentVersion;
    std::optional<std::string> confirmationMethod;
    std::optional<bool> blacklisted;
    bool operator==(const ClientShadowView&) const = default;
};

struct ClientShadowReadModel {
    std::string organizationId;
    std::string clientId;
    // The working view (legacy client records).
    ClientShadowView legacy;
    // None when the server has observed nothing for the client.
    std::optional<ClientShadowView> shadow;
    std::vector<std::string> driftCodes;
    bool operator==(const ClientShadowReadModel&) const = default;
};

}  // namespace nurv

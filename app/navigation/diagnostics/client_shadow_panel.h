#pragma once
// The read-only diagnostics panel of the client card: the club card, consent
// and blacklist state kept by the legacy client records beside what the
// newer command pipeline has observed for the same client, and whether they
// disagree. Nothing in it changes the working status.

#include <QWidget>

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
};

struct ClientShadowComparison {
    std::string organizationId;
    std::string clientId;
    ClientShadowView legacy;
    std::optional<ClientShadowView> shadow;
    std::vector<std::string> driftCodes;
};

QString shadowCardLabel(const std::optional<std::string>& cardState);
QString shadowConsentLabel(const std::optional<std::string>& consentState);
QString shadowBlacklistLabel(const std::optional<bool>& blacklisted);
// "версия 2, подтверждено на втором экране"; none without version and method.
std::optional<QString> shadowEvidenceLine(const ClientShadowView& view);

class ClientShadowPanel : public QWidget {
    Q_OBJECT
public:
    explicit ClientShadowPanel(const ClientShadowComparison& comparison, QWidget* parent = nullptr);

protected:
    void paintEvent(QPaintEvent* event) override;
};

}  // namespace nurv

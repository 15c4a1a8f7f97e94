#pragma once
// The read-only diagnostics panel of the client card: the club card, consent
// and blacklist state kept by the legacy client records beside what the
// newer command pipeline has observed for the same client, and whether they
// disagree. Nothing in it changes the working status.

#include "core/records/client_shadow_read_model.h"

#include <QWidget>

#include <optional>
#include <string>

namespace nurv {

QString shadowCardLabel(const std::optional<std::string>& cardState);
QString shadowConsentLabel(const std::optional<std::string>& consentState);
QString shadowBlacklistLabel(const std::optional<bool>& blacklisted);
// "версия 2, подтверждено на втором экране"; none without version and method.
std::optional<QString> shadowEvidenceLine(const ClientShadowView& view);

class ClientShadowDiagnosticsPanel : public QWidget {
    Q_OBJECT
public:
    explicit ClientShadowDiagnosticsPanel(const ClientShadowReadModel& comparison, QWidget* parent = nullptr);

protected:
    void paintEvent(QPaintEvent* event) override;
};

}  // namespace nurv

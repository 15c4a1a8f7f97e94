#pragma once
// The parts of the readiness card "Договор и реквизиты": its chips, notices
// and bike groups, and the equipment dialog behind its button.

#include "partners/client/partner_rentals_api_client.h"
#include "ui/dialogs/branded_dialog.h"

#include <QColor>
#include <QFrame>
#include <QString>
#include <QWidget>

#include <optional>
#include <string>
#include <vector>

namespace nurv {

// A pill with an icon and a bold text: done (check mark, success), else
// pending (clock, warning), else an error icon in the danger tone.
class ReadinessChip final : public QFrame {
    Q_OBJECT
public:
    ReadinessChip(bool done, bool pending, const QString& text, const QString& objectName);
};

enum class ReadinessTone { secondary, warning, muted, danger, normal };
QColor readinessToneColor(ReadinessTone tone);

// An icon ("pending", "warning", "info", "blocked") and a text in the tone.
class ReadinessNotice final : public QWidget {
    Q_OBJECT
public:
    ReadinessNotice(const char* icon, ReadinessTone tone, const QString& text, const QString& objectName = {});
};

// The title and the bike count, the empty text when there is none, then one
// line per bike.
class PartnerBikeGroup final : public QWidget {
    Q_OBJECT
public:
    PartnerBikeGroup(const QString& title, const std::vector<PartnerBikeRef>& bikes, std::optional<QString> emptyText,
                     ReadinessTone tone, const QString& objectName);
};

// Keys: "partner-readiness-card", "partner-readiness-requisites",
// "partner-readiness-agreement", "partner-readiness-equipment",
// "partner-readiness-awaiting", "partner-readiness-missing",
// "partner-readiness-returned", "partner-readiness-blocked".
class PartnerReadinessCard final : public QFrame {
    Q_OBJECT
public:
    PartnerReadinessCard(PartnerPayoutReadiness readiness, bool partnerView, QWidget* parent = nullptr);
    // The border is in the warning tone while withdrawal is not allowed.
    bool blockedBorder() const { return !readiness_.can_request_withdrawal; }

private:
    PartnerPayoutReadiness readiness_;
};

// "Техника в договоре" or "Техника партнёра". Keys:
// "partner-readiness-equipment-dialog", "equipment-intro",
// "equipment-group-main", "equipment-group-missing",
// "equipment-group-returned", "equipment-close".
class PartnerReadinessEquipmentDialog final : public BrandedDialog {
    Q_OBJECT
public:
    explicit PartnerReadinessEquipmentDialog(const PartnerPayoutReadiness& readiness, QWidget* parent = nullptr);
};

// The notice texts of the card (empty when the notice is not shown).
std::string readinessAwaitingNoticeText(const PartnerPayoutReadiness& readiness);
std::string readinessMissingNoticeText(const PartnerPayoutReadiness& readiness, bool partnerView);
std::string readinessReturnedNoticeText(const PartnerPayoutReadiness& readiness);
std::string readinessBlockedNoticeText(const PartnerPayoutReadiness& readiness, bool partnerView);

}  // namespace nurv

/*
 * Lays out one payout as an icon, a column of texts and a state pill, all within the constructor.
 * Nothing of the record is kept afterwards, so a payout that changes needs a new row. The state
 * steers the look throughout: a cancelled payout is muted and struck through, an applied one is
 * shown as a success, and every other state takes the danger colours.
 */
#include "partners/screens/panels/partner_payout_row.h"

#include "core/base/text.h"
#include "partners/model/partner_fleet_rules.h"
#include "partners/model/partner_text_formats.h"
#include "ui/controls/app_icons.h"
#include "ui/controls/drawn_icon_label.h"
#include "ui/theme/app_colors.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QVBoxLayout>

namespace nurv {

std::string formatPayoutMoment(const Json& value) { return formatPartnerDateTime(value, "—"); }

PartnerPayoutRow::PartnerPayoutRow(const Json& payout, bool operatorView, QWidget* parent) : QFrame(parent) {
    const AppColors& c = currentAppColors();
    setObjectName(QStringLiteral("partner_payout_row"));
    const std::string state = partnerValueText(payout.value("state", Json()));
    const bool cancelled = state == "cancelled";
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(0, 6, 0, 6);
    row->setSpacing(12);
    QLabel* icon = drawnIconLabel(appArrowUpIcon(), c.warning, 18, nullptr, QStringLiteral("partner_payout_icon"));
    icon->setFixedSize(36, 36);
    icon->setStyleSheet(QStringLiteral("background: %1; border-radius: 10px;").arg(c.warningTint.name()));
    row->addWidget(icon, 0, Qt::AlignTop);
    auto* column = new QVBoxLayout;
    column->setSpacing(2);
    // Appends one wrapped label to the text column, so the order of the calls below is the order
    // on screen. The key becomes the object name by which the label is found.
    const auto add = [column](const std::string& text, const char* key, const QString& style) {
        auto* label = new QLabel(QString::fromStdString(text));
        label->setObjectName(QString::fromLatin1(key));
        label->setStyleSheet(style);
        label->setWordWrap(true);
        column->addWidget(label);
    };
    // The second style argument is empty unless the payout is cancelled, so the strike-through
    // appears for that state alone.
    add(formatMoneyValueExact(payout.value("amount", Json())) + " · " +
            formatPayoutMoment(payout.value("occurred_at", Json())),
        "partner_payout_title",
        QStringLiteral("font-weight: 800; color: %1; %2")
            .arg((cancelled ? c.textMuted : c.text).name(),
                 cancelled ? QStringLiteral("text-decoration: line-through;") : QString()));
    const QString muted = QStringLiteral("font-size: 12px; color: %1;").arg(c.textMuted.name());
    add(partnerPayoutDetails(payout, operatorView), "partner_payout_details", muted);
    // Trimming comes before the check, so a comment of nothing but spaces adds no blank line.
    const std::string comment = trimText(partnerValueText(payout.value("comment", Json())));
    if (!comment.empty()) add(comment, "partner_payout_comment", QStringLiteral("font-size: 12px;"));
    const std::string reason = trimText(partnerValueText(payout.value("cancel_reason", Json())));
    // The reason needs both the cancelled state and some text; one left on a payout in another
    // state is not shown.
    if (cancelled && !reason.empty()) add("Отменена: " + reason, "partner_payout_cancel_reason", muted);
    row->addLayout(column, 1);
    // The text colour and the fill below test the state in the same order and must be changed
    // together, or a pill would mix two states. An empty or unknown state ends in the danger pair
    // and so stands out.
    const QColor tone = cancelled ? c.textMuted : state == "applied" ? c.success : c.danger;
    const QColor fill = cancelled ? c.border : state == "applied" ? c.successTint : c.dangerTint;
    auto* pill = new QLabel(QString::fromStdString(partnerPayoutStateLabel(payout.value("state", Json()))));
    pill->setObjectName(QStringLiteral("partner_payout_state"));
    pill->setStyleSheet(
        QStringLiteral("color: %1; background: %2; border-radius: 9px; padding: 2px 8px; font-size: 12px; "
                       "font-weight: 700;")
            .arg(tone.name(), fill.name()));
    row->addWidget(pill, 0, Qt::AlignTop);
}

}  // namespace nurv

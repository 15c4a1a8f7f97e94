/*
 * Turns one client's state, read from two sources, into Russian labels and shows the two results
 * one above the other. The label functions translate raw state codes, viewCard() puts their output
 * into one card, and the panel constructor builds a card for the legacy view and one for the
 * shadow view, then adds a notice if any drift codes came along. Everything is built in the
 * constructor from the comparison passed in, so showing other data takes a new panel. Painting
 * adds just the rounded background behind the child widgets.
 */
#include "navigation/diagnostics/client_shadow_panel.h"

#include "ui/theme/app_colors.h"

#include <QLabel>
#include <QPainter>
#include <QVBoxLayout>

namespace nurv {

// A missing state becomes the empty string, which matches none of the codes, so it ends at "нет
// данных" together with any code not listed here. A raw code therefore never reaches the screen.
QString shadowCardLabel(const std::optional<std::string>& cardState) {
    const std::string state = cardState.value_or("");
    if (state == "active_verified") return QStringLiteral("активна, подтверждена");
    if (state == "legacy_active_unverified") return QStringLiteral("активна в рабочем контуре");
    if (state == "legacy_inactive") return QStringLiteral("не активна в рабочем контуре");
    if (state == "issued_pending_consent") return QStringLiteral("выдана, ждёт согласия");
    if (state == "consent_recorded") return QStringLiteral("согласие записано");
    if (state == "revoked") return QStringLiteral("отозвана");
    return QStringLiteral("нет данных");
}

QString shadowConsentLabel(const std::optional<std::string>& consentState) {
    const std::string state = consentState.value_or("");
    if (state == "shadow_evidenced") return QStringLiteral("подтверждено в тени");
    if (state == "legacy_unverifiable") return QStringLiteral("legacy, без проверки тенью");
    if (state == "not_observed") return QStringLiteral("не наблюдалось");
    return QStringLiteral("нет данных");
}

// The optional itself is tested first, because an empty one means unknown and must not read as
// "нет": false gives "нет", empty gives "нет данных".
QString shadowBlacklistLabel(const std::optional<bool>& blacklisted) {
    if (!blacklisted) return QStringLiteral("нет данных");
    return *blacklisted ? QStringLiteral("да") : QStringLiteral("нет");
}

std::optional<QString> shadowEvidenceLine(const ClientShadowView& view) {
    if (!view.consentVersion && !view.confirmationMethod) return std::nullopt;
    QStringList parts;
    if (view.consentVersion) parts << QStringLiteral("версия ") + QString::fromStdString(*view.consentVersion);
    // Comparing an empty optional with a literal is simply false, so a missing method needs no
    // check of its own.
    if (view.confirmationMethod == "customer_device_button") {
        parts << QStringLiteral("подтверждено на устройстве клиента");
    } else if (view.confirmationMethod == "secondary_display_button") {
        parts << QStringLiteral("подтверждено на втором экране");
    }
    // Reached when there is no version and the method is none of the two known ones: the first
    // check let it through, but there is nothing to print. Returning none keeps an empty label out
    // of the card.
    if (parts.isEmpty()) return std::nullopt;
    return parts.join(QStringLiteral(", "));
}

namespace {

// One view: its title and the three labelled values; a missing view reads
// "нет данных" everywhere.
QWidget* viewCard(const QString& title, const std::optional<ClientShadowView>& view, const char* key) {
    // The key names the card, serves as its style selector and prefixes the names of its labels.
    // The card has no parent yet; adding it to the panel's layout gives it one.
    auto* card = new QWidget;
    card->setObjectName(QString::fromLatin1(key));
    card->setAttribute(Qt::WA_StyledBackground);
    // The id selector keeps the border on the card itself; a rule for all widgets would also frame
    // the labels inside.
    card->setStyleSheet(QStringLiteral("#%1{border:1px solid #90A4AE;border-radius:8px;} QLabel{color:%2;}")
                            .arg(card->objectName(), currentAppColors().text.name()));
    auto* column = new QVBoxLayout(card);
    column->setContentsMargins(10, 8, 10, 8);
    column->setSpacing(4);
    auto* heading = new QLabel(title);
    QFont bold = heading->font();
    bold.setBold(true);
    heading->setFont(bold);
    column->addWidget(heading);
    // A default view has empty fields, so the three labels need no separate path for a missing
    // view.
    const ClientShadowView shown = view.value_or(ClientShadowView{});
    auto* values = new QLabel(QStringLiteral("Карта: ") + shadowCardLabel(shown.cardState) +
                              QStringLiteral("    Согласие: ") + shadowConsentLabel(shown.consentState) +
                              QStringLiteral("    Чёрный список: ") + shadowBlacklistLabel(shown.blacklisted));
    values->setObjectName(QString::fromLatin1(key) + QStringLiteral("-values"));
    values->setWordWrap(true);
    column->addWidget(values);
    if (view) {
        if (const auto line = shadowEvidenceLine(*view)) {
            auto* evidence = new QLabel(*line);
            evidence->setObjectName(QString::fromLatin1(key) + QStringLiteral("-evidence"));
            QFont small = evidence->font();
            small.setPointSizeF(small.pointSizeF() * 0.9);
            evidence->setFont(small);
            column->addWidget(evidence);
        }
    }
    return card;
}

}  // namespace

ClientShadowDiagnosticsPanel::ClientShadowDiagnosticsPanel(const ClientShadowReadModel& comparison, QWidget* parent)
    : QWidget(parent) {
    setObjectName(QStringLiteral("nurv-v3-client-shadow-read-panel"));
    setAccessibleName(QStringLiteral("Диагностика NURV 3, только чтение"));
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(12, 12, 12, 12);
    column->setSpacing(8);
    auto* heading = new QLabel(QStringLiteral("Диагностика NURV 3 · только чтение"), this);
    QFont bold = heading->font();
    bold.setBold(true);
    heading->setFont(bold);
    column->addWidget(heading);
    column->addWidget(viewCard(QStringLiteral("Рабочий статус (legacy)"), comparison.legacy, "client-shadow-legacy"));
    column->addWidget(viewCard(QStringLiteral("Серверная тень"), comparison.shadow, "client-shadow-server"));
    if (!comparison.driftCodes.empty()) {
        auto* drift = new QLabel(QStringLiteral("Есть расхождения. Рабочий legacy-статус не изменён."), this);
        drift->setObjectName(QStringLiteral("client-shadow-drift"));
        drift->setFont(bold);
        column->addWidget(drift);
    }
    // This runs last because findChildren() searches the whole tree as it stands now, including
    // the labels inside both cards. A label added below this loop would keep its old palette
    // colour.
    const QColor text = currentAppColors().text;
    for (QLabel* label : findChildren<QLabel*>()) {
        QPalette p = label->palette();
        p.setColor(QPalette::WindowText, text);
        label->setPalette(p);
    }
}

void ClientShadowDiagnosticsPanel::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const AppColors& colors = currentAppColors();
    painter.setPen(QPen(colors.border, 1));
    painter.setBrush(colors.surfaceSubtle);
    // The half-pixel inset centres the 1-pixel pen inside the widget: at a width of 200 the
    // outline runs from 0.5 to 199.5 and its stroke covers 0 to 200, so no edge is clipped.
    painter.drawRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), 12, 12);
}

}  // namespace nurv

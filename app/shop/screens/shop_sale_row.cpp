/*
 * Draws one sale of the history as a card, once, from values prepared by the caller. The
 * constructor stacks the title and total, a wrapping line of small items with the actions, and the
 * optional reason and correction lines; the helpers above it make the small labels, the badge and
 * the compact buttons. A row has no update path: changed data needs a new row. Object names carry
 * the sale's id, so parts of different rows can be told apart.
 */
#include "shop/screens/shop_sale_row.h"

#include "core/base/text.h"
#include "core/text/money_format.h"
#include "shop/screens/shop_view_style.h"
#include "ui/controls/app_buttons.h"
#include "ui/controls/wrap_layout.h"
#include "ui/theme/app_colors.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

namespace nurv {

namespace {

// The colour is read from the current theme at this moment and written into the label's own style,
// so a label made earlier keeps the old colour until it is built again.
QLabel* smallItem(const QString& text, const QString& objectName, QWidget* parent) {
    auto* label = new QLabel(text, parent);
    label->setObjectName(objectName);
    label->setStyleSheet(QStringLiteral("color: %1;").arg(shopRgba(currentAppColors().textSecondary)));
    return label;
}

QLabel* statusBadge(const SaleStatusBadge& badge, const QString& objectName, QWidget* parent) {
    const AppColors& colors = currentAppColors();
    // The neutral colours are set before the switch, so the neutral case has nothing to do and a
    // tone without a case of its own would still give a readable badge.
    QColor background = colors.surfaceMuted;
    QColor foreground = colors.textSecondary;
    switch (badge.tone) {
        case SaleStatusTone::success:
            background = colors.successTint;
            foreground = colors.success;
            break;
        case SaleStatusTone::warning:
            background = colors.warningTint;
            foreground = colors.warning;
            break;
        case SaleStatusTone::error:
            background = colors.dangerTint;
            foreground = colors.danger;
            break;
        case SaleStatusTone::neutral:
            break;
    }
    auto* label = new QLabel(toQString(badge.label), parent);
    label->setObjectName(objectName);
    label->setStyleSheet(
        QStringLiteral("QLabel { background: %1; color: %2; border-radius: 8px; padding: 2px 8px; font-weight: bold; }")
            .arg(shopRgba(background), shopRgba(foreground)));
    return label;
}

// The action is moved into the click connection and lives as long as the button. An empty action
// is allowed: the button is shown and a click does nothing.
QPushButton* rowAction(const QString& text, const QString& objectName, AppButtonLook look, std::function<void()> action,
                       QWidget* parent) {
    QPushButton* button = makeAppButton(text, objectName, look, parent);
    // Inside a dialog a push button can become the one that Enter presses; switching both
    // properties off keeps Enter from starting an edit or a cancellation.
    button->setAutoDefault(false);
    button->setDefault(false);
    // Row actions are compact: they sit in the line of small items.
    button->setStyleSheet(button->styleSheet() +
                          QStringLiteral(" QPushButton { min-height: 0; padding: 3px 10px; border-radius: 8px; }"));
    button->setFixedHeight(28);
    QObject::connect(button, &QPushButton::clicked, button, [action = std::move(action)] {
        if (action) action();
    });
    return button;
}

}  // namespace

ShopSaleRow::ShopSaleRow(ShopSaleRowInputs inputs, QWidget* parent) : QFrame(parent) {
    // A reference into the by-value parameter, valid until the constructor returns. The labels and
    // connections take their own copies, so nothing of the inputs has to outlive it.
    const ShopSaleHistoryEntry& entry = inputs.entry;
    const QString id = toQString(entry.id);
    const AppColors& colors = currentAppColors();
    setObjectName(QStringLiteral("shop-history:") + id);
    setShopCardFrame(this, colors.surface, 1, colors.border);
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(12, 10, 12, 10);
    column->setSpacing(6);

    auto* top = new QHBoxLayout();
    auto* title = new QLabel(toQString(inputs.title), this);
    title->setObjectName(QStringLiteral("shop-history-title:") + id);
    QFont bold = title->font();
    bold.setBold(true);
    title->setFont(bold);
    title->setWordWrap(true);
    // Caps the wrapped title at four lines of the bold font plus 2 px: with a line spacing of 20
    // that is 82 px. The metrics must come from the bold font, since that is the one the title is
    // drawn with.
    title->setMaximumHeight(QFontMetrics(bold).lineSpacing() * 4 + 2);
    top->addWidget(title, 1);
    auto* total = new QLabel(toQString(formatRublesExact(entry.total)), this);
    total->setObjectName(QStringLiteral("shop-history-total:") + id);
    total->setFont(bold);
    top->addWidget(total, 0, Qt::AlignTop);
    column->addLayout(top);

    auto* items = new QWidget(this);
    auto* wrap = new WrapLayout(items, 8);
    wrap->addWidget(
        smallItem(toQString(saleDateTimeText(entry.date)), QStringLiteral("shop-history-date:") + id, items));
    // A payment text of spaces alone counts as missing too, because the check is made on the
    // trimmed text while the untrimmed one is shown.
    const std::string payment = trimText(inputs.payment).empty() ? "Оплата не указана" : inputs.payment;
    wrap->addWidget(smallItem(toQString(payment), QStringLiteral("shop-history-payment:") + id, items));
    wrap->addWidget(smallItem(toQString(inputs.point), QStringLiteral("shop-history-point:") + id, items));
    wrap->addWidget(smallItem(toQString(inputs.employee), QStringLiteral("shop-history-employee:") + id, items));
    if (!trimText(inputs.client).empty())
        wrap->addWidget(smallItem(toQString(inputs.client), QStringLiteral("shop-history-client:") + id, items));
    wrap->addWidget(statusBadge(saleStatusBadge(entry), QStringLiteral("shop-history-status:") + id, items));
    if (inputs.canEdit) {
        wrap->addWidget(rowAction(QStringLiteral("Изменить"), QStringLiteral("edit-shop-sale:") + id,
                                  AppButtonLook::text, inputs.onEdit, items));
        wrap->addWidget(rowAction(QStringLiteral("Отменить продажу"), QStringLiteral("cancel-shop-sale:") + id,
                                  AppButtonLook::danger, inputs.onCancel, items));
    }
    // Reprinting depends on its callback alone, not on canEdit, so a sale that may not be
    // corrected can still offer it.
    if (inputs.onReprintReceipt)
        wrap->addWidget(rowAction(QStringLiteral("Пробить чек ещё раз"),
                                  QStringLiteral("kassa-receipt-shop-sale:") + id, AppButtonLook::text,
                                  inputs.onReprintReceipt, items));
    column->addWidget(items);

    // An empty line from the helper means there is nothing to tell; the label is left out then, so
    // the card keeps no blank gap.
    if (const std::string reason = saleChangeReasonLine(entry); !reason.empty())
        column->addWidget(smallItem(toQString(reason), QStringLiteral("shop-history-reason:") + id, this));
    if (const std::string correction = saleCorrectionLine(entry); !correction.empty())
        column->addWidget(smallItem(toQString(correction), QStringLiteral("shop-history-correction:") + id, this));
}

}  // namespace nurv
